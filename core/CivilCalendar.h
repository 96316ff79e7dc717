#pragma once

#include "core/Date.h"
#include "core/Weekday.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <unicode/uversion.h>

#include <memory>
#include <optional>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace talvor {

// Days of the week, numbered as the calendar store and ICU number them.
// The civil (wall-clock) reading of an instant.
struct CivilComponents {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    Weekday weekday = Weekday::Sunday;
    friend bool operator==(const CivilComponents &, const CivilComponents &) = default;
};

// The proleptic Gregorian calendar of a time zone and a region, over ICU: days, months,
// wall-clock times, weeks and weekends. The region (the system's from LC_TIME, see
// systemRegion()) decides where a week starts, how weeks are numbered and which days are the
// weekend; it never decides texts.
//
// Wall-clock times that the zone skips or repeats:
// - a time inside a daylight-saving gap is read with the offset before the change, which
//   moves it forward by the length of the gap (02:30 on the day Europe/Berlin skips from
//   02:00 to 03:00 becomes 03:30; 02:00 becomes 03:00, the next existing time);
// - a time that occurs twice is the first occurrence (02:30 on the day Europe/Berlin goes
//   back from 03:00 to 02:00 is 02:30 in summer time).
//
// Copies share one ICU calendar, used under a lock: calls from several threads are safe.
// For an instant ICU cannot place (not finite, or beyond about ±5 million years) or fields
// beyond ±1 million years, the optional results are none, components() are all zero, day
// counts and week numbers 0, and startOfDay() and startOfWeek() return the instant unchanged.
class CivilCalendar {
public:
    // The system's time zone (TZ, else /etc/localtime) and region.
    CivilCalendar();
    // The system's time zone with `region`.
    explicit CivilCalendar(const QLocale &region);
    // The zone of an IANA id ("Europe/Berlin"); none when the id is unknown.
    static std::optional<CivilCalendar> inTimeZone(const QString &ianaId, const QLocale &region = systemRegion());

    // The locale of the system region: LC_ALL, else LC_TIME, else LANG, else Qt's system
    // locale; "C" and "POSIX" are the C locale (weeks as in the United States).
    static QLocale systemRegion();

    QString timeZoneId() const;
    QLocale region() const;

    CivilComponents components(Date date) const;
    // The instant of a wall-clock time; out-of-range fields carry over (month 13 is January
    // of the next year, day 0 the last day of the month before).
    std::optional<Date> date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;
    // The start of the day written as `year`-`month`-`day`, or none when no such day exists
    // (31 February, month 13): fields never carry over.
    std::optional<Date> exactDay(int year, int month, int day) const;

    // The first instant of the day of `date` (midnight, or the first existing time after it).
    Date startOfDay(Date date) const;
    // The first instant of the day after the day of `date`: where the day of `date` ends. That
    // is not always 24 hours, nor the same clock time a day later, after its start: a day whose
    // midnight the clocks skip starts at 01:00, and the day after it at midnight again.
    std::optional<Date> startOfNextDay(Date date) const;
    // The same wall-clock time `days` days later (or earlier), across clock changes.
    std::optional<Date> addingDays(Date date, int days) const;
    // The same wall-clock time `months` months later (or earlier); a day that the target
    // month lacks becomes its last day (31 January + 1 month is 28 or 29 February).
    std::optional<Date> addingMonths(Date date, int months) const;
    // The given wall-clock time on the day of `day`; none for a time outside 00:00:00..23:59:59.
    std::optional<Date> settingTime(Date day, int hour, int minute, int second = 0) const;
    // The number of midnights from the day of `from` to the day of `to` (negative backwards).
    int daysBetween(Date from, Date to) const;
    bool isSameDay(Date a, Date b) const;

    Weekday firstWeekday() const;
    // The days a week must have in a year to be that year's week 1 (4 in ISO 8601 regions).
    int minimumDaysInFirstWeek() const;
    // The first instant of the week (by the region's first weekday) that holds `date`.
    Date startOfWeek(Date date) const;
    int weekOfYear(Date date) const;
    // The year that the week of `date` belongs to (31 December may be in week 1 of the next).
    int yearForWeekOfYear(Date date) const;
    // The region's weekend days, in week order from Sunday.
    QList<Weekday> weekendDays() const;
    bool isWeekend(Date date) const;

    // A copy of the underlying ICU calendar, for the other ICU wrappers of core/.
    std::unique_ptr<icu::Calendar> icuCalendar() const;

private:
    struct Shared;
    CivilCalendar(std::unique_ptr<icu::Calendar> calendar, const QLocale &region);

    std::shared_ptr<Shared> m_shared;
};

} // namespace talvor
