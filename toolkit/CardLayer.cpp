/*
 * Keeps a card fitted to its content and turns clicks and keys into dismissal. New content, a
 * layout request from it and a resize of the layer all lead to the subclass's `placeCard`. Presses
 * are tested against the rectangle last given to `setCardGeometry`, so `placeCard` must keep that
 * current.
 */
#include "toolkit/CardLayer.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <functional>

namespace talvor {
namespace {

// Tells when the content asks for a new layout: it grew or shrank, so the card follows.
class LayoutWatcher : public QObject {
public:
    LayoutWatcher(std::function<void()> changed, QObject *parent) : QObject(parent), m_changed(std::move(changed)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            m_changed();
        // Never filters the event out: the content still has to receive it.
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

CardLayer::CardLayer(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
}

void CardLayer::setContent(QWidget *content)
{
    if (content == m_content)
        return;
    // The old content may be the sender of the signal that led here.
    if (m_content) {
        // Hidden at once, because the deletion waits for the event loop and the old content would
        // show beside the new until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        // The watcher is a child of the content and goes away with it.
        content->installEventFilter(new LayoutWatcher([this] { placeCard(); }, content));
        content->show();
    }
    placeCard();
}

QSize CardLayer::contentSize() const
{
    if (!m_content)
        return {};
    QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
    if (m_content->hasHeightForWidth())
        size.setHeight(m_content->heightForWidth(size.width()));
    return size;
}

void CardLayer::mousePressEvent(QMouseEvent *event)
{
    if (!m_card.contains(event->position().toPoint()))
        dismiss();
    // Accepted inside and outside the card, so that no press goes on to the layer's parent.
    event->accept();
}

void CardLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CardLayer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

} // namespace talvor
