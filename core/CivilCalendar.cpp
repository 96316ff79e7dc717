/*
 * Answers calendar questions by loading an instant or a set of day fields into an ICU calendar and
 * reading back the other side. Most operations split an instant into civil fields, change the day
 * fields, possibly out of range, and let ICU's lenient arithmetic carry them into a new instant.
 * The ICU calendar is working storage that even const methods overwrite, so public methods hold
 * the shared mutex while they use it. The helpers in the unnamed namespace expect that lock to be
 * held already. The mutex is not recursive, so a public method may call another one only while it
 * does not hold the lock.
 */
#include "core/CivilCalendar.h"

#include "core/IcuBridge.h"

#include <unicode/gregocal.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace talvor {

// Common to all copies of a CivilCalendar. The mutex guards the calendar; the region is set during
// construction and only read afterwards, so it needs no lock.
struct CivilCalendar::Shared {
    std::unique_ptr<icu::Calendar> calendar;
    QLocale region;
    std::mutex mutex;
};

namespace {

constexpr double millisecondsPerSecond = 1000.0;

std::unique_ptr<icu::Calendar> makeCalendar(std::unique_ptr<icu::TimeZone> zone, const QLocale &region)
{
    // Making a calendar reads its region's week from ICU's data; the calendar of each region
    // is made once, and copies of it take the zone.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<icu::Calendar>> made;
    const icu::Locale locale = icu_bridge::toIcuLocale(region);
    // Held until the return, since cloning reads the cached calendar that other threads may be
    // asking for too.
    std::lock_guard lock(mutex);
    // An unknown locale inserts an empty pointer, which the block below fills through this
    // reference.
    std::unique_ptr<icu::Calendar> &first = made[locale.getName()];
    if (!first) {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), locale, status);
        // Proleptic Gregorian, like QDate and ISO 8601: no Julian calendar before October 1582.
        calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
        // Leniency is what lets day 0 or month 13 carry over; the date arithmetic below depends on
        // it.
        calendar->setLenient(true);
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        first = std::move(calendar);
    }
    std::unique_ptr<icu::Calendar> calendar(first->clone());
    // ICU takes ownership of the zone, hence the release().
    calendar->adoptTimeZone(zone.release());
    return calendar;
}

// The part of `date` below whole seconds, in milliseconds, that wall-clock arithmetic keeps.
double subsecondMilliseconds(Date date)
{
    // Rounding down, not toward zero, keeps the part positive before 1970: -250 ms lies in the
    // second that starts at -1000 and gives 750.
    const double milliseconds = icu_bridge::toUDate(date);
    return milliseconds - std::floor(milliseconds / millisecondsPerSecond) * millisecondsPerSecond;
}

// ICU's calendars cover Julian days ±0x7F000000 and silently pin instants beyond them.
bool isWithinCalendarRange(UDate instant)
{
    constexpr double millisecondsPerDay = 86400000.0;
    constexpr double unixEpochJulianDay = 2440588.0;
    constexpr double lastJulianDay = double(0x7F000000);
    // NaN fails both comparisons, so instants that are not finite are refused here as well.
    return instant >= (-lastJulianDay - unixEpochJulianDay) * millisecondsPerDay
        && instant <= (lastJulianDay - unixEpochJulianDay) * millisecondsPerDay;
}

bool readInstant(icu::Calendar &calendar, Date date)
{
    const UDate instant = icu_bridge::toUDate(date);
    if (!isWithinCalendarRange(instant))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(instant, status);
    return U_SUCCESS(status);
}

// Reads a field of whatever instant the calendar holds now, so a successful readInstant() must
// come just before.
int field(const icu::Calendar &calendar, UCalendarDateFields name)
{
    UErrorCode status = U_ZERO_ERROR;
    return calendar.get(name, status);
}

std::optional<CivilComponents> readComponents(icu::Calendar &calendar, Date date)
{
    if (!readInstant(calendar, date))
        return std::nullopt;
    // ICU numbers months from 0. The extended year runs on through zero into negative years, which
    // an era with its own year would not.
    return CivilComponents{field(calendar, UCAL_EXTENDED_YEAR), field(calendar, UCAL_MONTH) + 1, field(calendar, UCAL_DATE),
                           field(calendar, UCAL_HOUR_OF_DAY), field(calendar, UCAL_MINUTE), field(calendar, UCAL_SECOND),
                           Weekday(field(calendar, UCAL_DAY_OF_WEEK))};
}

// A day given by fields that may lie outside their ranges (month 13, day 0, day 400).
struct LenientDay {
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;

    // Whether ICU's 32-bit day arithmetic takes the fields without overflowing.
    bool isComputable() const
    {
        constexpr qint64 years = 1'000'000;
        // The largest day count let through, 400 million, fits 32 bits, so the narrowing casts in
        // setDay() lose nothing.
        return std::abs(year) <= years && std::abs(month) <= 12 * years && std::abs(day) <= 400 * years;
    }
};

LenientDay dayOf(const CivilComponents &civil)
{
    return {civil.year, civil.month, civil.day};
}

void setDay(icu::Calendar &calendar, const LenientDay &day)
{
    // Drops the fields left by the last use. Otherwise an old time of day or weekday could take
    // part in working out the new instant.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, int32_t(day.year));
    calendar.set(UCAL_MONTH, int32_t(day.month - 1));
    calendar.set(UCAL_DATE, int32_t(day.day));
}

int daysInMonth(icu::Calendar &calendar, LenientDay month)
{
    // Day 31 in a month of 30 days would carry over and give the length of the next month.
    month.day = 1;
    setDay(calendar, month);
    UErrorCode status = U_ZERO_ERROR;
    return calendar.getActualMaximum(UCAL_DATE, status);
}

// The instant of a wall-clock time under the calendar's rules for skipped and repeated times.
std::optional<Date> resolve(icu::Calendar &calendar, const LenientDay &day, int hour, int minute, int second)
{
    if (!day.isComputable())
        return std::nullopt;
    // Must come before the time fields, because it clears the calendar.
    setDay(calendar, day);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate instant = calendar.getTime(status);
    if (U_FAILURE(status) || !isWithinCalendarRange(instant))
        return std::nullopt;
    return icu_bridge::fromUDate(instant);
}

// The same wall-clock time (to the fraction of a second) on the day that `moveDay` makes of
// the day of `date`.
template <typename MoveDay>
std::optional<Date> keepingClockTime(icu::Calendar &calendar, Date date, MoveDay moveDay)
{
    const std::optional<CivilComponents> civil = readComponents(calendar, date);
    if (!civil)
        return std::nullopt;
    LenientDay day = dayOf(*civil);
    moveDay(day);
    const std::optional<Date> moved = resolve(calendar, day, civil->hour, civil->minute, civil->second);
    if (!moved)
        return std::nullopt;
    // The resolved time has whole seconds only, so the fraction of the original is put back.
    return moved->addingSeconds(subsecondMilliseconds(date) / millisecondsPerSecond);
}

} // namespace

CivilCalendar::CivilCalendar() : CivilCalendar(systemRegion()) {}

CivilCalendar::CivilCalendar(const QLocale &region)
    : CivilCalendar(makeCalendar(icu_bridge::timeZone(QString()), region), region)
{
}

CivilCalendar::CivilCalendar(std::unique_ptr<icu::Calendar> calendar, const QLocale &region)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->calendar = std::move(calendar);
    m_shared->region = region;
}

std::optional<CivilCalendar> CivilCalendar::inTimeZone(const QString &ianaId, const QLocale &region)
{
    std::unique_ptr<icu::TimeZone> zone = icu_bridge::timeZone(ianaId);
    // An empty id is what the constructor passes to ask for the system's zone, so it does not
    // count as a named zone here.
    if (ianaId.isEmpty() || !zone)
        return std::nullopt;
    return CivilCalendar(makeCalendar(std::move(zone), region), region);
}

QLocale CivilCalendar::systemRegion()
{
    // The first variable that is not empty decides alone: LC_ALL=C wins over any LANG.
    for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        if (value == u"C" || value.startsWith(u"C.") || value == u"POSIX")
            return QLocale::c();
        return QLocale(value);
    }
    return QLocale::system();
}

QString CivilCalendar::timeZoneId() const
{
    std::lock_guard lock(m_shared->mutex);
    icu::UnicodeString id;
    return icu_bridge::fromIcu(m_shared->calendar->getTimeZone().getID(id));
}

QLocale CivilCalendar::region() const
{
    return m_shared->region;
}

CivilComponents CivilCalendar::components(Date date) const
{
    std::lock_guard lock(m_shared->mutex);
    return readComponents(*m_shared->calendar, date).value_or(CivilComponents{});
}

std::optional<Date> CivilCalendar::date(int year, int month, int day, int hour, int minute, int second) const
{
    std::lock_guard lock(m_shared->mutex);
    return resolve(*m_shared->calendar, LenientDay{year, month, day}, hour, minute, second);
}

std::optional<Date> CivilCalendar::exactDay(int year, int month, int day) const
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    // date() and components() each take the lock themselves, so it must not be held here.
    const std::optional<Date> start = date(year, month, day);
    if (!start)
        return std::nullopt;
    const CivilComponents civil = components(*start);
    // The range test lets 31 February through, and date() carries it into March; reading the
    // fields back shows the difference.
    if (civil.year != year || civil.month != month || civil.day != day)
        return std::nullopt;
    return start;
}

Date CivilCalendar::startOfDay(Date date) const
{
    std::lock_guard lock(m_shared->mutex);
    icu::Calendar &calendar = *m_shared->calendar;
    const std::optional<CivilComponents> civil = readComponents(calendar, date);
    if (!civil)
        return date;
    return resolve(calendar, dayOf(*civil), 0, 0, 0).value_or(date);
}

std::optional<Date> CivilCalendar::startOfNextDay(Date date) const
{
    std::lock_guard lock(m_shared->mutex);
    icu::Calendar &calendar = *m_shared->calendar;
    const std::optional<CivilComponents> civil = readComponents(calendar, date);
    if (!civil)
        return std::nullopt;
    LenientDay next = dayOf(*civil);
    // 31 December becomes day 32, which carries over to 1 January.
    next.day += 1;
    return resolve(calendar, next, 0, 0, 0);
}

std::optional<Date> CivilCalendar::addingDays(Date date, int days) const
{
    // Not only a shortcut: resolving again would turn the second occurrence of a repeated time
    // into the first.
    if (days == 0)
        return date;
    std::lock_guard lock(m_shared->mutex);
    return keepingClockTime(*m_shared->calendar, date, [days](LenientDay &day) { day.day += days; });
}

std::optional<Date> CivilCalendar::addingMonths(Date date, int months) const
{
    if (months == 0)
        return date;
    std::lock_guard lock(m_shared->mutex);
    icu::Calendar &calendar = *m_shared->calendar;
    return keepingClockTime(calendar, date, [&calendar, months](LenientDay &day) {
        // Months counted from year 0: November 2023 plus 3 is 24276 + 10 + 3 = 24289, which splits
        // into year 2024 and month 2.
        const qint64 monthIndex = day.year * 12 + (day.month - 1) + months;
        // Division truncates toward zero, so negative indexes are shifted to round down: -1 gives
        // year -1, month 12.
        day.year = monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12;
        day.month = monthIndex - day.year * 12 + 1;
        // Fields out of bounds must not reach the 32-bit setters; resolve() then turns them into
        // none. daysInMonth() overwrites the calendar, which is harmless because the civil fields
        // were read before.
        if (day.isComputable())
            day.day = std::min<qint64>(day.day, daysInMonth(calendar, day));
    });
}

std::optional<Date> CivilCalendar::settingTime(Date day, int hour, int minute, int second) const
{
    // The lenient calendar would otherwise carry 24:00 into the next day.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::lock_guard lock(m_shared->mutex);
    icu::Calendar &calendar = *m_shared->calendar;
    const std::optional<CivilComponents> civil = readComponents(calendar, day);
    if (!civil)
        return std::nullopt;
    // A time set inside a gap becomes the first time that exists after it (02:30 -> 03:00).
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    const std::optional<Date> result = resolve(calendar, dayOf(*civil), hour, minute, second);
    // Restored before the lock is released, since every copy shares this calendar. No return may
    // come between the two settings.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    return result;
}

int CivilCalendar::daysBetween(Date from, Date to) const
{
    std::lock_guard lock(m_shared->mutex);
    icu::Calendar &calendar = *m_shared->calendar;
    if (!readInstant(calendar, from))
        return 0;
    // The Julian day follows the local date, so 23:59 to 00:01 counts as 1. It is saved before the
    // second instant replaces the first.
    const int fromDay = field(calendar, UCAL_JULIAN_DAY);
    if (!readInstant(calendar, to))
        return 0;
    return field(calendar, UCAL_JULIAN_DAY) - fromDay;
}

bool CivilCalendar::isSameDay(Date a, Date b) const
{
    return daysBetween(a, b) == 0;
}

Weekday CivilCalendar::firstWeekday() const
{
    std::lock_guard lock(m_shared->mutex);
    UErrorCode status = U_ZERO_ERROR;
    return Weekday(m_shared->calendar->getFirstDayOfWeek(status));
}

int CivilCalendar::minimumDaysInFirstWeek() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->calendar->getMinimalDaysInFirstWeek();
}

Date CivilCalendar::startOfWeek(Date date) const
{
    // Takes the lock itself, so it has to run before the lock below.
    const Weekday first = firstWeekday();
    std::lock_guard lock(m_shared->mutex);
    icu::Calendar &calendar = *m_shared->calendar;
    const std::optional<CivilComponents> civil = readComponents(calendar, date);
    if (!civil)
        return date;
    LenientDay weekStart = dayOf(*civil);
    // Days back to the week's start. With Monday (2) first, a Sunday (1) gives (1 - 2 + 7) % 7 =
    // 6; a day below 1 carries into the month before.
    weekStart.day -= (int(civil->weekday) - int(first) + 7) % 7;
    return resolve(calendar, weekStart, 0, 0, 0).value_or(date);
}

int CivilCalendar::weekOfYear(Date date) const
{
    std::lock_guard lock(m_shared->mutex);
    return readInstant(*m_shared->calendar, date) ? field(*m_shared->calendar, UCAL_WEEK_OF_YEAR) : 0;
}

// Goes with weekOfYear(): pairing that number with the civil year would mislabel weeks around New
// Year.
int CivilCalendar::yearForWeekOfYear(Date date) const
{
    std::lock_guard lock(m_shared->mutex);
    return readInstant(*m_shared->calendar, date) ? field(*m_shared->calendar, UCAL_YEAR_WOY) : 0;
}

QList<Weekday> CivilCalendar::weekendDays() const
{
    std::lock_guard lock(m_shared->mutex);
    QList<Weekday> days;
    for (int day = UCAL_SUNDAY; day <= UCAL_SATURDAY; ++day) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU also has types for days on which the weekend begins or ends partway; they count as
        // weekend here.
        if (m_shared->calendar->getDayOfWeekType(UCalendarDaysOfWeek(day), status) != UCAL_WEEKDAY && U_SUCCESS(status))
            days.append(Weekday(day));
    }
    return days;
}

bool CivilCalendar::isWeekend(Date date) const
{
    // Fetched before locking, for the same reason as in startOfWeek().
    const QList<Weekday> weekend = weekendDays();
    std::lock_guard lock(m_shared->mutex);
    const std::optional<CivilComponents> civil = readComponents(*m_shared->calendar, date);
    return civil && weekend.contains(civil->weekday);
}

std::unique_ptr<icu::Calendar> CivilCalendar::icuCalendar() const
{
    std::lock_guard lock(m_shared->mutex);
    // A separate object, so the caller may change it without this lock.
    return std::unique_ptr<icu::Calendar>(m_shared->calendar->clone());
}

} // namespace talvor
