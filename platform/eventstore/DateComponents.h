#pragma once

#include "core/Date.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace talvor {

// Calendar fields of a reminder's start or due date: date-only (year, month, day), floating
// (with a time, no zone) or zoned.
struct DateComponents {
    std::optional<QString> calendarIdentifier;
    std::optional<QString> timeZoneIdentifier;
    std::optional<int> era;
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    std::optional<int> nanosecond;
    std::optional<int> weekday;
    std::optional<int> weekdayOrdinal;
    std::optional<int> quarter;
    std::optional<int> weekOfMonth;
    std::optional<int> weekOfYear;
    std::optional<int> yearForWeekOfYear;

    // Year, month, day, hour and minute of `date` in `zone`, without second and zone.
    static DateComponents floatingMinute(Date date, const QTimeZone &zone = QTimeZone::systemTimeZone());
    // Year, month and day only.
    static DateComponents dateOnly(int year, int month, int day);

    // The instant the components name: in their zone, else in `fallback`; a missing time is
    // midnight. None without year, month and day.
    std::optional<Date> date(const QTimeZone &fallback = QTimeZone::systemTimeZone()) const;

    bool operator==(const DateComponents &) const = default;
};

} // namespace talvor
