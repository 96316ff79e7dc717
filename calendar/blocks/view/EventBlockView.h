#pragma once

#include "calendar/blocks/model/BlockDrag.h"
#include "calendar/blocks/model/BlockLook.h"
#include "calendar/blocks/view/BlockPictures.h"
#include "calendar/blocks/view/RestingBlock.h"
#include "toolkit/DropHighlight.h"

#include <QAccessible>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QMimeData;
class QPainter;
class QToolButton;

namespace talvor {

class GhostBox;
class Motion;

// The block of one timed event or placed reminder in a day column: its colour, title, time
// range, completion, free time, selection, task focus and drop highlight, and the pointer:
// hover, click (select), double click and "Edit…" (open), the completion mark, drops of notes
// and contacts, and the move and resize drags (through BlockDrag). It never writes: every
// request goes to the column's handlers. Named "calendar.block.<item id>"; its accessible
// name and tooltip are its item's title and its accessible description "calendar.block.<focus>",
// given as they are asked for. It places itself in its parent, the day column, at
// frame(); the parent clips what lies outside the day.
// A column may paint its blocks at rest itself (setPaintedAtRest, RestingBlocksLayer): such a
// block stays a hidden widget, still listed by accessibility as shown, and shows itself while it
// has something of its own to show or take: the pointer or a drag over it (wake), a press, a
// drag, a drop highlight, the pop. A new block draws its picture only once its column paints
// it or readies the pictures out of view.
class EventBlockView : public QWidget {
    Q_OBJECT

public:
    using Inputs = BlockSpec;

    static constexpr qreal cornerRadius = RestingBlock::cornerRadius;
    // The pop of a block that was just scheduled: from 116 % of its size back to it.
    static constexpr qreal popScale = 1.16;
    static constexpr int popMilliseconds = 360;

    // `itemID` is the inputs' item's id, made once for each item where it is laid out; `ghosts`
    // may be null; `motion` outlives the block.
    EventBlockView(Inputs inputs, QString itemID, GhostBox *ghosts, Motion &motion, QWidget *parent = nullptr);
    // A block taken away during a drag ends its ghost or preview.
    ~EventBlockView() override;

    const PlannedItem &item() const { return m_inputs.item; }
    // The item's id, made once for each item the block takes.
    const QString &itemID() const { return m_itemID; }
    const BlockDrag &drag() const { return m_drag; }
    // The frame in the column's coordinates.
    QRectF frame() const { return m_drag.frame().rect; }
    BlockLook look() const;
    // A new place in the column, whose width changed.
    void setPlacement(const BlockGeometry::Placement &placement);
    // Takes the inputs of a reload that read its item again, so that the column keeps the
    // widget. Refused (false, nothing changes) for another item, for a completion mark that
    // comes or goes, and while a press or drag runs.
    bool refill(Inputs inputs);
    // Takes the inputs of another item, whose id is `itemID`, so that a column reuses the
    // widget of an item that left it (a day step). Refused as `refill` is, but for the item.
    bool takeOver(Inputs inputs, const QString &itemID);
    // Whether `takeOver` would take these inputs now.
    bool takes(const Inputs &inputs) const;
    void setSelected(bool selected);
    void setFocusState(BlockFocus focus);
    BlockFocus focusState() const { return m_inputs.focus; }
    bool isHovered() const { return m_hovered; }
    bool isDropTargeted() const { return m_dropHighlight.isShown(); }
    // Whether the column paints this block while it rests; off by default.
    void setPaintedAtRest(bool painted);
    // Whether the block rests now: hidden, its column paints its picture.
    bool rests() const { return m_paintedAtRest && isHidden(); }
    // Shows a resting block as its own widget, as the pointer or a drag comes over it; it goes
    // back to rest once the pointer left it and nothing of its own shows.
    void wake();
    // The block as it rests, in its size.
    const QPixmap &restingPicture();
    // Settles the picture of the block as it rests where the block holds it or finds it kept;
    // else answers the key of the picture to draw, which takeRestingPicture then takes, so that
    // a column draws the pictures its blocks lack at once.
    std::optional<BlockPictures::Key> findRestingPicture();
    void takeRestingPicture(BlockPictures::Key key, BlockPictures::Picture picture);
    // Whether the picture of the block as it rests is drawn for what it shows now.
    bool hasRestingPicture() const;
    // The context menu's entries, in order ("Edit…", then "Return to list" for a reminder).
    QStringList menuEntries() const;

    // A note or contact drag, as the drag events hand it on; `source` is the event's source,
    // set only for drags of this program. Entering: whether the block takes it.
    bool enterContextDrag(const QMimeData &data, const QObject *source);
    // The drop, decoded strictly: whether a handler took it.
    bool dropContext(const QMimeData &data, const QObject *source);

Q_SIGNALS:
    // What the column paints of this block at rest changed within `rect`, in the column.
    void restingAreaChanged(const QRect &rect);

protected:
    // Shows the item's title as the tooltip.
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // What `refill` and `takeOver` share once the item is settled: `itemID` is the inputs'
    // item's id.
    bool adopt(Inputs inputs, QString itemID);

    // A press being followed: the strip it began on and where, in the block and the window.
    struct Press {
        BlockDrag::Strip strip = BlockDrag::Strip::Middle;
        QPointF local;
        QPointF window;
        bool started = false;
    };

    // Whether the block has something of its own to show or take, so that it cannot rest.
    bool isBusy() const;
    // Hides or shows a block painted at rest as it is busy or not.
    void followRest();
    // Repaints the block where it shows, its widget or the column where it rests, once what it
    // shows changed.
    void refresh();
    // Finds the picture of a resting block as soon as what it shows is settled, so that its
    // column's paint only shows it.
    void readyPicture();
    // Places the widget at `rect`, in the column.
    void placeAt(const QRect &rect);

    QPointF windowPoint(QPointF local) const;
    // The frame on whole pixels; neighbouring blocks keep their gap.
    QRect placedRect() const;
    void updateGlobalFrame();
    bool acceptsContextDrops() const { return bool(m_inputs.onDropContact) || bool(m_inputs.onDropNote); }
    // Grows the block about its top edge and springs it back to where the column put it.
    void pop();

    void followInputs();
    // Tells assistive tools, where any listens, that the block's name or description changed.
    void tellTools(QAccessible::Event change);
    // The inputs but their handlers, which m_drag holds (a block's handlers are not copied).
    Inputs m_inputs;
    QString m_itemID;
    GhostBox *m_ghosts;
    Motion &m_motion;
    BlockDrag m_drag;
    std::optional<Press> m_press;
    bool m_hovered = false;
    DropHighlight m_dropHighlight {*this};
    bool m_popped = false;
    bool m_popping = false;
    bool m_paintedAtRest = false;
    // The item's time range as labelled, written the first time a picture or tool asks and kept
    // until the item or its placement changes: most blocks of a start are never drawn.
    const QString &timeRange() const;
    mutable std::optional<QString> m_timeRange;
    // The block as it rests, drawn or found for m_pictureKey, which is stale once the inputs,
    // frame or drag changed.
    BlockPictures::Picture m_picture;
    BlockPictures::Key m_pictureKey;
    bool m_pictureStale = true;
    QToolButton *m_completion = nullptr;
};

} // namespace talvor
