/*
 * Checks that calendar text is read and expanded into the right occurrences. Most tests build a
 * small VCALENDAR, parse it into a FileRecord, expand its first item over a range and compare the
 * starts with instants worked out by hand. Ranges run from their first moment up to but not
 * including their last. The jump test has no fixed list and compares with a walk made directly by
 * libical. One test goes through a real store and its index, and the last checks when a saved
 * summary may replace the walk to a counted rule's end. Several expected values are Berlin times
 * for floating or all-day events, so the tests need Berlin as the user's zone.
 */
#include "platform/eventstore/internal/CivilZone.h"
#include "platform/eventstore/internal/FileRecord.h"
#include "platform/eventstore/internal/RecurrenceExpander.h"
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>

using namespace talvor;
using namespace talvor::test;

namespace {

// The empty stamp and fixed name will do here because no saved summary is passed along; the test
// of indexed ends calls the parser itself with a real stamp.
FileRecord parseText(const QByteArray &text)
{
    return FileParser::parse(QStringLiteral("test.ics"), FileStamp(), text);
}

// The pieces are joined as raw lines: start and rule come without a final line break, since one is
// added here, while extra must end with its own, or SUMMARY would run into its last line.
FileRecord series(const QByteArray &start, const QByteArray &rule, const QByteArray &extra = {})
{
    return parseText(QByteArrayLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:s@example.com\r\n") + start
                     + QByteArrayLiteral("\r\nRRULE:") + rule + QByteArrayLiteral("\r\n") + extra
                     + QByteArrayLiteral("SUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
}

// Keeps the expander's order and any duplicates, so comparing with a list also checks sorting and
// that nothing is given twice.
QList<Date> occurrenceStarts(const ParsedItem &item, Date from, Date to)
{
    QList<Date> result;
    for (const Occurrence &occurrence : RecurrenceExpander::occurrences(item, from, to))
        result.append(occurrence.start);
    return result;
}

// Every instance from DTSTART on, without jumping ahead: what the expander must match.
QList<Date> walkedStarts(const ComponentData &series, Date from, Date to)
{
    // Held for the whole life of the iterator. The walk is finished and the lock released before
    // the caller turns to the expander.
    std::lock_guard lock(ical::mutex());
    QList<Date> result;
    icaltimetype start = series.start->toIcal();
    // Without a zone the iterator steps in wall clock time, and the zone is applied to each result
    // below. A daily 10:30 in Berlin so becomes 09:30 UTC in winter and 08:30 UTC in summer.
    start.zone = nullptr;
    icalrecur_iterator *iterator = icalrecur_iterator_new(series.rules.front(), start);
    // The cap keeps a faulty rule from looping without end. It is far above what the rows need:
    // every seven hours from January 2025 to April 2031 is about 7,800 steps.
    for (int step = 0; step < 100000; ++step) {
        const icaltimetype next = icalrecur_iterator_next(iterator);
        // A null time marks the end of a counted rule. Endless rules leave the loop through the
        // range check instead, which relies on the instances coming in rising order.
        if (icaltime_is_null_time(next))
            break;
        const Date instant = CivilTime::fromIcal(next, series.start->zone).instant();
        if (instant >= to)
            break;
        if (instant >= from)
            result.append(instant);
    }
    icalrecur_iterator_free(iterator);
    return result;
}

} // namespace

// Expansion of series: rule ends, exceptions, zones, and agreement with a plain walk.
class RecurrenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: it runs the one ending in _data first, then the test once
    // per row. Rename both together, or the test finds no rows to fetch from.
    void fixturesEndByCountAndUntil_data();
    void fixturesEndByCountAndUntil();
    void jumpingAheadMatchesAPlainWalk_data();
    void jumpingAheadMatchesAPlainWalk();
    void seriesKeepsItsWallClockAcrossDaylightSaving();
    void clockChangesResolveInEveryZoneKind_data();
    void clockChangesResolveInEveryZoneKind();
    void wallClockTimesUpToAClockChangeInEitherOrder();
    void allDaySeriesWithExceptionDay();
    void detachedOccurrenceMovedIntoTheRangeIsFound();
    void recurrenceDatePeriodsKeepTheirLength();
    void recurrenceDateBeforeTheStartIsFound();
    void subDailySeriesFromLongAgo_data();
    void subDailySeriesFromLongAgo();
    void seriesTooLongToFollowIsReported();
    void thisAndFutureOverrideGovernsLaterOccurrences_data();
    void thisAndFutureOverrideGovernsLaterOccurrences();
    void instancesBeforeAndMembership();
    void indexedCountedEndsServeOnlyTheirVersion();
};

void RecurrenceTest::fixturesEndByCountAndUntil_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("count");
    QTest::addColumn<Date>("first");
    QTest::addColumn<Date>("last");

    // Ten days from the 2nd end on the 11th, as the first instance counts. In the next row the
    // instance that falls on UNTIL itself is kept, giving the 2nd to the 6th.
    QTest::newRow("COUNT=10") << "daily-count.ics" << 10 << berlin(2025, 9, 2, 9) << berlin(2025, 9, 11, 9);
    QTest::newRow("UNTIL inclusive, zoned") << "daily-until.ics" << 5 << utc(2025, 9, 2, 13) << utc(2025, 9, 6, 13);
}

void RecurrenceTest::fixturesEndByCountAndUntil()
{
    QFETCH(QString, fixture);
    QFETCH(int, count);
    QFETCH(Date, first);
    QFETCH(Date, last);

    const FileRecord record = parseText(StoreFixture::fixture(fixture));
    // A failed QCOMPARE returns from the test, so front() below is not reached with an empty list.
    // The size check before first() and last() guards them in the same way.
    QCOMPARE(record.items.size(), size_t(1));
    const ParsedItem &item = record.items.front();
    QVERIFY(item.isSeries());
    const QList<Date> starts = occurrenceStarts(item, utc(2025, 1, 1), utc(2026, 1, 1));
    QCOMPARE(starts.size(), count);
    QCOMPARE(starts.first(), first);
    QCOMPARE(starts.last(), last);
    // The bounds the index keeps cover the last occurrence and end soon after it.
    QVERIFY(item.lastEnd >= last.secondsSinceReference());
    // The bound may be loose, but by less than three days after the last start, so a finished
    // series does not pass for one that runs on.
    QVERIFY(item.lastEnd < last.addingSeconds(3 * 86400).secondsSinceReference());
}

void RecurrenceTest::jumpingAheadMatchesAPlainWalk_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("rule");

    const QByteArray zoned("DTSTART;TZID=Europe/Berlin:20250115T103000\r\nDTEND;TZID=Europe/Berlin:20250115T113000");
    QTest::newRow("daily") << zoned << QByteArray("FREQ=DAILY");
    QTest::newRow("every third day") << zoned << QByteArray("FREQ=DAILY;INTERVAL=3");
    // 15 January 2025 is a Wednesday, and the fortnights count from its week. A jump that lands an
    // odd number of weeks away would give the right weekdays in the wrong weeks.
    QTest::newRow("fortnightly on two days") << zoned << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH");
    // With Sunday weeks, the start lies in the week of 12 to 18 January, whose Sunday and Saturday
    // belong together. Weeks starting on Monday would pair that Saturday with the 19th.
    QTest::newRow("every third week, Sunday weeks") << zoned << QByteArray("FREQ=WEEKLY;INTERVAL=3;WKST=SU;BYDAY=SU,SA");
    QTest::newRow("last Friday") << zoned << QByteArray("FREQ=MONTHLY;BYDAY=-1FR");
    // The five-month steps also pass through months without a 31st, which give nothing: after
    // January 2025 come June, November, April, September and February, and the next instance is 31
    // July 2027.
    QTest::newRow("the 31st every five months") << zoned << QByteArray("FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=31");
    QTest::newRow("last workday") << zoned << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1");
    // The 2028 range holds 29 February and so one instance; the 2031 range holds none.
    QTest::newRow("leap day") << zoned << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29");
    // Seven does not divide 24, so the hour changes from day to day and a jump has to keep the
    // phase in hours, not just in days.
    QTest::newRow("every seven hours") << zoned << QByteArray("FREQ=HOURLY;INTERVAL=7");
    QTest::newRow("all-day every other day") << QByteArray("DTSTART;VALUE=DATE:20250115") << QByteArray("FREQ=DAILY;INTERVAL=2");
    QTest::newRow("floating weekly") << QByteArray("DTSTART:20250115T080000\r\nDURATION:PT30M") << QByteArray("FREQ=WEEKLY;BYDAY=WE");
    // Counted rules jump ahead too, read as rules up to their last instance.
    QTest::newRow("daily, counted") << zoned << QByteArray("FREQ=DAILY;COUNT=5000");
    QTest::newRow("fortnightly on two days, counted") << zoned << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=700");
    // With January 2025 as the first, the 38th is 25 February 2028. That is inside the 2028 range,
    // and the 2031 range must come out empty. The other counted rows run on past both ranges; the
    // all-day one ends in August 2031.
    QTest::newRow("last Friday, counted to 2028") << zoned << QByteArray("FREQ=MONTHLY;BYDAY=-1FR;COUNT=38");
    QTest::newRow("all-day, counted") << QByteArray("DTSTART;VALUE=DATE:20250115") << QByteArray("FREQ=DAILY;INTERVAL=2;COUNT=1200");
}

void RecurrenceTest::jumpingAheadMatchesAPlainWalk()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, rule);
    const FileRecord record = series(start, rule);
    const ParsedItem &item = record.items.front();
    // The later range is asked first, then an earlier one of the same item, so a query must not
    // depend on having moved forward since the last.
    for (const auto &range :
         {std::pair {berlin(2031, 3, 1), berlin(2031, 4, 15)}, std::pair {berlin(2028, 2, 20), berlin(2028, 3, 10)}}) {
        const Date from = range.first;
        const Date to = range.second;
        // The walk starts two days early to catch instances that begin before the range and reach
        // into it. That is enough because no event in the rows lasts longer than a day.
        QList<Date> walked = walkedStarts(*item.master, from.addingSeconds(-86400 * 2), to);
        // An occurrence counts when it overlaps the range.
        const double length = item.master->fields.end->secondsSince(*item.master->fields.start);
        // Drops what ends at or before the range's start: an hour from 23:00 ends at midnight and
        // goes, one from 23:30 stays. An event of no length exactly at the start would also meet
        // the first condition, so the second keeps it.
        walked.erase(std::remove_if(walked.begin(), walked.end(), [&](Date at) { return at.addingSeconds(length) <= from && !(length == 0 && at >= from); }),
                     walked.end());
        QCOMPARE(occurrenceStarts(item, from, to), walked);
    }
}

void RecurrenceTest::seriesKeepsItsWallClockAcrossDaylightSaving()
{
    const FileRecord record = series("DTSTART;TZID=Europe/Berlin:20250317T100000\r\nDTEND;TZID=Europe/Berlin:20250317T110000",
                                     "FREQ=WEEKLY;COUNT=3");
    const std::vector<Occurrence> occurrences = RecurrenceExpander::occurrences(record.items.front(), utc(2025, 3, 1), utc(2025, 4, 30));
    QCOMPARE(occurrences.size(), size_t(3));
    QCOMPARE(occurrences[0].start, utc(2025, 3, 17, 9));
    // Summer time began on 30 March 2025, between the second and third instance. 10:00 is then
    // UTC+2 instead of UTC+1, hence 08:00 UTC; adding two weeks in seconds would give 09:00.
    QCOMPARE(occurrences[2].start, utc(2025, 3, 31, 8));
    QCOMPARE(occurrences[2].end, utc(2025, 3, 31, 9));
}

void RecurrenceTest::clockChangesResolveInEveryZoneKind_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("definition");

    QTest::newRow("named zone") << QByteArray(";TZID=Europe/Berlin") << QByteArray();
    // The expected instants are those of Berlin for all rows, so this one passes only when the
    // user's zone is Berlin.
    QTest::newRow("floating, in the user's zone") << QByteArray() << QByteArray();
    // The offsets can come only from the VTIMEZONE below, as this TZID is no system zone name. Its
    // rules, last Sunday of March and of October, between UTC+1 and UTC+2, match Berlin's, so the
    // same results are expected.
    QTest::newRow("zone the file defines")
        << QByteArray(";TZID=Example Central")
        << QByteArray("BEGIN:VTIMEZONE\r\nTZID:Example Central\r\n"
                      "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nDTSTART:19700329T020000\r\n"
                      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
                      "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
                      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n");
}

void RecurrenceTest::clockChangesResolveInEveryZoneKind()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, definition);
    const auto file = [&](const QByteArray &properties) {
        return parseText("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\n" + definition
                         + "BEGIN:VEVENT\r\nUID:dst@example.com\r\n" + properties + "SUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    };
    // 02:30 on 31 October 2027 happens twice: the first is summer time, and the event ends at
    // 03:30 winter time, two hours later.
    const FileRecord repeated = file("DTSTART" + zone + ":20271031T023000\r\nDTEND" + zone + ":20271031T033000\r\n");
    const ComponentData &single = *repeated.items.front().master;
    // Summer time is UTC+2, which puts the first 02:30 at 00:30 UTC; the second would be 01:30
    // UTC. 03:30 occurs only once, at UTC+1.
    QCOMPARE(single.fields.start, utc(2027, 10, 31, 0, 30));
    QCOMPARE(single.fields.end, utc(2027, 10, 31, 2, 30));

    // A daily series at that hour keeps it on the day of the change.
    const FileRecord daily = file("DTSTART" + zone + ":20271030T023000\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;COUNT=3\r\n");
    // The last two starts are 25 hours apart: the 31st takes its first 02:30, still at UTC+2, and
    // 1 November is at UTC+1.
    QCOMPARE(occurrenceStarts(daily.items.front(), utc(2027, 10, 29), utc(2027, 11, 2)),
             (QList<Date>{utc(2027, 10, 30, 0, 30), utc(2027, 10, 31, 0, 30), utc(2027, 11, 1, 1, 30)}));

    // 02:30 on 28 March 2027 does not exist: it moves forward by the gap, to 03:30 summer time.
    const FileRecord skipped = file("DTSTART" + zone + ":20270328T023000\r\nDURATION:PT1H\r\n");
    // Read with the offset from before the gap, UTC+1, 02:30 is 01:30 UTC, which clocks then show
    // as 03:30.
    QCOMPARE(skipped.items.front().master->fields.start, utc(2027, 3, 28, 1, 30));
}

void RecurrenceTest::wallClockTimesUpToAClockChangeInEitherOrder()
{
    // Berlin in 2027: clocks go forward at 01:00 UTC on 28 March and back at 01:00 UTC on
    // 31 October. The zone's offsets are kept between its changes; asked in either order, the
    // seconds next to a change keep to their side of it.
    const CivilZone zone = CivilZone::named(QTimeZone("Europe/Berlin"));
    // 02:59:59 on 31 October happens twice and means the first, 00:59:59 UTC. The next row, 03:00,
    // is therefore an hour and a second later, at 02:00 UTC.
    const struct {
        QDate date;
        QTime time;
        Date instant;
    } times[] = {
        {QDate(2027, 3, 28), QTime(1, 59, 59), utc(2027, 3, 28).addingSeconds(3599)},
        {QDate(2027, 3, 28), QTime(3, 0), utc(2027, 3, 28, 1)},
        {QDate(2027, 3, 28), QTime(2, 30), utc(2027, 3, 28, 1, 30)},
        {QDate(2027, 10, 31), QTime(1, 59, 59), utc(2027, 10, 30, 23).addingSeconds(3599)},
        {QDate(2027, 10, 31), QTime(2, 59, 59), utc(2027, 10, 31).addingSeconds(3599)},
        {QDate(2027, 10, 31), QTime(3, 0), utc(2027, 10, 31, 2)},
        {QDate(2027, 11, 1), QTime(0, 0), utc(2027, 10, 31, 23)},
    };
    // Both passes use the same zone object, the second from the last row back to the first.
    // Offsets kept from one side of a change are thus already there when the other side is asked
    // for.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < std::size(times); ++i) {
            const auto &time = times[pass == 0 ? i : std::size(times) - 1 - i];
            QCOMPARE(zone.instant(time.date, time.time), time.instant);
        }
    }
}

void RecurrenceTest::allDaySeriesWithExceptionDay()
{
    const FileRecord record = series("DTSTART;VALUE=DATE:20250310\r\nDTEND;VALUE=DATE:20250311", "FREQ=DAILY;COUNT=5",
                                     "EXDATE;VALUE=DATE:20250312\r\n");
    const ParsedItem &item = record.items.front();
    // The excluded 12th still uses up one of the five, so the series ends on the 14th with four
    // occurrences instead of going on to the 15th.
    QCOMPARE(occurrenceStarts(item, berlin(2025, 3, 1), berlin(2025, 4, 1)),
             (QList<Date>{berlin(2025, 3, 10), berlin(2025, 3, 11), berlin(2025, 3, 13), berlin(2025, 3, 14)}));
    // A range inside one day holds that day's occurrence; one ending at midnight does not hold the next.
    QCOMPARE(occurrenceStarts(item, berlin(2025, 3, 11, 12), berlin(2025, 3, 11, 13)), QList<Date>{berlin(2025, 3, 11)});
    QCOMPARE(occurrenceStarts(item, berlin(2025, 3, 13, 12), berlin(2025, 3, 14)), QList<Date>{berlin(2025, 3, 13)});
}

void RecurrenceTest::detachedOccurrenceMovedIntoTheRangeIsFound()
{
    const FileRecord record = parseText(StoreFixture::fixture(QStringLiteral("weekly-exdate.ics")));
    const ParsedItem &item = record.items.front();
    // 24 March moved to the 25th: a range holding only the 25th finds it, one holding only the 24th does not.
    const std::vector<Occurrence> onTuesday = RecurrenceExpander::occurrences(item, berlin(2025, 3, 25), berlin(2025, 3, 26));
    QCOMPARE(onTuesday.size(), size_t(1));
    QVERIFY(onTuesday[0].detached);
    // The moved occurrence keeps the slot it came from as its recurrence id. That link is what
    // removes the rule's own instance on the 24th, checked next.
    QCOMPARE(onTuesday[0].recurrenceId->instant(), berlin(2025, 3, 24, 10));
    QVERIFY(RecurrenceExpander::occurrences(item, berlin(2025, 3, 24), berlin(2025, 3, 25)).empty());
    // The series is recorded as having no end, so its bound is the marker value and not the end of
    // the moved occurrence.
    QVERIFY(item.lastEnd == FileParser::unbounded);
}

void RecurrenceTest::recurrenceDatePeriodsKeepTheirLength()
{
    // Three forms of RDATE are mixed: a period with an end, a period with a duration, and a plain
    // time that takes the series' own hour. None of them uses up the COUNT, so the rule still
    // gives 3 and 10 March.
    const FileRecord record = series("DTSTART;TZID=Europe/Berlin:20250303T100000\r\nDURATION:PT1H", "FREQ=WEEKLY;COUNT=2",
                                     "RDATE;VALUE=PERIOD;TZID=Europe/Berlin:20250305T140000/20250305T170000,20250306T090000/PT30M\r\n"
                                     "RDATE;TZID=Europe/Berlin:20250307T080000\r\n");
    const ParsedItem &item = record.items.front();
    std::vector<std::pair<Date, Date>> spans;
    for (const Occurrence &occurrence : RecurrenceExpander::occurrences(item, berlin(2025, 3, 1), berlin(2025, 3, 31)))
        spans.emplace_back(occurrence.start, occurrence.end);
    const std::vector<std::pair<Date, Date>> expected{
        {berlin(2025, 3, 3, 10), berlin(2025, 3, 3, 11)},
        {berlin(2025, 3, 5, 14), berlin(2025, 3, 5, 17)},
        {berlin(2025, 3, 6, 9), berlin(2025, 3, 6, 9, 30)},
        {berlin(2025, 3, 7, 8), berlin(2025, 3, 7, 9)},
        {berlin(2025, 3, 10, 10), berlin(2025, 3, 10, 11)},
    };
    QCOMPARE(spans, expected);
    // The long period is found by a range that holds only its end.
    QCOMPARE(occurrenceStarts(item, berlin(2025, 3, 5, 16), berlin(2025, 3, 5, 16, 30)), QList<Date>{berlin(2025, 3, 5, 14)});
}

// The extra date lies 18 days before DTSTART, so DTSTART cannot serve as the earliest moment of
// the item when the index picks files for a range.
void RecurrenceTest::recurrenceDateBeforeTheStartIsFound()
{
    StoreFixture tree;
    tree.put(tree.calendar(), QStringLiteral("early.ics"),
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:early\r\nDTSTAMP:20250101T000000Z\r\n"
             "DTSTART;TZID=Europe/Berlin:20250310T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\n"
             "RDATE;TZID=Europe/Berlin:20250220T080000\r\nSUMMARY:early\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // A range that holds only the RDATE, from the index the store built and from a new store.
    const QList<EventPtr> found = tree.store().events(berlin(2025, 2, 20), berlin(2025, 2, 21));
    QCOMPARE(found.size(), 1);
    QCOMPARE(*found.first()->startDate(), berlin(2025, 2, 20, 8));
    QCOMPARE(tree.open()->events(berlin(2025, 2, 20), berlin(2025, 2, 21)).size(), 1);
    // The extra date adds to the two counted instances of 10 and 17 March.
    QCOMPARE(tree.store().events(berlin(2025, 2, 1), berlin(2025, 4, 1)).size(), 3);
}

void RecurrenceTest::subDailySeriesFromLongAgo_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<int>("stepSeconds");
    // The starts are off the round marks to show up a lost phase: these instances fall on minutes
    // 2, 7, 12 and so on, so the first in the range is 10:02, not 10:00.
    QTest::newRow("every 5 minutes since 2020") << QByteArray("DTSTART:20200101T000200Z") << QByteArray("FREQ=MINUTELY;INTERVAL=5") << 300;
    QTest::newRow("every 7 seconds since December") << QByteArray("DTSTART:20241201T000003Z") << QByteArray("FREQ=SECONDLY;INTERVAL=7") << 7;
    QTest::newRow("every 2 hours since 1970") << QByteArray("DTSTART:19700101T010000Z") << QByteArray("FREQ=HOURLY;INTERVAL=2") << 7200;
}

void RecurrenceTest::subDailySeriesFromLongAgo()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, rule);
    QFETCH(int, stepSeconds);
    const FileRecord record = series(start + "\r\nDURATION:PT1S", rule);
    const ParsedItem &item = record.items.front();
    const Date first = *item.master->fields.start;
    const Date from = utc(2025, 3, 10, 10);
    const Date to = utc(2025, 3, 10, 20);
    // The instances of plain steps, counted from the start.
    QList<Date> expected;
    // Rounding up gives the first instance at or after the range's start, and keeps one exactly on
    // it. For the 7-second row, 8,589,597 seconds make 1,227,086 steps, and the first instance is
    // 10:00:05. Events last one second and start on whole seconds, so none that began earlier
    // reaches in.
    const double steps = std::ceil(from.secondsSince(first) / stepSeconds);
    // The cap equals the limit given to the expander below. The 7-second row would have over 5,000
    // instances in these ten hours, so both lists stop at 400; change the two together.
    for (Date next = first.addingSeconds(steps * stepSeconds); next < to && expected.size() < 400; next = next.addingSeconds(stepSeconds))
        expected.append(next);
    QList<Date> found;
    for (const Occurrence &occurrence : RecurrenceExpander::occurrences(item, from, to, 400))
        found.append(occurrence.start);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(found, expected);
}

void RecurrenceTest::seriesTooLongToFollowIsReported()
{
    // Every other second in the first minute of each hour since 2015: no plain steps to count.
    const FileRecord record = series("DTSTART:20150101T000000Z\r\nDURATION:PT1S", "FREQ=SECONDLY;INTERVAL=2;BYMINUTE=0");
    bool truncated = false;
    RecurrenceExpander::occurrences(record.items.front(), utc(2025, 3, 10), utc(2025, 3, 11), 1000, &truncated);
    QVERIFY(truncated);
}

void RecurrenceTest::thisAndFutureOverrideGovernsLaterOccurrences_data()
{
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QList<Date>>("starts");
    QTest::addColumn<int>("minutes");

    // The override moves the slot of 17 March from 10:00 to 12:00 and doubles its length. Without
    // RANGE, in the second row, it touches that slot alone and the 24th and 31st stay at 10:00 for
    // an hour.
    const QByteArray moved("BEGIN:VEVENT\r\nUID:s@example.com\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20250317T100000\r\n"
                           "DTSTART;TZID=Europe/Berlin:20250317T120000\r\nDURATION:PT2H\r\nSUMMARY:later\r\nEND:VEVENT\r\n");
    QTest::newRow("this and future")
        << moved << QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 10), berlin(2025, 3, 17, 12), berlin(2025, 3, 24, 12), berlin(2025, 3, 31, 12)}
        << 120;
    QByteArray one = moved;
    one.replace(";RANGE=THISANDFUTURE", "");
    QTest::newRow("this one only")
        << one << QList<Date>{berlin(2025, 3, 3, 10), berlin(2025, 3, 10, 10), berlin(2025, 3, 17, 12), berlin(2025, 3, 24, 10), berlin(2025, 3, 31, 10)}
        << 60;
}

void RecurrenceTest::thisAndFutureOverrideGovernsLaterOccurrences()
{
    QFETCH(QByteArray, override);
    QFETCH(QList<Date>, starts);
    QFETCH(int, minutes);
    // Series and override share one UID, which is why they end up in the same item and the first
    // item holds both.
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:s@example.com\r\n"
                            "DTSTART;TZID=Europe/Berlin:20250303T100000\r\nDURATION:PT1H\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\n"
                            "SUMMARY:early\r\nEND:VEVENT\r\n"
        + override + "END:VCALENDAR\r\n";
    const FileRecord record = parseText(text);
    const ParsedItem &item = record.items.front();
    const std::vector<Occurrence> found = RecurrenceExpander::occurrences(item, berlin(2025, 3, 1), berlin(2025, 4, 30));
    QList<Date> actual;
    for (const Occurrence &occurrence : found)
        actual.append(occurrence.start);
    QCOMPARE(actual, starts);
    const Occurrence &last = found.back();
    // The occurrence is still known by its slot on the rule, 10:00, even where it starts at 12:00.
    // It is not detached either: it borrows the override's time, length and data but has no
    // component of its own.
    QCOMPARE(last.recurrenceInstant, berlin(2025, 3, 31, 10));
    QVERIFY(!last.detached);
    QCOMPARE(last.end.secondsSince(last.start), minutes * 60.0);
    QCOMPARE(last.data->fields.title, minutes == 120 ? QStringLiteral("later") : QStringLiteral("early"));
    // The index knows how far the moved occurrences reach.
    QVERIFY(item.lastEnd >= last.end.secondsSinceReference());
}

void RecurrenceTest::instancesBeforeAndMembership()
{
    const FileRecord record = parseText(StoreFixture::fixture(QStringLiteral("weekly-exdate.ics")));
    const ComponentData &master = *record.items.front().master;
    const CivilTime start = *master.start;
    QCOMPARE(RecurrenceExpander::instancesBefore(master, berlin(2025, 3, 24, 10)), 3);
    // Both functions get only the master, so the moved occurrence has no part in the answers. The
    // time is put in the series' own zone, as instances are wall clock times there.
    QVERIFY(RecurrenceExpander::hasInstance(master, CivilTime::at(berlin(2025, 3, 10, 10), start.zone, false)));
    // Excluded, and not on the rule at all.
    QVERIFY(!RecurrenceExpander::hasInstance(master, CivilTime::at(berlin(2025, 3, 17, 10), start.zone, false)));
    QVERIFY(!RecurrenceExpander::hasInstance(master, CivilTime::at(berlin(2025, 3, 11, 10), start.zone, false)));
}

void RecurrenceTest::indexedCountedEndsServeOnlyTheirVersion()
{
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:test\r\nBEGIN:VEVENT\r\nUID:s@example.com\r\n"
                            "DTSTART;TZID=Europe/Berlin:20250115T103000\r\nDURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=3000\r\n"
                            "SUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const FileStamp stamp{int(text.size()), 1, 2, 3};
    const FileRecord walked = FileParser::parse(QStringLiteral("s.ics"), stamp, text);
    const ParsedItem &item = walked.items.front();
    // The first of 3000 instances is day zero, so the last is 2999 days later, on 2 April 2033.
    // March 2033 therefore still has all its 31.
    const QDate lastDay = QDate(2025, 1, 15).addDays(2999);
    QCOMPARE(item.lastEnd, berlin(lastDay.year(), lastDay.month(), lastDay.day(), 11, 30).secondsSinceReference());
    QCOMPARE(occurrenceStarts(item, berlin(2033, 3, 1), berlin(2033, 4, 1)).size(), 31);

    // The summary of the same version gives the same record without a walk; one of another
    // version (here with a wrong end) is not used.
    const FileSummary summary = FileSummary::of(walked);
    const FileRecord fromIndex = FileParser::parse(QStringLiteral("s.ics"), stamp, text, &summary);
    QCOMPARE(FileSummary::of(fromIndex), summary);
    FileSummary stale = summary;
    stale.stamp.inode = 4;
    // The false end is a wall clock time five days after the start. Had it been used, the record
    // would end on 20 January and its summary would differ.
    stale.items.front().countedEnds = {QByteArrayLiteral("20250120T103000")};
    const FileRecord fresh = FileParser::parse(QStringLiteral("s.ics"), stamp, text, &stale);
    QCOMPARE(FileSummary::of(fresh), summary);
    // With the stamp matching again, the false end is taken as it stands: 15 to 20 January makes 6
    // occurrences, where a walk would give 17 up to the 31st. This shows that the saved end really
    // replaces the walk.
    stale.stamp = stamp;
    const FileRecord trusted = FileParser::parse(QStringLiteral("s.ics"), stamp, text, &stale);
    QCOMPARE(occurrenceStarts(trusted.items.front(), berlin(2025, 1, 1), berlin(2025, 2, 1)).size(), 6);
}

// The Q_OBJECT class is declared in a source file, so its moc output has to be included here,
// after the class; without it the meta-object code would be missing when linking.
TALVOR_TEST_MAIN(RecurrenceTest)
#include "tst_recurrence.moc"
