#include "calendar/model/AutoScheduler.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace talvor {
namespace {

// The wall-clock hour on the day of `day`; none for an hour the calendar cannot set.
std::optional<Date> atHour(const CivilCalendar &calendar, Date day, qint64 hour)
{
    if (hour < 0 || hour > 23)
        return std::nullopt;
    return calendar.settingTime(day, int(hour), 0, 0);
}

// Busy spans widened by `gap` and clipped to [cursor, close), sorted and merged; spans that
// touch are joined.
QList<TimeSpan> mergedBusy(const QList<TimeSpan> &busy, double gap, Date cursor, Date close)
{
    QList<TimeSpan> clipped;
    for (const TimeSpan &span : busy) {
        const Date a = std::max(cursor, span.start.addingSeconds(-gap));
        const Date b = std::min(close, span.end.addingSeconds(gap));
        if (a < b)
            clipped.append({a, b});
    }
    std::sort(clipped.begin(), clipped.end(), [](const TimeSpan &x, const TimeSpan &y) { return x.start < y.start; });
    QList<TimeSpan> merged;
    for (const TimeSpan &span : std::as_const(clipped)) {
        if (!merged.isEmpty() && span.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, span.end);
        else
            merged.append(span);
    }
    return merged;
}

} // namespace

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
    const int count = std::max(days, 1);
    const Date base = calendar.startOfDay(from);
    for (int k = 0; k < count; ++k) {
        const std::optional<Date> day = calendar.addingDays(base, k);
        if (!day || skippedDays.contains(calendar.startOfDay(*day)))
            continue;
        const std::optional<Date> open = atHour(calendar, *day, startHour);
        const std::optional<Date> close = atHour(calendar, *day, endHour);
        if (!open || !close)
            continue;
        const Date cursor = k == 0 ? std::max(ceilToGrid(from), *open) : *open;
        if (!(cursor < *close))
            continue;
        Date c = cursor;
        for (const TimeSpan &span : mergedBusy(busy, gapAfterTask, cursor, *close)) {
            if (span.start > c)
                free.append({c, span.start});
            if (span.end >= c)
                c = span.end;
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
        while (first < free.size() && !(ceilToGrid(free[first].start) < free[first].end))
            ++first;
        for (qsizetype i = first; i < free.size(); ++i) {
            const Date start = ceilToGrid(free[i].start);
            const Date end = start.addingSeconds(task.duration);
            if (end <= free[i].end) {
                assignments.append({task.id, start, task.duration});
                free[i].start = end.addingSeconds(gapAfterTask);
                break;
            }
        }
    }
    return assignments;
}

} // namespace talvor
