#pragma once

#include "core/TimeSpan.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QList>

namespace talvor {

// Two timed items of a day that overlap; `first` stands before `second` in start order.
struct ItemOverlap {
    PlannedItem first;
    PlannedItem second;
};

// One day at a glance: its items, which of them collide, and the free windows of its
// working day (08:00 to 22:00, from the current quarter hour on today).
struct DaySummary {
    // The date asked for, not moved to the start of its day.
    Date day;
    // Reminders and events that are not all-day, by start (equal starts in list order).
    QList<PlannedItem> timedItems;
    QList<PlannedItem> allDayItems;
    // Ascending, neither overlapping nor touching, each at least half an hour long.
    QList<TimeSpan> freeWindows;
    // Every overlapping pair of timed items, by the first item, then the second.
    QList<ItemOverlap> overlaps;

    qsizetype itemCount() const { return timedItems.size() + allDayItems.size(); }
};

// A run of at most 14 days; `start` and `end` are the range as asked, even when cut short.
struct PeriodSummary {
    Date start;
    Date end;
    QList<DaySummary> days;

    // Timed and all-day items of all days.
    qsizetype itemCount() const;
};

inline constexpr int summaryWindowStartHour = 8;
inline constexpr int summaryWindowEndHour = 22;
inline constexpr double minimumFreeWindow = 1800;
inline constexpr int maximumSummaryDays = 14;

// The summary of the day of `day` over `items`: an item belongs to the day while it runs
// in it (it starts before the next day and ends after the day's start). `now` decides
// which day is today and where its free time begins.
DaySummary summarizeDay(const QList<PlannedItem> &items, Date day, const CivilCalendar &calendar, Date now);

// The days from the day of `start` up to the day of `end`, which is excluded (a range that
// ends at midnight covers the days before it); when that leaves no day, the one day of
// `start`. At most the first 14 days.
PeriodSummary summarizePeriod(const QList<PlannedItem> &items, Date start, Date end, const CivilCalendar &calendar,
                              Date now);

} // namespace talvor
