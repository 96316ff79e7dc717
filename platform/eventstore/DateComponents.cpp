/*
 * Converts between instants and calendar fields, with the zone deciding which civil day and time
 * an instant falls on.
 */
#include "platform/eventstore/DateComponents.h"

#include <QDateTime>

namespace talvor {

DateComponents DateComponents::floatingMinute(Date date, const QTimeZone &zone)
{
    // Seconds are dropped, not rounded: 09:30:45 becomes 9 and 30.
    const QDateTime local = date.toDateTime().toTimeZone(zone);
    DateComponents components;
    components.year = local.date().year();
    components.month = local.date().month();
    components.day = local.date().day();
    components.hour = local.time().hour();
    components.minute = local.time().minute();
    return components;
}

DateComponents DateComponents::dateOnly(int year, int month, int day)
{
    DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    return components;
}

std::optional<Date> DateComponents::date(const QTimeZone &fallback) const
{
    if (!year || !month || !day)
        return std::nullopt;
    const QDate civilDate(*year, *month, *day);
    // Rejects days that do not exist, such as 30 February.
    if (!civilDate.isValid())
        return std::nullopt;
    const QTime civilTime(hour.value_or(0), minute.value_or(0), second.value_or(0));
    QTimeZone zone = fallback;
    if (timeZoneIdentifier) {
        const QTimeZone named(timeZoneIdentifier->toUtf8());
        // An unknown zone name leaves the fallback in place.
        if (named.isValid())
            zone = named;
    }
    // A time out of range, such as hour 25, counts as midnight of the same day.
    return Date::fromDateTime(QDateTime(civilDate, civilTime.isValid() ? civilTime : QTime(0, 0), zone));
}

} // namespace talvor
