/*
 * Turns an item's address into text, as a component key and as a recurrence identifier.
 */
#include "platform/eventstore/ItemAddress.h"

#include <QDateTime>

namespace talvor {

QString ItemAddress::componentKey() const
{
    QString key = calendarIdentifier + QLatin1Char('/') + fileName + QLatin1Char('|') + uid;
    // Calendar "c", file "a.ics" and uid "u" give "c/a.ics|u"; detached at 3600 seconds,
    // "c/a.ics|u#3600".
    if (detached && recurrenceInstant)
        key += QLatin1Char('#') + QString::number(recurrenceInstant->secondsSinceReference(), 'f', 0);
    return key;
}

QString ItemAddress::recurrenceText() const
{
    if (recurrenceDay)
        return recurrenceDay->toString(QStringLiteral("yyyyMMdd"));
    if (recurrenceInstant)
        return recurrenceInstant->toDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return {};
}

} // namespace talvor
