/*
 * Turns pointer travel over one block into snapped times, a flying ghost and a handler call when
 * the gesture ends. A move runs through moveChanged until moveEnded; a resize fills the two deltas
 * in resizeChanged until resizeEnded drops them; cancel stops either. The flag m_dragging is
 * shared by both gestures, and its change from false to true marks the first event. That first
 * moveChanged captures the start frame and ghost session with which moveEnded and cancel later
 * land the ghost, so it has to come before them.
 */
#include "calendar/blocks/model/BlockDrag.h"

#include "calendar/blocks/model/BlockLook.h"
#include "calendar/blocks/model/GhostBox.h"
#include "calendar/canvas/CanvasScale.h"
#include "planning/item/ItemColors.h"
#include "shell/model/RowFrameRegistry.h"

#include <cmath>

namespace talvor {

// The top is tested first, so it wins where the strips overlap. With a height of 18 and handles of
// 8, y below 8 is Top, 8 up to 10 is Middle and 10 onwards is Bottom.
BlockDrag::Strip BlockDrag::stripAt(double y, double height, double handleHeight)
{
    if (y < handleHeight)
        return Strip::Top;
    if (y >= height - handleHeight)
        return Strip::Bottom;
    return Strip::Middle;
}

// Measures the straight-line distance, so sideways travel counts for a resize too. A translation
// of (3, 0) starts a resize but not yet a move.
bool BlockDrag::hasStarted(Strip strip, QPointF translation)
{
    const double distance = std::hypot(translation.x(), translation.y());
    return distance >= (strip == Strip::Middle ? moveThreshold : resizeThreshold);
}

BlockDrag::BlockDrag(PlannedItem item, BlockGeometry::Placement placement, BlockHandlers handlers, GhostBox *ghosts,
                     std::function<bool()> reduceMotion, std::optional<CivilCalendar> calendar)
    : m_item(std::move(item)),
      m_placement(placement),
      m_handlers(std::move(handlers)),
      m_ghosts(ghosts),
      m_reduceMotion(std::move(reduceMotion)),
      m_calendar(std::move(calendar))
{
}

void BlockDrag::setGlobalFrame(const QRectF &frame)
{
    // Frames reported during a gesture are dropped, so globalFrame() keeps the place the block had
    // before it.
    if (!m_dragging)
        m_globalFrame = frame;
}

BlockGeometry::Frame BlockDrag::frame() const
{
    // The flag is set during a resize as well, so the block in place ignores the deltas while the
    // preview shows them.
    return BlockGeometry::frame(m_item, m_placement, m_topDelta, m_bottomDelta, m_dragging);
}

double BlockDrag::top0() const
{
    return CanvasScale::y(m_item.start(), m_placement.dayStart);
}

double BlockDrag::end0() const
{
    return CanvasScale::y(m_item.end(), m_placement.dayStart);
}

// Snaps the moved position, not the distance travelled, so an item that starts off the grid can
// shift even for a tiny dy.
Date BlockDrag::snappedStart(double dy) const
{
    return CanvasScale::snappedInstantAt(top0() + dy, m_placement.dayStart);
}

// Goes through the snapped instant and back to pixels, so the landing place and the start handed
// to the handlers agree.
double BlockDrag::snappedOffset(double dy) const
{
    return CanvasScale::y(snappedStart(dy), m_placement.dayStart) - top0();
}

std::optional<QString> BlockDrag::rowAt(QPointF location) const
{
    return m_handlers.rowFrames ? m_handlers.rowFrames->rowID(m_handlers.window, location) : std::nullopt;
}

void BlockDrag::moveChanged(QPointF location, QPointF translation)
{
    // Must run before m_dragging is set below; otherwise the start frame and the session would
    // never be captured.
    if (!m_dragging) {
        m_dragStartFrame = m_globalFrame;
        m_ghostSession = m_ghosts ? std::optional(m_ghosts->beginSession()) : std::nullopt;
    }
    m_dragging = true;
    m_overSidebar = m_handlers.isOverSidebar && m_handlers.isOverSidebar(location);

    if (m_ghosts) {
        const double dy = snappedOffset(translation.y());
        // Over the sidebar the label keeps the item's present times. Over the grid both ends shift
        // by the same snapped offset, so the length stays, while the ghost's rectangle follows the
        // raw translation.
        const QString subtitle = m_overSidebar
            ? CanvasScale::timeRangeLabel(m_item.start(), m_item.end(), m_placement.calendar)
            : CanvasScale::timeRangeLabel(CanvasScale::instantAt(top0() + dy, m_placement.dayStart),
                                          CanvasScale::instantAt(end0() + dy, m_placement.dayStart),
                                          m_placement.calendar);
        m_ghosts->setGhost(CalendarGhost {m_dragStartFrame.translated(translation), m_item.title(),
                                          withMinimumBrightness(m_item.color()), subtitle, isFreeEvent(m_item)});
    }
    if (m_handlers.onDropOnRow && m_handlers.rowFrames) {
        const std::optional<QString> row = m_overSidebar ? rowAt(location) : std::nullopt;
        const std::optional<RowFrameRegistry::Row> highlighted =
            row ? std::optional(RowFrameRegistry::Row {m_handlers.window, *row}) : std::nullopt;
        // Pointer events come in quick succession; the registry is only written when the
        // highlighted row changes.
        if (highlighted != m_handlers.rowFrames->highlighted())
            m_handlers.rowFrames->setHighlighted(highlighted);
    }
}

bool BlockDrag::ownsGhost() const
{
    // The box is held by QPointer, so one that has been destroyed reads as null here.
    return m_ghostSession && m_ghosts && m_ghosts->session() == *m_ghostSession;
}

void BlockDrag::landGhost(const QRectF &rect, bool fade, int milliseconds, bool shrunk)
{
    if (!ownsGhost())
        return;
    // Asked once, so that the flight and the clean-up follow the same answer.
    const bool reduce = reducesMotion();
    m_ghosts->moveGhost(rect, fade, reduce ? 0 : milliseconds);
    m_ghosts->clearGhostLater(reduce, shrunk, *m_ghostSession);
}

// Tries the outcomes in order: link to the row under the pointer, return to the list, fly back
// from a spot without a row, and last the move to a new time.
QCoro::Task<> BlockDrag::moveEnded(QPointF location, QPointF translation)
{
    // Reset before any handler runs or the coroutine suspends, so a cancel that comes in meanwhile
    // returns at once.
    m_dragging = false;
    m_overSidebar = false;
    if (m_handlers.rowFrames)
        m_handlers.rowFrames->setHighlighted(std::nullopt);
    const bool over = m_handlers.isOverSidebar && m_handlers.isOverSidebar(location);

    if (over && m_handlers.onDropOnRow) {
        if (const std::optional<QString> row = rowAt(location)) {
            // The block may be gone once the link is made: what the ghost needs is copied.
            const QPointer<GhostBox> ghosts = m_ghosts;
            const std::optional<QUuid> session = m_ghostSession;
            const QRectF start = m_dragStartFrame;
            // Read before the wait, together with the motion setting, because nothing after it may
            // touch this object's members.
            const QRectF rowFrame = m_handlers.rowFrames->frame(m_handlers.window, *row).value_or(start);
            const bool reduce = reducesMotion();
            QCoro::Task<bool> linking = m_handlers.onDropOnRow(*row);
            const bool linked = co_await linking;
            // A newer drag may have begun a session during the wait; its ghost is then left alone.
            if (!session || !ghosts || ghosts->session() != *session)
                co_return;
            // A linked ghost shrinks to a 24 px square near the row's left edge: a row at (10,
            // 100) that is 30 tall gives a square at (22, 103). A failed link sends it back to
            // where the drag began.
            const QRectF target = linked ? QRectF(rowFrame.left() + 12, rowFrame.center().y() - 12, 24, 24) : start;
            ghosts->moveGhost(target, linked, reduce ? 0 : (linked ? shrinkMilliseconds : landMilliseconds));
            ghosts->clearGhostLater(reduce, linked, *session);
            co_return;
        }
    }
    if (over && m_handlers.onReturnToList) {
        m_handlers.onReturnToList();
        landGhost(QRectF(location.x() - 12, location.y() - 12, 24, 24), true, shrinkMilliseconds, true);
        co_return;
    }
    if (over && m_handlers.onDropOnRow) {
        landGhost(m_dragStartFrame, false, landMilliseconds, false);
        co_return;
    }
    const int columns = BlockGeometry::columnSteps(translation.x(), m_placement.columnWidth);
    const double dy = snappedOffset(translation.y());
    // Lands on whole columns and snapped time: with columns 120 wide, a sideways travel of 200
    // rounds to 2 columns, or 240.
    landGhost(m_dragStartFrame.translated(m_placement.columnWidth * columns, dy), false, landMilliseconds, false);
    const Date snapped = snappedStart(translation.y());
    // Whole days keep the clock time across a change of daylight-saving time.
    const CivilCalendar calendar = m_calendar ? *m_calendar : CivilCalendar();
    // If the calendar gives no such day, the item keeps its day and takes only the new time.
    const Date start = calendar.addingDays(snapped, columns).value_or(snapped);
    // Called even when the block lands where it began.
    if (m_handlers.onMove)
        m_handlers.onMove(start);
}

void BlockDrag::resizeChanged(Strip edge, double dy)
{
    if (!m_dragging && m_ghosts) {
        // A fresh session makes the ghost opaque again and voids pending clean-ups.
        m_ghosts->beginSession();
    }
    m_dragging = true;
    m_resizing = true;
    if (edge == Strip::Bottom) {
        const Date end = CanvasScale::snappedInstantAt(end0() + dy, m_placement.dayStart);
        // The delta runs from the item's real end to the snapped one, so adding it puts the edge
        // on the snapped time.
        m_bottomDelta = CanvasScale::y(end, m_placement.dayStart) - end0();
    } else {
        m_topDelta = snappedOffset(dy);
    }
    reportPreview();
}

void BlockDrag::resizeEnded(Strip edge, double dy)
{
    m_dragging = false;
    m_resizing = false;
    m_topDelta = 0;
    m_bottomDelta = 0;
    // The preview ends before the handler that receives the new time is called.
    if (m_handlers.onResizePreview)
        m_handlers.onResizePreview(std::nullopt);
    if (edge == Strip::Bottom) {
        if (m_handlers.onResizeEnd)
            m_handlers.onResizeEnd(CanvasScale::snappedInstantAt(end0() + dy, m_placement.dayStart));
        return;
    }
    // Worked out afresh from dy, since the deltas are already zero.
    const Date start = snappedStart(dy);
    if (m_handlers.onResizeStart)
        m_handlers.onResizeStart(start);
    else if (m_handlers.onMove)
        m_handlers.onMove(start);
}

void BlockDrag::cancel()
{
    // Makes a second cancel, or one after the gesture's end, do nothing.
    if (!m_dragging)
        return;
    m_dragging = false;
    m_overSidebar = false;
    // A resize returns before landGhost, because any session stored here belongs to an earlier
    // move.
    if (m_resizing) {
        m_resizing = false;
        m_topDelta = 0;
        m_bottomDelta = 0;
        if (m_handlers.onResizePreview)
            m_handlers.onResizePreview(std::nullopt);
        return;
    }
    if (m_handlers.rowFrames)
        m_handlers.rowFrames->setHighlighted(std::nullopt);
    landGhost(m_dragStartFrame, false, landMilliseconds, false);
}

void BlockDrag::reportPreview()
{
    if (!m_handlers.onResizePreview)
        return;
    // The preview shows the resized block, not the block in place that a drag draws.
    const BlockGeometry::Frame previewed = BlockGeometry::frame(m_item, m_placement, m_topDelta, m_bottomDelta, false);
    const QRectF &rect = previewed.rect;
    // The times are read back from the rectangle's edges, so the label matches the box as drawn.
    m_handlers.onResizePreview(
        LocalGhost {rect,
                    CanvasScale::timeRangeLabel(CanvasScale::instantAt(rect.top(), m_placement.dayStart),
                                                CanvasScale::instantAt(rect.bottom(), m_placement.dayStart),
                                                m_placement.calendar)});
}

} // namespace talvor
