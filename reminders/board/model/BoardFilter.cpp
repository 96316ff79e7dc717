/*
 * Gives the filters their titles and works out the day starts that due dates are compared with.
 */
#include "reminders/board/model/BoardFilter.h"

#include "core/LocalizedText.h"

#include <limits>

namespace talvor {

QString boardFilterTitle(BoardFilter filter)
{
    switch (filter) {
    case BoardFilter::All:
        return localized(u"Все", u"All");
    case BoardFilter::Today:
        return localized(u"Сегодня", u"Today");
    case BoardFilter::Overdue:
        return localized(u"Просрочено", u"Overdue");
    case BoardFilter::Tomorrow:
        return localized(u"Завтра", u"Tomorrow");
    case BoardFilter::NoDueDate:
        return localized(u"Без срока", u"No due date");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

BoardDays::BoardDays(Date now, const CivilCalendar &calendar) : m_todayStart(calendar.startOfDay(now))
{
    // A day the calendar cannot step past ends nowhere.
    const Date never(std::numeric_limits<double>::infinity());
    m_tomorrowStart = calendar.startOfNextDay(m_todayStart).value_or(never);
    // An endless today is not stepped from again. Both bounds of tomorrow are then infinite, so no
    // date falls into it.
    m_dayAfterStart = m_tomorrowStart == never ? never : calendar.startOfNextDay(m_tomorrowStart).value_or(never);
}

} // namespace talvor
