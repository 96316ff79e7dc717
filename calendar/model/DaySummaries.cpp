/*
 * Builds day and period summaries from a list of planned items. A period is walked one calendar
 * day at a time, and each day filters the whole list again, so an item that runs past midnight
 * appears in every summarized day it touches. Within a day the timed items are sorted first,
 * because the order of the overlap pairs comes from that sort. Free time is then what remains of
 * the working window once the timed items are taken out; all-day items neither collide nor use up
 * free time.
 */
#include "calendar/model/DaySummaries.h"

#include "calendar/model/PlannedItemOrder.h"
#include "core/QuarterHour.h"

#include <algorithm>
#include <optional>

namespace talvor {
namespace {

// Compares every pair once, with `j` after `i`, so `timed` must already be in start order for
// `first` to be the earlier item. Both comparisons are strict: 09:00–10:00 and 10:00–11:00 do not
// collide.
QList<ItemOverlap> overlapsOf(const QList<PlannedItem> &timed)
{
    QList<ItemOverlap> overlaps;
    for (qsizetype i = 0; i < timed.size(); ++i) {
        const Date startI = timed[i].start();
        const Date endI = timed[i].end();
        for (qsizetype j = i + 1; j < timed.size(); ++j) {
            if (endI > timed[j].start() && timed[j].end() > startI)
                overlaps.append({timed[i], timed[j]});
        }
    }
    return overlaps;
}

// The windows of [cursor, windowEnd) that no timed item covers, half an hour or longer.
QList<TimeSpan> freeWindowsOf(const QList<PlannedItem> &timed, Date cursor, Date windowEnd)
{
    QList<TimeSpan> busy;
    for (const PlannedItem &item : timed) {
        // Clipping to the window turns 07:00–09:00 into 08:00–09:00 when the cursor is at 08:00.
        // An item wholly outside comes out empty or reversed and is dropped by the test below.
        const TimeSpan span {std::max(item.start(), cursor), std::min(item.end(), windowEnd)};
        if (span.start < span.end)
            busy.append(span);
    }
    std::stable_sort(busy.begin(), busy.end(), [](const TimeSpan &a, const TimeSpan &b) { return a.start < b.start; });
    QList<TimeSpan> merged;
    for (const TimeSpan &span : std::as_const(busy)) {
        // Touching spans join as well, so 09:00–10:00 and 10:00–11:00 become one busy span. This
        // needs the sort above, since only the last merged span is compared.
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    QList<TimeSpan> free;
    for (const TimeSpan &span : std::as_const(merged)) {
        if (span.start > cursor)
            free.append({cursor, span.start});
        cursor = std::max(span.end, cursor);
    }
    if (cursor < windowEnd)
        free.append({cursor, windowEnd});
    // Exactly 1800 seconds stays; a gap from 10:00 to 10:20 goes.
    free.removeIf([](const TimeSpan &window) { return window.length() < minimumFreeWindow; });
    return free;
}

} // namespace

qsizetype PeriodSummary::itemCount() const
{
    qsizetype count = 0;
    for (const DaySummary &day : days)
        count += day.itemCount();
    return count;
}

DaySummary summarizeDay(const QList<PlannedItem> &items, Date day, const CivilCalendar &calendar, Date now)
{
    DaySummary summary;
    summary.day = day;
    const Date dayStart = calendar.startOfDay(day);
    // Without a next day the range shrinks to the instant `dayStart`, and only items running
    // across it are kept.
    const Date nextDay = calendar.startOfNextDay(dayStart).value_or(dayStart);
    for (const PlannedItem &item : items) {
        if (!(item.start() < nextDay && item.end() > dayStart))
            continue;
        (item.isAllDay() ? summary.allDayItems : summary.timedItems).append(item);
    }
    sortPlannedItemsByStart(summary.timedItems);
    summary.overlaps = overlapsOf(summary.timedItems);

    const std::optional<Date> windowStart = calendar.settingTime(dayStart, summaryWindowStartHour, 0, 0);
    const std::optional<Date> windowEnd = calendar.settingTime(dayStart, summaryWindowEndHour, 0, 0);
    // The items and overlaps already gathered are still returned, with no free windows.
    if (!windowStart || !windowEnd)
        return summary;
    // Late in the evening the cursor can lie past the window's end; every span then clips to
    // nothing and no free window results.
    const Date cursor = calendar.isSameDay(day, now) ? std::max(snappedToQuarterHour(now), *windowStart) : *windowStart;
    summary.freeWindows = freeWindowsOf(summary.timedItems, cursor, *windowEnd);
    return summary;
}

PeriodSummary summarizePeriod(const QList<PlannedItem> &items, Date start, Date end, const CivilCalendar &calendar,
                              Date now)
{
    PeriodSummary summary {start, end, {}};
    const Date lastExcluded = calendar.startOfDay(end);
    std::optional<Date> day = calendar.startOfDay(start);
    while (day && *day < lastExcluded && summary.days.size() < maximumSummaryDays) {
        summary.days.append(summarizeDay(items, *day, calendar, now));
        day = calendar.startOfNextDay(*day);
    }
    // Reached, for example, when both ends fall on the same day. `start` is passed as it is, so
    // the summary's `day` keeps its time.
    if (summary.days.isEmpty())
        summary.days.append(summarizeDay(items, start, calendar, now));
    return summary;
}

} // namespace talvor
