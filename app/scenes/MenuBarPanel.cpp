#include "app/scenes/MenuBarPanel.h"

#include "localization/Localization.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace talvor {

MenuBarPanel::MenuBarPanel(QWidget *content, QWidget *parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("menuBarPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    followLanguage();
    connect(&Localization::shared(), &Localization::languageChanged, this, &MenuBarPanel::followLanguage);
}

void MenuBarPanel::popUp(const QPoint &anchor)
{
    adjustSize();
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor, size());
    QRect frame(anchor - QPoint(width() / 2, 0), size());
    frame.moveRight(qMin(frame.right(), available.right()));
    frame.moveLeft(qMax(frame.left(), available.left()));
    if (frame.bottom() > available.bottom())
        frame.moveBottom(anchor.y());
    frame.moveTop(qMax(frame.top(), available.top()));
    move(frame.topLeft());
    show();
    raise();
    activateWindow();
}

void MenuBarPanel::followLanguage()
{
    setLocale(QLocale(Localization::shared().localeIdentifier()));
}

} // namespace talvor
