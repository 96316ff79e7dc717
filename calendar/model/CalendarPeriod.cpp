/*
 * Works out the days a period shows and derives its range and steps from them. Both range ends
 * come from the visible days, so the range follows the mode. The steps only return a moved anchor;
 * a caller has to store it with the setter.
 */
#include "calendar/model/CalendarPeriod.h"
#include "calendar/model/MonthDays.h"
#include "core/CivilCalendar.h"

#include <algorithm>
#include <climits>

namespace talvor {
namespace {

constexpr int daysInWeek = 7;

// The product clamped to the range of int, so that no step count can overflow.
int saturatingProduct(int a, int b)
{
    // Widened before multiplying: 2,000,000,000 periods of 7 days make 14,000,000,000, which is
    // then cut to 2,147,483,647.
    const qint64 product = qint64(a) * qint64(b);
    return int(std::clamp<qint64>(product, INT_MIN, INT_MAX));
}

} // namespace

bool CalendarPeriod::setDayCount(int count)
{
    const int clamped = std::clamp(count, 1, maximumDayCount);
    // Compares clamped values: asking for 9 on a new period stores 6 and gives true, and asking
    // for 8 next gives false.
    return std::exchange(m_dayCount, clamped) != clamped;
}

QList<Date> CalendarPeriod::visibleDays(const CivilCalendar &calendar) const
{
    if (m_mode == Mode::Month)
        return monthGridDays(calendar);
    return m_days.days(m_anchor, m_mode == Mode::Week ? daysInWeek : m_dayCount, calendar);
}

QList<Date> CalendarPeriod::monthGridDays(const CivilCalendar &calendar) const
{
    return talvor::monthGridDays(m_anchor, calendar);
}

Date CalendarPeriod::rangeStart(const CivilCalendar &calendar) const
{
    const QList<Date> days = visibleDays(calendar);
    return calendar.startOfDay(days.isEmpty() ? m_anchor : days.first());
}

Date CalendarPeriod::rangeEnd(const CivilCalendar &calendar) const
{
    const QList<Date> days = visibleDays(calendar);
    const Date lastDay = calendar.startOfDay(days.isEmpty() ? m_anchor : days.last());
    // The next day's start is asked of the calendar, since a day with a clock change is not 24
    // hours long.
    return calendar.startOfNextDay(lastDay).value_or(m_anchor);
}

Date CalendarPeriod::shiftedAnchor(int days, const CivilCalendar &calendar) const
{
    return calendar.addingDays(m_anchor, days).value_or(m_anchor);
}

Date CalendarPeriod::steppedAnchor(int periods, const CivilCalendar &calendar) const
{
    switch (m_mode) {
    case Mode::Days:
        return shiftedAnchor(saturatingProduct(periods, m_dayCount), calendar);
    case Mode::Week:
        return shiftedAnchor(saturatingProduct(periods, daysInWeek), calendar);
    case Mode::Month:
        return calendar.addingMonths(m_anchor, periods).value_or(m_anchor);
    }
    return m_anchor;
}

} // namespace talvor
