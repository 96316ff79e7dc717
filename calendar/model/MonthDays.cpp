/*
 * Finds a month's bounds and the whole weeks that show it, stepping through the calendar rather
 * than adding fixed seconds.
 */
#include "calendar/model/MonthDays.h"

namespace talvor {

namespace {

constexpr int maximumGridDays = 42;

} // namespace

std::optional<std::pair<Date, Date>> monthInterval(Date date, const CivilCalendar &calendar)
{
    const CivilComponents parts = calendar.components(date);
    const std::optional<Date> first = calendar.date(parts.year, parts.month, 1);
    // For December this asks the calendar for month 13 of the same year.
    const std::optional<Date> next = calendar.date(parts.year, parts.month + 1, 1);
    if (!first || !next)
        return std::nullopt;
    return std::pair{*first, *next};
}

QList<Date> monthGridDays(Date month, const CivilCalendar &calendar)
{
    const auto interval = monthInterval(month, calendar);
    if (!interval)
        return {};
    QList<Date> days;
    Date day = calendar.startOfWeek(interval->first);
    // A 31-day month starting on the sixth day of the week needs 5 + 31 = 36 days, filled up to
    // 42.
    while (days.size() < maximumGridDays && (day < interval->second || days.size() % 7 != 0)) {
        days.append(calendar.startOfDay(day));
        const std::optional<Date> next = calendar.addingDays(day, 1);
        if (!next)
            break;
        day = *next;
    }
    return days;
}

} // namespace talvor
