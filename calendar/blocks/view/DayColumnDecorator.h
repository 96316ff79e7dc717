#pragma once

#include "calendar/blocks/model/DayColumnBlocks.h"
#include "calendar/blocks/view/ReminderDropArea.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "calendar/canvas/view/DayColumnView.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace talvor {

class EventBlockView;
class GhostBox;
class Motion;
class RestingBlocksLayer;

// The event blocks of one day column, the travel-time bars before its events and the drop target
// for reminders on its hours. Blocks at rest are painted by the column's RestingBlocksLayer, each a
// hidden widget until it has something of its own to show. At every reload tick a block whose item
// came back unchanged at the same place stays as it is, one whose item changed takes it again, and
// so do the bars; all are placed again when the column's width changes; each block places itself at
// its own frame. The layout handed again (a day that stays through a step) keeps the blocks and
// bars without a look at each, unless a press, a pop, the task in the context pane, its links or
// the travel times came or changed since. The selection ring follows the calendar's selection
// and the task focus the canvas's (the controller announces a new focus); a reload clears the
// drop preview.
class DayColumnDecorator : public QObject, public ColumnDecorations {
    Q_OBJECT

public:
    struct Services {
        // The column's frame and the grid test are filled in from the column.
        DayColumnBlocks::Services blocks;
        // The window's ghost box; may be null.
        GhostBox *ghosts = nullptr;
        Motion &motion;
    };

    // `context.column` outlives the decorator.
    DayColumnDecorator(const ColumnContext &context, Services services);
    ~DayColumnDecorator() override;

    void setLayout(const QList<LaidOutItem> &items) override;
    void place() override;
    QList<QPointer<QWidget>> blocks() const override;
    // Draws the resting pictures of the blocks the column will show for `items` that the
    // shared pictures lack; handed the layout it holds, puts its resting pictures together.
    void prepare(const QList<LaidOutItem> &items, Date dayStart) override;
    void keepBlockWidgets(bool keep) override;

    QList<QPointer<TravelTimeBar>> travelBars() const;
    ReminderDropArea &dropArea() const { return *m_drop; }

protected:
    // Notes the presses on the blocks, the only way a drag of one begins.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followSelection();
    void followTaskFocus();
    // Gives every block its focus again if what decides it changed since it was last given:
    // the task in the context pane, or its links.
    void followFocusIfChanged();
    // Notes what the focus is given for now.
    void noteFocusGiven();
    void rebuild(const QList<LaidOutItem> &items);
    // Whether `items` is the layout last handed, each block to be kept as it is: only a block
    // pressed since may be dragged, and only while an item was just scheduled may one pop.
    bool keepsAsItIs(const QList<LaidOutItem> &items);
    // Answers whether a bar was added.
    bool rebuildBars(Date dayStart, double width);
    // The blocks in drawing order, bottom first.
    QList<QPointer<EventBlockView>> stackingOrder() const;
    // Sets the blocks' drawing order, as their own widgets or painted by the layer.
    void stack();

    DayColumnView &m_column;
    CalendarViewModel &m_calendar;
    GhostBox *m_ghosts;
    Motion &m_motion;
    DayColumnBlocks m_blocks;
    // The layout last handed, as handed: the blocks of items that came back unchanged keep
    // the objects they were built with in `m_items`.
    QList<LaidOutItem> m_handed;
    QList<LaidOutItem> m_items;
    QList<QPointer<EventBlockView>> m_blockViews;
    // The bar of one of the layout's items and where it stands.
    struct Bar {
        LaidOutItem item;
        DayColumnBlocks::TravelBar bar;
        QPointer<TravelTimeBar> view;
    };
    QList<Bar> m_bars;
    QPointer<ReminderDropArea> m_drop;
    // A child of the column.
    RestingBlocksLayer *m_resting;
    // Every block shows as its own widget (while slots are picked).
    bool m_ownWidgets = false;
    // What decides the blocks' focus: the task in the context pane as it was when the focus was
    // last given, and whether the links changed since. A layout handed again gives the focus
    // anew only once either changed.
    std::optional<QString> m_focusGivenFor;
    bool m_linksChanged = false;
    // The travel times changed since the bars were last worked out.
    bool m_travelTimesChanged = false;
    // The blocks pressed and not yet released.
    QList<QPointer<EventBlockView>> m_pressed;
};

} // namespace talvor
