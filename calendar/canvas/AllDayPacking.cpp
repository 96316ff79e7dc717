/*
 * Turns items into horizontal bars over a run of visible days, and converts pixel positions and
 * drags back into day indexes. Packing first finds the day columns each item overlaps, then sorts
 * by first column, then fills rows greedily. The row search relies on that order. The finished
 * bars are what the row count and the edge bounds are computed from.
 */
#include "calendar/canvas/AllDayPacking.h"

#include "calendar/canvas/CanvasScale.h"

#include <algorithm>
#include <cmath>

namespace talvor {

QList<PlannedItem> allDayEvents(const QList<PlannedItem> &items)
{
    QList<PlannedItem> events;
    for (const PlannedItem &item : items) {
        if (item.isAllDay())
            events.append(item);
    }
    return events;
}

QList<AllDayBar> packAllDayBars(const QList<Date> &days, const QList<PlannedItem> &items,
                                const CivilCalendar &calendar)
{
    if (days.isEmpty())
        return {};
    QList<Date> starts;
    QList<Date> ends;
    starts.reserve(days.size());
    ends.reserve(days.size());
    for (Date day : days) {
        starts.append(calendar.startOfDay(day));
        ends.append(CanvasScale::dayEnd(starts.last(), calendar));
    }
    // The last day's end stands for the end of the whole range, so `days` must be in ascending
    // order.
    const Date rangeEnd = ends.last();

    // The days each item covers, by its index in `items`.
    struct Cover {
        qsizetype item;
        int first;
        int last;
    };
    QList<Cover> covers;
    for (qsizetype index = 0; index < items.size(); ++index) {
        const Date start = items.at(index).start();
        const Date end = items.at(index).end();
        if (!(start < rangeEnd))
            continue;
        int first = -1;
        int last = -1;
        for (int day = 0; day < starts.size(); ++day) {
            // Half-open overlap: an item from Monday 00:00 to Wednesday 00:00 matches Monday and
            // Tuesday, not Wednesday.
            if (starts.at(day) < end && start < ends.at(day)) {
                if (first < 0)
                    first = day;
                last = day;
            }
        }
        if (first >= 0)
            covers.append(Cover{index, first, last});
    }
    std::stable_sort(covers.begin(), covers.end(), [](const Cover &a, const Cover &b) { return a.first < b.first; });

    QList<AllDayBar> bars;
    bars.reserve(covers.size());
    QList<int> rowEnds;
    for (const Cover &cover : std::as_const(covers)) {
        // rowEnds holds each row's last covered column. Bars over 0–2, 1–1 and 3–4 get rows 0, 1
        // and 0, as 2 < 3.
        const auto free = std::find_if(rowEnds.begin(), rowEnds.end(), [&](int end) { return end < cover.first; });
        int row = 0;
        if (free == rowEnds.end()) {
            row = int(rowEnds.size());
            rowEnds.append(cover.last);
        } else {
            row = int(free - rowEnds.begin());
            *free = cover.last;
        }
        bars.append(AllDayBar{items.at(cover.item), cover.first, cover.last - cover.first + 1, row});
    }
    return bars;
}

int allDayRowCount(const QList<AllDayBar> &bars)
{
    int rows = 0;
    for (const AllDayBar &bar : bars)
        rows = std::max(rows, bar.row + 1);
    return rows;
}

std::optional<int> allDayIndexAt(double x, double columnWidth, int dayCount)
{
    if (dayCount <= 0 || columnWidth <= 0)
        return std::nullopt;
    const double index = std::trunc(x / columnWidth);
    // Clamped while still a double, so a huge `x` can't overflow the int; a position left of the
    // row gives 0.
    return int(std::clamp(index, 0.0, double(dayCount - 1)));
}

EdgeDragBounds edgeDragBounds(const AllDayBar &bar, bool leadingEdge, double columnWidth, int dayCount)
{
    // With 7 columns of 100 px and a bar at index 1 spanning 3, the leading edge may move −100 to
    // 200, the trailing edge −200 to 300.
    if (leadingEdge)
        return {-bar.startIndex * columnWidth, (bar.span - 1) * columnWidth};
    return {-(bar.span - 1) * columnWidth, (dayCount - bar.startIndex - bar.span) * columnWidth};
}

int dragDayChange(double translation, double columnWidth)
{
    if (columnWidth <= 0)
        return 0;
    return int(std::round(translation / columnWidth));
}

} // namespace talvor
