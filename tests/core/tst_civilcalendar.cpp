/*
 * Checks calendar arithmetic on instants as seen by a clock in a given time zone and by a region's
 * week rules. Inputs are ISO texts that instantAt turns into Date values; results go through iso()
 * to UTC text, so two instants compare equal whatever offset they were written with. Most rows sit
 * on the edges where days are not 24 hours long: Berlin's clock changes of 29 March and 25 October
 * 2026, and zones that change at midnight. The calendars made without a named zone take the one of
 * the process, so those rows hold only under the environment given below.
 */
#include "core/CivilCalendar.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestMain.h"

#include <limits>

// Runs with TZ=Europe/Berlin and LC_TIME=de_DE.UTF-8 (see CMakeLists.txt).

using namespace talvor;

// Qt Test carries table columns in QVariant, which needs these types registered. The macro
// specialises a Qt template and so has to stay outside the namespaces here.
Q_DECLARE_METATYPE(talvor::Weekday)
Q_DECLARE_METATYPE(QList<talvor::Weekday>)

namespace {
using talvor::test::instantAt;

// Turns a result into UTC text with milliseconds, so a failed comparison prints readable times;
// 09:05+02:00 becomes 07:05. The two 02:30s of an autumn night stay distinct, as 00:30 and 01:30.
// An empty optional becomes "none" and so differs from any real instant.
QString iso(std::optional<Date> date)
{
    return date ? date->toDateTime().toOffsetFromUtc(0).toString(Qt::ISODateWithMs) : u"none"_qs;
}

// Only the region is set here; the Berlin zone comes from the TZ variable of the process.
CivilCalendar berlin(const char *region = "de_DE")
{
    return CivilCalendar(QLocale(QString::fromLatin1(region)));
}
} // namespace

// A macro and not a function, because QCOMPARE returns from the function it stands in: this way a
// failure ends the test slot itself and reports the line of the caller.
#define COMPARE_INSTANT(actual, expected) QCOMPARE(iso(actual), iso(expected))

class CivilCalendarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void usesTheSystemZoneAndRegion()
    {
        // Built without arguments, the calendar takes both zone and region from the system, here
        // from TZ and LC_TIME.
        const CivilCalendar calendar;
        QCOMPARE(calendar.timeZoneId(), u"Europe/Berlin"_qs);
        QCOMPARE(CivilCalendar::systemRegion().territory(), QLocale::Germany);
        QCOMPARE(calendar.region().territory(), QLocale::Germany);
        QCOMPARE(calendar.firstWeekday(), Weekday::Monday);
    }

    void readsComponents_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<CivilComponents>("expected");
        QTest::newRow("winter") << u"2026-12-16T14:04:05Z"_qs << CivilComponents{2026, 12, 16, 15, 4, 5, Weekday::Wednesday};
        QTest::newRow("summer") << u"2026-07-01T22:30:00Z"_qs << CivilComponents{2026, 7, 2, 0, 30, 0, Weekday::Thursday};
        // This row and the next are an hour apart yet expect the same components. The components
        // do not tell which 02:30 was meant, so the instant cannot be recovered from them.
        QTest::newRow("first 02:30 of repeated hour") << u"2026-10-25T00:30:00Z"_qs << CivilComponents{2026, 10, 25, 2, 30, 0, Weekday::Sunday};
        QTest::newRow("second 02:30 of repeated hour") << u"2026-10-25T01:30:00Z"_qs << CivilComponents{2026, 10, 25, 2, 30, 0, Weekday::Sunday};
        // Before standard time Berlin's clock ran 53 minutes 28 seconds ahead of UTC, so 12:00:00
        // reads 12:53:28. The date follows Gregorian rules although it lies before 1582.
        QTest::newRow("proleptic Gregorian, local mean time") << u"1500-03-01T12:00:00Z"_qs << CivilComponents{1500, 3, 1, 12, 53, 28, Weekday::Thursday};
        QTest::newRow("reference date") << u"2001-01-01T00:00:00Z"_qs << CivilComponents{2001, 1, 1, 1, 0, 0, Weekday::Monday};
    }

    void readsComponents()
    {
        QFETCH(QString, instant);
        QFETCH(CivilComponents, expected);
        const CivilComponents actual = berlin().components(instantAt(instant));
        // Fields are compared one at a time so that a failure names the one that differs.
        QCOMPARE(actual.year, expected.year);
        QCOMPARE(actual.month, expected.month);
        QCOMPARE(actual.day, expected.day);
        QCOMPARE(actual.hour, expected.hour);
        QCOMPARE(actual.minute, expected.minute);
        QCOMPARE(actual.second, expected.second);
        QCOMPARE(actual.weekday, expected.weekday);
    }

    // Wall-clock times: skipped ones move forward by the gap, repeated ones take the first.
    void setsWallClockTimes_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ordinary") << u"2026-06-15T12:00:00+02:00"_qs << 9 << 5 << u"2026-06-15T09:05:00+02:00"_qs;
        // In the gap from 02:00 to 03:00, settingTime gives the first instant after it: both 02:30
        // and 02:00 become 03:00. This differs from addingDays and date, which carry 02:30 over to
        // 03:30.
        QTest::newRow("gap 02:30") << u"2026-03-29T12:00:00+02:00"_qs << 2 << 30 << u"2026-03-29T03:00:00+02:00"_qs;
        QTest::newRow("gap 02:00") << u"2026-03-29T00:10:00+01:00"_qs << 2 << 0 << u"2026-03-29T03:00:00+02:00"_qs;
        QTest::newRow("before gap") << u"2026-03-29T12:00:00+02:00"_qs << 1 << 59 << u"2026-03-29T01:59:00+01:00"_qs;
        QTest::newRow("after gap") << u"2026-03-29T12:00:00+02:00"_qs << 3 << 0 << u"2026-03-29T03:00:00+02:00"_qs;
        // The instant passed in only selects the local day. Its winter offset does not make the
        // result the second 02:30; the first, at +02:00, is still taken.
        QTest::newRow("repeated 02:30 first") << u"2026-10-25T20:00:00+01:00"_qs << 2 << 30 << u"2026-10-25T02:30:00+02:00"_qs;
        // From 01:00 to 03:00 three hours pass on this night, so adding the clock difference to
        // the instant would stop an hour early.
        QTest::newRow("after repeated hour") << u"2026-10-25T01:00:00+02:00"_qs << 3 << 0 << u"2026-10-25T03:00:00+01:00"_qs;
        QTest::newRow("last second") << u"2026-06-15T12:00:00+02:00"_qs << 23 << 59 << u"2026-06-15T23:59:00+02:00"_qs;
    }

    void setsWallClockTimes()
    {
        QFETCH(QString, day);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, expected);
        COMPARE_INSTANT(berlin().settingTime(instantAt(day), hour, minute), instantAt(expected));
    }

    // Fields outside the clock's range give no result instead of rolling over; 24:00 is not read
    // as the next midnight. The date method treats months and days differently and does carry them
    // over.
    void refusesTimesOutsideTheDay()
    {
        const CivilCalendar calendar = berlin();
        const Date day = instantAt(u"2026-06-15T12:00:00+02:00"_qs);
        QVERIFY(!calendar.settingTime(day, 24, 0));
        QVERIFY(!calendar.settingTime(day, 12, 60));
        QVERIFY(!calendar.settingTime(day, -1, 0));
        QVERIFY(!calendar.settingTime(day, 12, 0, 60));
    }

    void findsStartOfDay_data()
    {
        // An empty zone in this table and in the one for the next day stands for Berlin.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ordinary") << QString() << u"2026-06-15T17:45:12.5+02:00"_qs << u"2026-06-15T00:00:00+02:00"_qs;
        QTest::newRow("just before midnight") << QString() << u"2026-06-15T23:59:59.999+02:00"_qs << u"2026-06-15T00:00:00+02:00"_qs;
        QTest::newRow("midnight") << QString() << u"2026-06-15T00:00:00+02:00"_qs << u"2026-06-15T00:00:00+02:00"_qs;
        // Midnight has the offset in force before the change. Only 14 hours lie between it and
        // 15:00, so taking 15 hours off the instant would land at 23:00 on the 28th.
        QTest::newRow("spring day") << QString() << u"2026-03-29T15:00:00+02:00"_qs << u"2026-03-29T00:00:00+01:00"_qs;
        QTest::newRow("autumn day") << QString() << u"2026-10-25T15:00:00+01:00"_qs << u"2026-10-25T00:00:00+02:00"_qs;
        // 02:00 UTC is still 22:00 on the 14th in New York, so the local date decides and not the
        // date in the text.
        QTest::newRow("other zone") << u"America/New_York"_qs << u"2026-06-15T02:00:00Z"_qs << u"2026-06-14T00:00:00-04:00"_qs;
        // Santiago skips from 00:00 to 01:00: the day begins at 01:00.
        QTest::newRow("midnight skipped") << u"America/Santiago"_qs << u"2026-09-06T12:00:00-03:00"_qs << u"2026-09-06T01:00:00-03:00"_qs;
    }

    void findsStartOfDay()
    {
        QFETCH(QString, zone);
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        // A zone named in a row must be known to inTimeZone, as its optional is dereferenced at
        // once. The US region has no bearing on where a day starts.
        const CivilCalendar calendar = zone.isEmpty() ? berlin() : *CivilCalendar::inTimeZone(zone, QLocale(u"en_US"_qs));
        COMPARE_INSTANT(calendar.startOfDay(instantAt(instant)), instantAt(expected));
    }

    void findsStartOfNextDay_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ordinary") << QString() << u"2026-06-15T17:45:12.5+02:00"_qs << u"2026-06-16T00:00:00+02:00"_qs;
        QTest::newRow("from midnight") << QString() << u"2026-06-15T00:00:00+02:00"_qs << u"2026-06-16T00:00:00+02:00"_qs;
        // A fixed step of 24 hours would give 01:00 on the 30th here, and 23:00 on the same day in
        // the autumn row below.
        QTest::newRow("spring day (23 h)") << QString() << u"2026-03-29T00:00:00+01:00"_qs << u"2026-03-30T00:00:00+02:00"_qs;
        QTest::newRow("autumn day (25 h)") << QString() << u"2026-10-25T00:00:00+02:00"_qs << u"2026-10-26T00:00:00+01:00"_qs;
        QTest::newRow("across a year") << QString() << u"2026-12-31T23:59:59+01:00"_qs << u"2027-01-01T00:00:00+01:00"_qs;
        // Zones whose clocks skip midnight: the day of the change begins at 01:00 and ends at
        // the next midnight, 23 hours later; the day before it ends at that 01:00.
        QTest::newRow("Santiago, the day before") << u"America/Santiago"_qs << u"2025-09-06T12:00:00-04:00"_qs << u"2025-09-07T01:00:00-03:00"_qs;
        // The day starts at 01:00, but that clock time must not carry over to the next one, which
        // starts at 00:00. The start has to be worked out afresh for each day.
        QTest::newRow("Santiago, from its start") << u"America/Santiago"_qs << u"2025-09-07T01:00:00-03:00"_qs << u"2025-09-08T00:00:00-03:00"_qs;
        QTest::newRow("Havana") << u"America/Havana"_qs << u"2025-03-09T01:00:00-04:00"_qs << u"2025-03-10T00:00:00-04:00"_qs;
        QTest::newRow("Asunción, the day before") << u"America/Asuncion"_qs << u"2024-10-05T00:00:00-04:00"_qs << u"2024-10-06T01:00:00-03:00"_qs;
        QTest::newRow("Beirut") << u"Asia/Beirut"_qs << u"2025-03-30T01:00:00+03:00"_qs << u"2025-03-31T00:00:00+03:00"_qs;
        // Clocks going back from midnight to 23:00: the day before is 25 hours long.
        QTest::newRow("Santiago in autumn") << u"America/Santiago"_qs << u"2025-04-05T00:00:00-03:00"_qs << u"2025-04-06T00:00:00-04:00"_qs;
    }

    void findsStartOfNextDay()
    {
        QFETCH(QString, zone);
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        const CivilCalendar calendar = zone.isEmpty() ? berlin() : *CivilCalendar::inTimeZone(zone, QLocale(u"en_US"_qs));
        COMPARE_INSTANT(calendar.startOfNextDay(instantAt(instant)), instantAt(expected));
        // It is the start of the day it lands in, and after the instant.
        COMPARE_INSTANT(calendar.startOfDay(calendar.startOfNextDay(instantAt(instant)).value()), instantAt(expected));
    }

    void addsDaysKeepingClockTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");

        // The clock reading is kept, not the elapsed time: 10:00 stays 10:00 although only 23
        // hours pass.
        QTest::newRow("into summer time (23 h)") << u"2026-03-28T10:00:00+01:00"_qs << 1 << u"2026-03-29T10:00:00+02:00"_qs;
        QTest::newRow("back into winter time") << u"2026-03-29T10:00:00+02:00"_qs << -1 << u"2026-03-28T10:00:00+01:00"_qs;
        QTest::newRow("into winter time (25 h)") << u"2026-10-24T10:00:00+02:00"_qs << 1 << u"2026-10-25T10:00:00+01:00"_qs;
        // 02:30 does not exist on the target day and is moved on by the length of the gap, one
        // hour, to 03:30.
        QTest::newRow("onto skipped time") << u"2026-03-28T02:30:00+01:00"_qs << 1 << u"2026-03-29T03:30:00+02:00"_qs;
        QTest::newRow("onto repeated time") << u"2026-10-24T02:30:00+02:00"_qs << 1 << u"2026-10-25T02:30:00+02:00"_qs;
        QTest::newRow("across months and years") << u"2026-12-30T08:00:00+01:00"_qs << 3 << u"2027-01-02T08:00:00+01:00"_qs;
        QTest::newRow("keeps milliseconds") << u"2026-06-15T10:00:00.250+02:00"_qs << 7 << u"2026-06-22T10:00:00.250+02:00"_qs;
        // The start is the second 02:30. Rebuilding it from its clock time would give the first
        // one, an hour earlier, so adding zero days must leave the instant alone.
        QTest::newRow("zero keeps the instant") << u"2026-10-25T02:30:00+01:00"_qs << 0 << u"2026-10-25T02:30:00+01:00"_qs;
    }

    void addsDaysKeepingClockTime()
    {
        QFETCH(QString, instant);
        QFETCH(int, days);
        QFETCH(QString, expected);
        COMPARE_INSTANT(berlin().addingDays(instantAt(instant), days), instantAt(expected));
    }

    void addsMonthsClampingToMonthEnd_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("expected");

        // A day the target month lacks becomes that month's last day instead of spilling into
        // March. The 31 is then lost: one month on and one back need not return to the start.
        QTest::newRow("31 January to February") << u"2026-01-31T09:00:00+01:00"_qs << 1 << u"2026-02-28T09:00:00+01:00"_qs;
        QTest::newRow("leap year") << u"2028-01-31T09:00:00+01:00"_qs << 1 << u"2028-02-29T09:00:00+01:00"_qs;
        QTest::newRow("backwards") << u"2026-03-31T09:00:00+02:00"_qs << -1 << u"2026-02-28T09:00:00+01:00"_qs;
        QTest::newRow("31 August to September") << u"2026-08-31T09:00:00+02:00"_qs << 1 << u"2026-09-30T09:00:00+02:00"_qs;
        QTest::newRow("into next year") << u"2026-12-15T09:00:00+01:00"_qs << 1 << u"2027-01-15T09:00:00+01:00"_qs;
        // Thirteen months back from January 2026 crosses two year boundaries: twelve lead to
        // January 2025 and one more to December 2024.
        QTest::newRow("back over a year") << u"2026-01-15T09:00:00+01:00"_qs << -13 << u"2024-12-15T09:00:00+01:00"_qs;
        QTest::newRow("29 February to next year") << u"2028-02-29T09:00:00+01:00"_qs << 12 << u"2029-02-28T09:00:00+01:00"_qs;
        // As with days, the clock time is kept: 10:00 at +01:00 becomes 10:00 at +02:00.
        QTest::newRow("clock time across clock change") << u"2026-03-15T10:00:00+01:00"_qs << 1 << u"2026-04-15T10:00:00+02:00"_qs;
    }

    void addsMonthsClampingToMonthEnd()
    {
        QFETCH(QString, instant);
        QFETCH(int, months);
        QFETCH(QString, expected);
        COMPARE_INSTANT(berlin().addingMonths(instantAt(instant), months), instantAt(expected));
    }

    void buildsDatesFromComponents()
    {
        const CivilCalendar calendar = berlin();
        COMPARE_INSTANT(calendar.date(2026, 12, 16, 15, 4, 5), instantAt(u"2026-12-16T15:04:05+01:00"_qs));
        // Month 13 is January of the next year, and day 0 in the line below is the last day of the
        // month before. Hour and minute left out mean midnight.
        COMPARE_INSTANT(calendar.date(2026, 13, 1), instantAt(u"2027-01-01T00:00:00+01:00"_qs));
        COMPARE_INSTANT(calendar.date(2026, 3, 0), instantAt(u"2026-02-28T00:00:00+01:00"_qs));
        // A skipped time moves on by the gap and a repeated one takes its first occurrence, as in
        // addingDays.
        COMPARE_INSTANT(calendar.date(2026, 3, 29, 2, 30), instantAt(u"2026-03-29T03:30:00+02:00"_qs));
        COMPARE_INSTANT(calendar.date(2026, 10, 25, 2, 30), instantAt(u"2026-10-25T02:30:00+02:00"_qs));
    }

    // Unlike date, exactDay does not carry over: a day or month that is not in the calendar gives
    // nothing, so 31 April does not turn into 1 May.
    void buildsOnlyDaysThatExist()
    {
        const CivilCalendar calendar = berlin();
        COMPARE_INSTANT(calendar.exactDay(2024, 2, 29), instantAt(u"2024-02-29T00:00:00+01:00"_qs));
        QVERIFY(!calendar.exactDay(2025, 2, 29));
        QVERIFY(!calendar.exactDay(2025, 2, 31));
        QVERIFY(!calendar.exactDay(2025, 4, 31));
        QVERIFY(!calendar.exactDay(2025, 13, 1));
        QVERIFY(!calendar.exactDay(2025, 0, 10));
        QVERIFY(!calendar.exactDay(2025, 3, 0));
    }

    void countsDays()
    {
        const CivilCalendar calendar = berlin();
        // The count is of local dates passed, not of 24-hour spans. Only 24.5 hours lie between
        // these two instants, yet the date goes from the 28th to the 30th. Swapping the arguments
        // changes the sign.
        QCOMPARE(calendar.daysBetween(instantAt(u"2026-03-28T23:00:00+01:00"_qs), instantAt(u"2026-03-30T00:30:00+02:00"_qs)), 2);
        QCOMPARE(calendar.daysBetween(instantAt(u"2026-03-30T00:30:00+02:00"_qs), instantAt(u"2026-03-28T23:00:00+01:00"_qs)), -2);
        // Two minutes across midnight count as one day.
        QCOMPARE(calendar.daysBetween(instantAt(u"2026-12-31T23:59:00+01:00"_qs), instantAt(u"2027-01-01T00:01:00+01:00"_qs)), 1);
        // These two lie almost 25 hours apart and are still on one day, so a limit of 24 hours
        // would not do.
        QVERIFY(calendar.isSameDay(instantAt(u"2026-10-25T00:00:00+02:00"_qs), instantAt(u"2026-10-25T23:59:59+01:00"_qs)));
        QVERIFY(!calendar.isSameDay(instantAt(u"2026-10-25T23:59:59+01:00"_qs), instantAt(u"2026-10-26T00:00:00+01:00"_qs)));
    }

    void followsRegionWeekRules_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<Weekday>("firstWeekday");
        QTest::addColumn<int>("minimumDays");
        QTest::addColumn<QList<Weekday>>("weekend");

        // Lists compare in order, so weekendDays has to give Sunday before Saturday, and Friday
        // before Saturday for Israel.
        const QList<Weekday> saturdaySunday{Weekday::Sunday, Weekday::Saturday};
        QTest::newRow("Germany") << u"de_DE"_qs << Weekday::Monday << 4 << saturdaySunday;
        QTest::newRow("United States") << u"en_US"_qs << Weekday::Sunday << 1 << saturdaySunday;
        // The territory decides and the language does not: English in Germany gets the German
        // week.
        QTest::newRow("English in Germany") << u"en_DE"_qs << Weekday::Monday << 4 << saturdaySunday;
        QTest::newRow("Russia") << u"ru_RU"_qs << Weekday::Monday << 4 << saturdaySunday;
        QTest::newRow("Japan") << u"ja_JP"_qs << Weekday::Sunday << 1 << saturdaySunday;
        QTest::newRow("Israel") << u"he_IL"_qs << Weekday::Sunday << 1 << QList<Weekday>{Weekday::Friday, Weekday::Saturday};
        QTest::newRow("India") << u"hi_IN"_qs << Weekday::Sunday << 1 << QList<Weekday>{Weekday::Sunday};
        QTest::newRow("C locale") << u"C"_qs << Weekday::Sunday << 1 << saturdaySunday;
    }

    void followsRegionWeekRules()
    {
        QFETCH(QString, region);
        QFETCH(Weekday, firstWeekday);
        QFETCH(int, minimumDays);
        QFETCH(QList<Weekday>, weekend);
        // With parentheses in place of the braces this line would declare a function taking a
        // parameter named region, not an object.
        const CivilCalendar calendar{QLocale(region)};
        QCOMPARE(calendar.firstWeekday(), firstWeekday);
        QCOMPARE(calendar.minimumDaysInFirstWeek(), minimumDays);
        QCOMPARE(calendar.weekendDays(), weekend);
        // 19, 18 and 20 December 2026 are a Saturday, a Friday and a Sunday; the 16th, a
        // Wednesday, is a working day in all rows.
        QCOMPARE(calendar.isWeekend(instantAt(u"2026-12-19T12:00:00+01:00"_qs)), weekend.contains(Weekday::Saturday));
        QCOMPARE(calendar.isWeekend(instantAt(u"2026-12-18T23:30:00+01:00"_qs)), weekend.contains(Weekday::Friday));
        // Midnight on Sunday in Berlin is still Saturday in UTC. The row for India, where only
        // Sunday is free, fails if the weekday is taken from UTC.
        QCOMPARE(calendar.isWeekend(instantAt(u"2026-12-20T00:00:00+01:00"_qs)), weekend.contains(Weekday::Sunday));
        QVERIFY(!calendar.isWeekend(instantAt(u"2026-12-16T12:00:00+01:00"_qs)));
    }

    void numbersWeeks_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("weekYear");

        // Week 1 is the first with at least minimumDaysInFirstWeek days in the new year. 1 January
        // 2026 is a Thursday, so its Monday week has exactly the four days that Germany asks for.
        QTest::newRow("ISO first Thursday") << u"de_DE"_qs << u"2026-01-01T12:00:00+01:00"_qs << 1 << 2026;
        QTest::newRow("ISO week 53") << u"de_DE"_qs << u"2026-12-31T12:00:00+01:00"_qs << 53 << 2026;
        // 1 January 2027 is a Friday, which leaves only three days of its week in 2027. They
        // belong to week 53 of 2026, so the number must be read with the week year and not the
        // calendar year.
        QTest::newRow("ISO January in last week") << u"de_DE"_qs << u"2027-01-03T12:00:00+01:00"_qs << 53 << 2026;
        QTest::newRow("ISO week 1 of 2027") << u"de_DE"_qs << u"2027-01-04T00:00:00+01:00"_qs << 1 << 2027;
        QTest::newRow("US week of 1 January") << u"en_US"_qs << u"2027-01-01T12:00:00+01:00"_qs << 1 << 2027;
        // One day is enough in the US: the week from Sunday 27 December holds 1 January and is
        // therefore week 1 of 2027.
        QTest::newRow("US December in week 1") << u"en_US"_qs << u"2026-12-27T12:00:00+01:00"_qs << 1 << 2027;
        QTest::newRow("US last week") << u"en_US"_qs << u"2026-12-26T12:00:00+01:00"_qs << 52 << 2026;
    }

    void numbersWeeks()
    {
        QFETCH(QString, region);
        QFETCH(QString, instant);
        QFETCH(int, week);
        QFETCH(int, weekYear);
        const CivilCalendar calendar{QLocale(region)};
        const Date date = instantAt(instant);
        QCOMPARE(calendar.weekOfYear(date), week);
        QCOMPARE(calendar.yearForWeekOfYear(date), weekYear);
    }

    void findsStartOfWeek_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Monday start") << u"de_DE"_qs << u"2026-03-25T12:00:00+01:00"_qs << u"2026-03-23T00:00:00+01:00"_qs;
        QTest::newRow("Sunday start") << u"en_US"_qs << u"2026-03-25T12:00:00+01:00"_qs << u"2026-03-22T00:00:00+01:00"_qs;
        QTest::newRow("on the first day") << u"de_DE"_qs << u"2026-03-23T00:00:00+01:00"_qs << u"2026-03-23T00:00:00+01:00"_qs;
        // In a region that starts on Monday, Sunday is the last day of the week, so the search
        // goes back six days, across the clock change to the winter offset.
        QTest::newRow("Sunday in Monday region") << u"de_DE"_qs << u"2026-03-29T20:00:00+02:00"_qs << u"2026-03-23T00:00:00+01:00"_qs;
        // The clock changes at 02:00 on this Sunday, so its midnight still has the winter offset.
        QTest::newRow("week beginning on clock change") << u"en_US"_qs << u"2026-04-01T12:00:00+02:00"_qs << u"2026-03-29T00:00:00+01:00"_qs;
        QTest::newRow("across year") << u"de_DE"_qs << u"2027-01-01T12:00:00+01:00"_qs << u"2026-12-28T00:00:00+01:00"_qs;
    }

    void findsStartOfWeek()
    {
        QFETCH(QString, region);
        QFETCH(QString, instant);
        QFETCH(QString, expected);
        const CivilCalendar calendar{QLocale(region)};
        COMPARE_INSTANT(calendar.startOfWeek(instantAt(instant)), instantAt(expected));
    }

    // Instants that cannot be placed on the calendar give an empty optional where the return type
    // has one. The other methods answer with neutral values: default components, week 0 and no
    // weekend, so a caller has to read week 0 as no answer.
    void answersNothingForUnplaceableInstants()
    {
        const CivilCalendar calendar = berlin();
        // In seconds: 3.2e14 divided by about 31.6 million seconds a year is roughly ten million
        // years.
        const double tenMillionYears = 3.2e14;
        for (const Date date : {Date(std::numeric_limits<double>::quiet_NaN()), Date(std::numeric_limits<double>::infinity()),
                                Date(tenMillionYears), Date(-tenMillionYears)}) {
            QVERIFY(!calendar.addingDays(date, 1));
            QVERIFY(!calendar.addingMonths(date, 1));
            QVERIFY(!calendar.settingTime(date, 9, 0));
            QCOMPARE(calendar.components(date), CivilComponents{});
            QCOMPARE(calendar.weekOfYear(date), 0);
            QVERIFY(!calendar.isWeekend(date));
        }
        QVERIFY(!calendar.date(6'000'000, 1, 1));
        // The start is an ordinary date here and only the result, six million years on, is out of
        // reach, so the outcome needs checking as well as the input.
        QVERIFY(!calendar.addingMonths(instantAt(u"2026-01-01T00:00:00Z"_qs), 12 * 6'000'000));
    }

    void knowsTimeZones()
    {
        // An unknown or empty name gives nothing and does not fall back to the system zone, so the
        // caller has to deal with it.
        QVERIFY(!CivilCalendar::inTimeZone(u"Mars/Olympus_Mons"_qs));
        QVERIFY(!CivilCalendar::inTimeZone(QString()));
        const std::optional<CivilCalendar> tokyo = CivilCalendar::inTimeZone(u"Asia/Tokyo"_qs, QLocale(u"ja_JP"_qs));
        QVERIFY(tokyo);
        QCOMPARE(tokyo->timeZoneId(), u"Asia/Tokyo"_qs);
        // 15:00 UTC is exactly midnight of the 17th in Tokyo.
        QCOMPARE(tokyo->components(instantAt(u"2026-12-16T15:00:00Z"_qs)).day, 17);
    }

    void sharedCopiesAreThreadSafe()
    {
        const CivilCalendar calendar = berlin();
        const Date first = instantAt(u"2026-03-20T12:00:00+01:00"_qs);
        // Four threads run 2000 rounds each on a calendar captured by value; the lambda returns
        // true on success and the expected number of failures is 0.
        QCOMPARE(test::failuresOnThreads(4, 2000, [calendar, first](int thread, int round) {
                     // The days run from 20 March to 28 April, so both offsets come up, and at
                     // equal rounds the threads ask for neighbouring days. An answer mixed up
                     // between threads would then show as a wrong day.
                     const Date day = first.addingSeconds(86400.0 * ((round + thread) % 40));
                     const Date start = calendar.startOfDay(day);
                     return calendar.components(start).hour == 0 && calendar.isSameDay(start, day);
                 }),
                 0);
    }
};

TALVOR_TEST_MAIN(CivilCalendarTest)
#include "tst_civilcalendar.moc"
