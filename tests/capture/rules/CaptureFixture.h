#pragma once

#include "capture/rules/CaptureParser.h"
#include "core/CivilCalendar.h"

#include <QString>

#include <optional>

namespace talvor::test {

// The reference moment of the capture tests, Wednesday 2025-03-12 14:20 in the pinned zone,
// and the readings of dates as "yyyy-MM-dd HH:mm" wall-clock texts.
inline const CivilCalendar &captureCalendar()
{
    static const CivilCalendar calendar;
    return calendar;
}

inline Date at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return *captureCalendar().date(year, month, day, hour, minute);
}

inline Date captureNow()
{
    return at(2025, 3, 12, 14, 20);
}

// "-" for none.
inline QString civil(std::optional<Date> date)
{
    if (!date)
        return QStringLiteral("-");
    const CivilComponents c = captureCalendar().components(*date);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
}

} // namespace talvor::test
