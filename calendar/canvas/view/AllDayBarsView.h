#pragma once

#include "calendar/canvas/AllDayPacking.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class CanvasController;
struct DayAndTime;

// The all-day row of the day and week grids: the all-day events of the visible days packed
// into rows of bars 24 px high (one row even when empty). A double click on empty space
// creates an all-day event on the day under it. Each bar is a child widget named
// "calendar.allday.<id>", dimmed while outside the task in focus: a click selects it, a double click opens it, its edges stretch it
// to other days, its body moves it by days or, dropped over the hours, gives it a time.
class AllDayBarsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 24;
    static constexpr int horizontalGap = 3;
    static constexpr int verticalGap = 3;

    using HitTest = std::function<std::optional<DayAndTime>(QPointF windowPoint)>;

    AllDayBarsView(CanvasController &controller, HitTest hitTest, QWidget *parent = nullptr);

    // Packs the bars again for these days and items.
    void setBars(QList<Date> days, QList<PlannedItem> items);
    const QList<AllDayBar> &bars() const { return m_bars; }
    const QList<Date> &days() const { return m_days; }
    double columnWidth() const;
    // The grid's hit test, for a bar dropped over the hours.
    std::optional<DayAndTime> hitTest(QPointF windowPoint) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBars();

    CanvasController &m_controller;
    HitTest m_hitTest;
    QList<Date> m_days;
    QList<PlannedItem> m_items;
    QList<AllDayBar> m_bars;
    QList<QPointer<QWidget>> m_barViews;
};

} // namespace talvor
