#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QList>

#include <optional>

namespace talvor {

// One all-day event packed into the all-day row: the visible days it covers, from
// `startIndex` for `span` days, in row `row` (0 at the top).
struct AllDayBar {
    PlannedItem item;
    int startIndex = 0;
    int span = 1;
    int row = 0;
};

// The all-day events among the items (reminders never), in their order.
QList<PlannedItem> allDayEvents(const QList<PlannedItem> &items);

// Packs the items over the visible days: each covers the days it overlaps (an item ending at
// a day's start does not cover that day; one of zero length at a day's start covers none and
// is left out), clipped to the visible days. Bars are ordered by first day, keeping the
// items' order on ties, and take the lowest row whose last bar ends before their first day.
QList<AllDayBar> packAllDayBars(const QList<Date> &days, const QList<PlannedItem> &items,
                                const CivilCalendar &calendar);

// The number of rows the bars use; 0 without bars.
int allDayRowCount(const QList<AllDayBar> &bars);

// The day under `x` of the all-day row: x / column width truncated, clamped to the days;
// none without days or without a column width.
std::optional<int> allDayIndexAt(double x, double columnWidth, int dayCount);

// How far an edge of a bar may be dragged, in px, for the visible days: the leading edge back
// to the first day and in to keep one day, the trailing edge in to keep one day and out to
// the last day.
struct EdgeDragBounds {
    double lower = 0;
    double upper = 0;
};
EdgeDragBounds edgeDragBounds(const AllDayBar &bar, bool leadingEdge, double columnWidth, int dayCount);

// Whole days of a horizontal drag: translation / column width, rounded halves away from
// zero; 0 without a column width.
int dragDayChange(double translation, double columnWidth);

} // namespace talvor
