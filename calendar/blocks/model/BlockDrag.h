#pragma once

#include "calendar/blocks/model/BlockGeometry.h"
#include "calendar/blocks/model/BlockLook.h"
#include "core/CivilCalendar.h"
#include "planning/item/PlannedItem.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class GhostBox;
class RowFrameRegistry;

// The resize preview of a block: the previewed block in the column's coordinates and its
// time range.
struct LocalGhost {
    QRectF rect;
    QString label;
    bool operator==(const LocalGhost &) const = default;
};

// What the day column does with the drags of a block; every handler but the first two may be
// absent. The block never writes: the column's handlers do, and the moved item comes back
// after the calendar reloads.
struct BlockHandlers {
    // The item's new start after a move (the handler keeps the length).
    std::function<void(Date)> onMove;
    // The item's new end after its bottom edge was dragged.
    std::function<void(Date)> onResizeEnd;
    // The item's new start after its top edge was dragged; absent: the top edge moves it.
    std::function<void(Date)> onResizeStart;
    // The resize preview; none ends it.
    std::function<void(std::optional<LocalGhost>)> onResizePreview;
    // Whether a window point lies over the sidebar.
    std::function<bool(QPointF)> isOverSidebar;
    // The sidebar's task rows of the block's window.
    RowFrameRegistry *rowFrames = nullptr;
    QUuid window;
    // An event dropped on a task row: links it and answers whether that worked.
    std::function<QCoro::Task<bool>(QString)> onDropOnRow;
    // A placed reminder dropped on the sidebar.
    std::function<void()> onReturnToList;
};

// Everything a day column gives one block: the item, its place, its flags and the handlers of
// its clicks, drops and drags.
struct BlockSpec {
    BlockSpec(PlannedItem item, BlockGeometry::Placement placement) : item(std::move(item)), placement(placement) {}

    PlannedItem item;
    BlockGeometry::Placement placement;
    // The overlap layout put the item in its upper layer.
    bool isEmphasized = false;
    bool isSelected = false;
    // The item was just scheduled: the block pops when it comes on screen.
    bool popsOnAppear = false;
    BlockFocus focus = BlockFocus::None;
    // Single click on the middle strip.
    std::function<void()> onSelect;
    // Double click and "Edit…".
    std::function<void()> onOpen;
    // Reminders only: the completion mark.
    std::function<void()> onToggleComplete;
    // Events only: a dropped contact (identifier, name) or note (identifier, folder, title).
    std::function<void(QString, QString)> onDropContact;
    std::function<void(QString, QString, QString)> onDropNote;
    // The drags; `handlers.onReturnToList` also gives the menu entry "Return to list".
    BlockHandlers handlers;
};

// The move and resize gestures of one block, as values: where a drag snaps, what the ghost
// and the preview show, and which handler the end of a drag calls. The block widget feeds it
// pointer positions and draws what it holds. The window's ghost box is driven only under the
// session the move began, so a newer drag is never disturbed.
class BlockDrag {
public:
    enum class Strip { Top, Middle, Bottom };

    // A move starts after 4 px, a resize after 3.
    static constexpr double moveThreshold = 4;
    static constexpr double resizeThreshold = 3;
    static constexpr int landMilliseconds = 180;
    static constexpr int shrinkMilliseconds = 280;

    // The strip under `y` in a block `height` tall: the top and bottom `handleHeight` resize.
    static Strip stripAt(double y, double height, double handleHeight);
    // Whether a drag of that strip by `translation` has started.
    static bool hasStarted(Strip strip, QPointF translation);

    // `ghosts` may be null (no ghost is drawn); `reduceMotion` answers the setting when asked;
    // without `calendar` a move across days counts them in the user's calendar, made only
    // then (a block makes a drag at every reload).
    BlockDrag(PlannedItem item, BlockGeometry::Placement placement, BlockHandlers handlers, GhostBox *ghosts,
              std::function<bool()> reduceMotion = {}, std::optional<CivilCalendar> calendar = std::nullopt);

    const PlannedItem &item() const { return m_item; }
    const BlockGeometry::Placement &placement() const { return m_placement; }
    const BlockHandlers &handlers() const { return m_handlers; }
    bool isDragging() const { return m_dragging; }
    double topDelta() const { return m_topDelta; }
    double bottomDelta() const { return m_bottomDelta; }
    bool pointerOverSidebar() const { return m_overSidebar; }
    std::optional<QUuid> ghostSession() const { return m_ghostSession; }
    // A new place in the column (its width changed); a running drag keeps going.
    void setPlacement(const BlockGeometry::Placement &placement) { m_placement = placement; }
    // The block goes away in the middle of a drag: the resize preview ends and the move's ghost
    // flies back and is cleared. Nothing is written.
    void cancel();
    // The block's frame in window coordinates, kept while no drag runs.
    void setGlobalFrame(const QRectF &frame);
    QRectF globalFrame() const { return m_globalFrame; }
    // The frame to draw now, in the column's coordinates.
    BlockGeometry::Frame frame() const;

    // A move of the middle strip, in window coordinates.
    void moveChanged(QPointF location, QPointF translation);
    // The end of a move: a drop on a task row, a return to the list, a cancelled drop over
    // the sidebar, or a move to the snapped start. Runs to its end when nobody waits.
    QCoro::Task<> moveEnded(QPointF location, QPointF translation);
    // A drag of the top or bottom strip by `dy` px.
    void resizeChanged(Strip edge, double dy);
    void resizeEnded(Strip edge, double dy);

private:
    double top0() const;
    double end0() const;
    // The snapped start for a vertical translation, and its offset from the item's top.
    Date snappedStart(double dy) const;
    double snappedOffset(double dy) const;
    bool reducesMotion() const { return m_reduceMotion && m_reduceMotion(); }
    // Whether the ghost box still belongs to this block's move.
    bool ownsGhost() const;
    void landGhost(const QRectF &rect, bool fade, int milliseconds, bool shrunk);
    void reportPreview();
    std::optional<QString> rowAt(QPointF location) const;

    PlannedItem m_item;
    BlockGeometry::Placement m_placement;
    BlockHandlers m_handlers;
    QPointer<GhostBox> m_ghosts;
    std::function<bool()> m_reduceMotion;
    std::optional<CivilCalendar> m_calendar;

    QRectF m_globalFrame;
    QRectF m_dragStartFrame;
    std::optional<QUuid> m_ghostSession;
    double m_topDelta = 0;
    double m_bottomDelta = 0;
    bool m_dragging = false;
    bool m_resizing = false;
    bool m_overSidebar = false;
};

} // namespace talvor
