#include "toolkit/PopoverLayer.h"

#include <QChildEvent>
#include <QResizeEvent>

namespace talvor {

PopoverLayer::PopoverLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shell.popoverLayer"));
    hide();
}

bool PopoverLayer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Told while the card is still being made: only its show and hide are watched.
        if (QObject *card = static_cast<QChildEvent *>(event)->child(); card->isWidgetType())
            card->installEventFilter(this);
        break;
    case QEvent::ChildRemoved:
        follow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PopoverLayer::eventFilter(QObject *watched, QEvent *event)
{
    // A card shown or hidden tells itself so even while the layer is hidden.
    if (event->type() == QEvent::ShowToParent) {
        static_cast<QWidget *>(watched)->setGeometry(rect());
        follow();
    } else if (event->type() == QEvent::HideToParent) {
        follow();
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *card : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        card->setGeometry(rect());
}

void PopoverLayer::follow()
{
    bool open = false;
    for (const QWidget *card : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        open = open || !card->isHidden();
    if (open != !isHidden())
        setVisible(open);
}

} // namespace talvor
