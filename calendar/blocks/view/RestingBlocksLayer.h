#pragma once

#include "calendar/blocks/view/RestingComposition.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace talvor {

class EventBlockView;

// The event blocks of a day column at rest, painted in one pass in their drawing order: a day
// step repaints a column's blocks without a paint event of their own each. It lies over the
// whole column, under the blocks that show as their own widgets, and wakes the resting block
// under the pointer or a drag (EventBlockView::wake), which then takes the events itself; it
// takes none of them. Hidden while it has no blocks. Named "calendar.block.resting".
// A column readied for a day step has it put its pictures together (RestingComposition), so
// that the step blends them as one image; the first paint that draws pictures lets it go.
// A paint that finds any picture, place or order other than those they were put together from
// draws each picture, and new blocks drop them.
// A paint draws the pictures only of the blocks it shows; those of new blocks out of view are
// drawn after it, a few milliseconds at a time between the window's other events, so that the
// first frame of a busy week waits only for the hours in view and a scroll later finds them.
// The pictures a paint or slice lacks are drawn at once, with the helper thread where they are many.
class RestingBlocksLayer : public QWidget {
public:
    explicit RestingBlocksLayer(QWidget &column);

    // The column's blocks, bottom first.
    void setBlocks(QList<QPointer<EventBlockView>> blocks);
    // Puts the pictures of the resting blocks together as they are now.
    void compose();
    // Whether its last paint blended the pictures put together as one image.
    bool paintedComposed() const { return m_paintedComposed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    // Wakes the topmost resting block at `position`.
    void wakeAt(QPoint position);
    // The pictures of the resting blocks within `area`, bottom first.
    QList<RestingComposition::Placed> restingPictures(const QRect &area) const;
    // Draws at once the pictures that the resting blocks within `area` lack, from the block at
    // `from` on, up to `most` pictures; answers where the blocks looked at end.
    qsizetype drawLacking(qsizetype from, qsizetype most, const QRect &area);
    // Draws the next slice of the pictures of resting blocks that no paint drew yet, and plans
    // the next one while some are left.
    void readyPictures();

    QList<QPointer<EventBlockView>> m_blocks;
    RestingComposition m_composition;
    bool m_paintedComposed = false;
    // The blocks from m_unready on may lack their pictures: readied from the first paint on.
    qsizetype m_unready = 0;
    QTimer m_readying;
};

} // namespace talvor
