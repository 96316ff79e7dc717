/*
 * Gives the choices of a free-slot search, their labels, and the instant each starting day stands
 * for. earliestStart works from the calendar's start of today, so later days begin at their first
 * moment.
 */
#include "core/EarliestDay.h"

#include "core/LocalizedText.h"

namespace talvor {

QList<EarliestDay> allEarliestDays()
{
    return {EarliestDay::Today, EarliestDay::Tomorrow, EarliestDay::NextWeek};
}

QString earliestDayLabel(EarliestDay earliest)
{
    switch (earliest) {
    case EarliestDay::Today:
        return localized(u"с сегодня", u"from today");
    case EarliestDay::Tomorrow:
        return localized(u"с завтра", u"from tomorrow");
    case EarliestDay::NextWeek:
        break;
    }
    return localized(u"со след. недели", u"from next week");
}

Date earliestStart(EarliestDay earliest, Date now, const CivilCalendar &calendar)
{
    const Date today = calendar.startOfDay(now);
    switch (earliest) {
    case EarliestDay::Today:
        return now;
    case EarliestDay::Tomorrow:
        return calendar.addingDays(today, 1).value_or(now);
    case EarliestDay::NextWeek:
        break;
    }
    const int weekday = int(calendar.components(now).weekday);
    // Weekdays count from Sunday as 1, so Monday is 2. Tuesday (3) gives 6 days ahead, Sunday (1)
    // gives 8 % 7 = 1, and Monday gives 0, which is taken as 7.
    const int ahead = (9 - weekday) % 7;
    return calendar.addingDays(today, ahead == 0 ? 7 : ahead).value_or(today);
}

QList<qint64> slotLengthChoices()
{
    return {15, 30, 45, 60, 90, 120};
}

QString slotLengthLabel(qint64 minutes)
{
    return localizedFormat(u"%d мин", u"%d min", {minutes});
}

} // namespace talvor
