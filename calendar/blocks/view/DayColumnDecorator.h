#pragma once

#include "calendar/blocks/model/DayColumnBlocks.h"
#include "calendar/blocks/view/ReminderDropArea.h"
#include "calendar/blocks/view/TravelTimeBar.h"
#include "calendar/canvas/view/DayColumnView.h"

#include <QObject>
#include <QPointer>

namespace talvor {

class EventBlockView;
class GhostBox;
class Motion;

// The event blocks of one day column, the travel-time bars before its events and the drop
// target for reminders on its hours. Blocks and bars are rebuilt at every reload tick and
// placed again when the column's width changes; each block places itself at its own frame.
// The selection ring follows the calendar's selection and the task focus the canvas's (the
// controller announces a new focus); a reload clears the drop preview.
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

    const QList<QPointer<TravelTimeBar>> &travelBars() const { return m_bars; }
    ReminderDropArea &dropArea() const { return *m_drop; }

private:
    void followSelection();
    void followTaskFocus();
    void rebuild();

    DayColumnView &m_column;
    CalendarViewModel &m_calendar;
    GhostBox *m_ghosts;
    Motion &m_motion;
    DayColumnBlocks m_blocks;
    QList<LaidOutItem> m_items;
    QList<QPointer<EventBlockView>> m_blockViews;
    // Beside the layout's items that have a bar.
    QList<QPointer<TravelTimeBar>> m_bars;
    QList<LaidOutItem> m_barItems;
    QPointer<ReminderDropArea> m_drop;
};

} // namespace talvor
