#pragma once

#include "core/TimeSpan.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>
#include <QString>

#include <set>

namespace talvor {

// Places tasks first-fit into the free working time of the coming days. A plain value built
// for one request: its operations are pure functions of the fields and their arguments.
struct AutoScheduler {
    struct Task {
        QString id;
        double duration = 0; // seconds
        friend bool operator==(const Task &, const Task &) = default;
    };

    struct Assignment {
        QString id;
        Date start;
        double duration = 0; // seconds, as the task asked
        friend bool operator==(const Assignment &, const Assignment &) = default;
    };

    // The working window of every day, from startHour:00 to endHour:00.
    qint64 startHour = 9;
    qint64 endHour = 18;
    // Starts are rounded up to this grid of the absolute time line; 0 or less: no grid.
    qint64 stepMinutes = 15;
    // Seconds kept free after each placed task and on both sides of busy time.
    double gapAfterTask = 0;
    // Start-of-day instants of the days that receive nothing.
    std::set<Date> skippedDays;

    // The free spans of `days` days (at least one) from the day of `from`, day by day and in
    // time order within a day: the working window without busy time widened by the gap, on
    // the first day from `from` rounded up to the grid. Busy spans may come in any order,
    // overlap or reach outside the days.
    QList<TimeSpan> freeIntervals(const QList<TimeSpan> &busy, Date from, int days,
                                  const CivilCalendar &calendar) const;

    // The tasks placed in the given order, each at the earliest grid-aligned start where it
    // fits whole; the gap follows every placed task. A task without a positive duration, or
    // that fits nowhere, has no assignment; the others keep the order of the tasks.
    QList<Assignment> schedule(const QList<Task> &tasks, const QList<TimeSpan> &busy, Date from, int days,
                               const CivilCalendar &calendar) const;

    // `date` rounded up to the grid (unchanged without a grid or when already on it).
    Date ceilToGrid(Date date) const;
};

} // namespace talvor
