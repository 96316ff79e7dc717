/*
 * Builds alarms and compares them; the two factories leave every field but their own at its
 * default.
 */
#include "platform/eventstore/Alarm.h"

#include <cmath>

namespace talvor {

Alarm Alarm::relative(double offsetSeconds)
{
    Alarm alarm;
    alarm.relativeOffset = offsetSeconds;
    return alarm;
}

Alarm Alarm::absolute(Date date)
{
    Alarm alarm;
    alarm.absoluteDate = date;
    return alarm;
}

bool Alarm::isPlain() const
{
    // Both kinds pass: an absolute alarm keeps the offset 0, which is finite. An offset of -900
    // (15 minutes before the start) is plain; an infinite one or NaN is not.
    return type == AlarmType::Display && !relativeToEnd && proximity == AlarmProximity::None && !emailAddress
        && !soundName && !structuredLocation && std::isfinite(relativeOffset);
}

bool Alarm::operator==(const Alarm &other) const
{
    return type == other.type && absoluteDate == other.absoluteDate && relativeOffset == other.relativeOffset
        && relativeToEnd == other.relativeToEnd && proximity == other.proximity && emailAddress == other.emailAddress
        && soundName == other.soundName && structuredLocation == other.structuredLocation;
}

} // namespace talvor
