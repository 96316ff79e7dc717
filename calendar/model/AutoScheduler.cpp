/*
 * Places tasks into the free time between busy spans, within working hours and on a time grid.
 * schedule first asks freeIntervals for the open stretches of each day, then gives each task, in
 * list order, the earliest stretch that still holds it. A placed task shortens its stretch, so the
 * order of the tasks decides who gets the early times. The methods are const and work on local
 * lists; grid, hours, gap and skipped days come from the scheduler's fields.
 */
#include "calendar/model/AutoScheduler.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace talvor {
namespace {

// The wall-clock hour on the day of `day`; none for an hour the calendar cannot set.
std::optional<Date> atHour(const CivilCalendar &calendar, Date day, qint64 hour)
{
    // An endHour of 24 therefore gives no closing time, and freeIntervals skips the day.
    if (hour < 0 || hour > 23)
        return std::nullopt;
    return calendar.settingTime(day, int(hour), 0, 0);
}

// Busy spans widened by `gap`, sorted and merged once; spans that touch are joined. The result
// is ordered by both start and end.
QList<TimeSpan> mergedBusy(const QList<TimeSpan> &busy, double gap)
{
    QList<TimeSpan> widened;
    widened.reserve(busy.size());
    for (const TimeSpan &span : busy) {
        // Widening on both sides keeps the gap before and after a busy span: with a gap of 10
        // minutes, 10:00–11:00 blocks 9:50–11:10. schedule relies on this and checks the bare
        // duration of a task against the end of a stretch.
        const Date a = span.start.addingSeconds(-gap);
        const Date b = span.end.addingSeconds(gap);
        if (a < b)
            widened.append({a, b});
    }
    std::sort(widened.begin(), widened.end(), [](const TimeSpan &x, const TimeSpan &y) { return x.start < y.start; });
    QList<TimeSpan> merged;
    for (const TimeSpan &span : std::as_const(widened)) {
        // The maximum matters for a span nested in the one before: 9–12 followed by 10–11 has to
        // stay 9–12.
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    return merged;
}

} // namespace

// Rounds up to the next multiple of the step, counted from the reference date. With 15 minutes the
// step is 900 s, so 1000 s becomes 1800 s, while 1800 s stays. A step of zero or less leaves the
// date as it is.
Date AutoScheduler::ceilToGrid(Date date) const
{
    const double step = double(stepMinutes) * 60;
    if (!(step > 0))
        return date;
    return Date(std::ceil(date.secondsSinceReference() / step) * step);
}

QList<TimeSpan> AutoScheduler::freeIntervals(const QList<TimeSpan> &busy, Date from, int days,
                                             const CivilCalendar &calendar) const
{
    QList<TimeSpan> free;
    // Zero or negative days still search the first day.
    const int count = std::max(days, 1);
    const Date base = calendar.startOfDay(from);
    const QList<TimeSpan> merged = mergedBusy(busy, gapAfterTask);
    qsizetype next = 0;
    for (int k = 0; k < count; ++k) {
        const std::optional<Date> day = calendar.addingDays(base, k);
        if (!day || skippedDays.contains(calendar.startOfDay(*day)))
            continue;
        const std::optional<Date> open = atHour(calendar, *day, startHour);
        const std::optional<Date> close = atHour(calendar, *day, endHour);
        if (!open || !close)
            continue;
        // The first day starts no earlier than `from`: with opening at 9:00 and a quarter-hour
        // grid aligned to the hour, 10:07 starts at 10:15 and 7:30 at 9:00.
        const Date cursor = k == 0 ? std::max(ceilToGrid(from), *open) : *open;
        if (!(cursor < *close))
            continue;
        // The days run forward, so the spans that ended before this one are passed for good.
        while (next < merged.size() && merged[next].end <= cursor)
            ++next;
        Date c = cursor;
        // `c` marks how far the day is covered. Open 9–18 with busy 10–11 and 13–14 gives 9–10,
        // 11–13 and, after the loop, 14–18. `next` itself stays put, so a span reaching into the
        // following day is seen there again.
        for (qsizetype i = next; i < merged.size() && merged[i].start < *close; ++i) {
            const Date a = std::max(cursor, merged[i].start);
            const Date b = std::min(*close, merged[i].end);
            if (a > c)
                free.append({c, a});
            if (b >= c)
                c = b;
        }
        if (c < *close)
            free.append({c, *close});
    }
    return free;
}

QList<AutoScheduler::Assignment> AutoScheduler::schedule(const QList<Task> &tasks, const QList<TimeSpan> &busy,
                                                         Date from, int days, const CivilCalendar &calendar) const
{
    QList<Assignment> assignments;
    if (tasks.isEmpty() || startHour >= endHour)
        return assignments;
    QList<TimeSpan> free = freeIntervals(busy, from, days, calendar);
    // Spans before `first` can take no task of any positive length any more.
    qsizetype first = 0;
    for (const Task &task : tasks) {
        if (!(task.duration > 0))
            continue;
        // Starts only move later, so a stretch with no grid point before its end can be dropped
        // for all later tasks.
        while (first < free.size() && !(ceilToGrid(free[first].start) < free[first].end))
            ++first;
        // The search begins at `first` for each task, so a short task can still fill an early
        // stretch that was too small for a longer one before it. A task that fits nowhere gets no
        // assignment.
        for (qsizetype i = first; i < free.size(); ++i) {
            const Date start = ceilToGrid(free[i].start);
            const Date end = start.addingSeconds(task.duration);
            if (end <= free[i].end) {
                assignments.append({task.id, start, task.duration});
                // The stretch now begins after the task and its gap. In 9:00–10:00 a 30-minute
                // task with a 5-minute gap leaves 9:35–10:00, and on a quarter-hour grid the next
                // start is 9:45. If the gap passes the end, the stretch can take nothing more.
                free[i].start = end.addingSeconds(gapAfterTask);
                break;
            }
        }
    }
    return assignments;
}

} // namespace talvor
