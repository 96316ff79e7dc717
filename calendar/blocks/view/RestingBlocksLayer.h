#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace talvor {

class EventBlockView;

// The event blocks of a day column at rest, painted in one pass in their drawing order: a day
// step repaints a column's blocks without a paint event of their own each. It lies over the
// whole column, under the blocks that show as their own widgets, and wakes the resting block
// under the pointer or a drag (EventBlockView::wake), which then takes the events itself; it
// takes none of them. Hidden while it has no blocks. Named "calendar.block.resting".
class RestingBlocksLayer : public QWidget {
public:
    explicit RestingBlocksLayer(QWidget &column);

    // The column's blocks, bottom first.
    void setBlocks(QList<QPointer<EventBlockView>> blocks);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    // Wakes the topmost resting block at `position`.
    void wakeAt(QPoint position);

    QList<QPointer<EventBlockView>> m_blocks;
};

} // namespace talvor
