#include "calendar/blocks/view/RestingBlocksLayer.h"

#include "calendar/blocks/view/EventBlockView.h"

#include <QDragMoveEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace talvor {

RestingBlocksLayer::RestingBlocksLayer(QWidget &column) : QWidget(&column)
{
    setObjectName(u"calendar.block.resting"_qs);
    setMouseTracking(true);
    // Drags over it find the resting block under them; what it does not take goes to the
    // column, as the pointer's presses do.
    setAcceptDrops(true);
    setGeometry(column.rect());
}

void RestingBlocksLayer::setBlocks(QList<QPointer<EventBlockView>> blocks)
{
    if (blocks == m_blocks)
        return;
    m_blocks = std::move(blocks);
    setVisible(!m_blocks.isEmpty());
    update();
}

void RestingBlocksLayer::paintEvent(QPaintEvent *event)
{
    // Begun at the first block exposed: most of a column lies between blocks.
    const QRect exposed = event->rect();
    QPainter painter;
    for (const QPointer<EventBlockView> &block : std::as_const(m_blocks)) {
        if (!block || !block->rests() || !block->geometry().intersects(exposed) || block->size().isEmpty())
            continue;
        if (!painter.isActive())
            painter.begin(this);
        painter.drawPixmap(block->pos(), block->restingPicture());
    }
}

void RestingBlocksLayer::wakeAt(QPoint position)
{
    for (auto block = m_blocks.crbegin(); block != m_blocks.crend(); ++block) {
        if (*block && (*block)->rests() && (*block)->geometry().contains(position)) {
            (*block)->wake();
            return;
        }
    }
}

void RestingBlocksLayer::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton)
        wakeAt(event->position().toPoint());
    event->ignore();
}

void RestingBlocksLayer::dragEnterEvent(QDragEnterEvent *event)
{
    // Taken, so that the drag's moves come here until a woken block lies under them.
    wakeAt(event->position().toPoint());
    event->accept();
}

void RestingBlocksLayer::dragMoveEvent(QDragMoveEvent *event)
{
    wakeAt(event->position().toPoint());
    event->ignore();
}

} // namespace talvor
