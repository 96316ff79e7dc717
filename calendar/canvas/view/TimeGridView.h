#pragma once

#include "calendar/canvas/GridHitTest.h"
#include "calendar/canvas/view/DayColumnView.h"
#include "calendar/canvas/view/DayPreparation.h"
#include "calendar/model/DayOverlapLayout.h"
#include "core/Date.h"

#include <QList>
#include <QPointer>
#include <QHash>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QScrollArea;

namespace talvor {

class AllDayBarsView;
class CanvasController;
class DayRowLayout;

// The title of one day column: the abbreviated weekday in the interface language and the day
// of the month, white on a red circle on today.
class DayHeaderView : public QWidget {
    Q_OBJECT

public:
    DayHeaderView(CanvasController &controller, Date day, QWidget *parent = nullptr);
    Date day() const { return m_day; }
    // The header shows another day: a step of the period hands the header of the day that left
    // to the day that came in.
    void moveToDay(Date day);
    bool isToday() const;
    // Whether the weekday stands beside the day number: in a column too narrow for both and the
    // widest weekday, only the number shows (the weekday stays in the tooltip).
    bool showsWeekday() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void formatTexts();
    QFont weekdayFont() const;
    void measureWidestWeekday();

    CanvasController &m_controller;
    Date m_day;
    QString m_weekday;
    QString m_number;
    // The advance of the interface language's widest weekday; -1 until measured.
    int m_widestWeekdayAdvance = -1;
};

// The days and week modes: a row of day headers, the all-day row, a divider and the 24 hours
// in a vertical scroller (the hour ruler beside one column per visible day), opened at 08:00.
// Columns are built for the days that come into view (a day that stays keeps its header and
// column, and their pixels: a step scrolls them with it) and laid out once per reload tick, a column whose
// items the reload read unchanged with the layout it had; the hit test reads where the grid is
// in its window at the moment it is asked.
class TimeGridView : public QWidget {
    Q_OBJECT

public:
    TimeGridView(CanvasController &controller, ColumnDecorationsFactory decorations, QWidget *parent = nullptr);

    // Follows the model: new columns for new days, new layouts for new items.
    void rebuild();
    // While the items of a moved anchor are read, the grid goes on showing the days and items
    // it shows (it never paints the new days with the old items) and rebuilds when the wait
    // ends.
    void waitForItems(bool waiting);
    bool isWaitingForItems() const { return m_waitingForItems; }
    // Scrolls so that 08:00 is at the top; the grid does it when it comes on screen anew.
    void scrollToOpeningHour();
    void setPreview(const std::optional<EventPreview> &preview);

    // Whether a day beyond the visible ones waits to be prepared: once a step has been painted,
    // the day the next step in the same direction brings is read ahead, laid out and its
    // blocks drawn (DayPreparation); a step before that plans anew.
    bool hasDayToPrepare() const { return m_preparation.isPending(); }

    std::optional<DayAndTime> dayAndTime(QPointF windowPoint) const;
    // Window x of the grid content's left edge.
    double gridMinX() const;
    GridGeometry geometryInWindow() const;

    const QList<DayColumnView *> &columns() const { return m_columns; }
    const QList<DayHeaderView *> &headers() const { return m_headers; }
    AllDayBarsView *allDayBars() const { return m_allDay; }
    QScrollArea *scroller() const { return m_scroller; }

private:
    void rebuildDays();
    // After the days went from `before` to the visible ones: plans the day to prepare, in a
    // column out of view.
    void planPreparation(const QList<Date> &before);
    // The column to ready `day` in, made for it if there is none, as wide as `leaves`, the
    // column whose place the day will take.
    DayColumnView &spareFor(Date day, const DayColumnView &leaves);
    DayColumnView *makeColumn(Date day);
    // The layout of a day no column shows: the kept one of a day shown before, else one from
    // its events read ahead, kept for the step that brings it; none for a day without events.
    // The layouts of days gone out of reach are let go then.
    std::optional<QList<LaidOutItem>> layOutAhead(Date day);
    void relayout();
    // Keeps what `column` was last laid out for as the layout of `day`, which it no longer shows.
    void keepLayoutOfDayLeft(const DayColumnView &column, Date day);

    // What a column was last laid out for: the reload tick (none for a layout kept from a day
    // shown before or read ahead, laid out at no tick), the day's items and their layout.
    struct ColumnItems {
        std::optional<int> tick;
        QList<PlannedItem> items;
        QList<LaidOutItem> layout;
    };

    CanvasController &m_controller;
    ColumnDecorationsFactory m_decorations;
    QList<Date> m_days;
    // The tick and days the all-day bars were laid out for.
    std::optional<int> m_laidOutTick;
    QList<Date> m_barDays;
    QHash<const DayColumnView *, ColumnItems> m_columnItems;
    // What the columns of days that left were laid out for, by day: a day that comes back
    // with the same items (a step back) takes its layout again.
    std::map<Date, ColumnItems> m_layoutsOfDaysLeft;
    // Those of days gone out of reach, until the day to prepare is laid out (between keys).
    std::vector<ColumnItems> m_outOfReach;
    std::optional<EventPreview> m_preview;
    DayPreparation m_preparation;
    bool m_waitingForItems = false;
    QWidget *m_headersRow;
    DayRowLayout *m_headerRow;
    DayRowLayout *m_columnLayout;
    AllDayBarsView *m_allDay;
    QScrollArea *m_scroller;
    QWidget *m_content;
    QWidget *m_columnsRow;
    QList<DayHeaderView *> m_headers;
    QList<DayColumnView *> m_columns;
    // Columns out of view, blocks and all, so that a step to the day one shows brings it in as
    // it is instead of handing another column's blocks to the day's items: the one the day
    // the next step brings is readied in (DayPreparation), and the one of the day the last
    // step left, for a step back.
    QPointer<DayColumnView> m_readied;
    QPointer<DayColumnView> m_left;
};

} // namespace talvor
