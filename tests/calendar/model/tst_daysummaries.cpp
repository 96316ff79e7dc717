/*
 * Checks what summarizeDay() and summarizePeriod() make of a list of items: which items belong to
 * a day, how they are split, sorted and paired, and which windows stay free between 8:00 and
 * 22:00. The tests pass the calendar and "now" as arguments, so results do not depend on when they
 * run. A period is a list of day summaries, so the rules shown for a day carry over to it, and its
 * item count is the sum over its days.
 */
#include "calendar/model/DaySummaries.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

// Wednesday 12 March 2025; "now" lies on another day unless a test says otherwise.
Date at(int hour, int minute = 0)
{
    return local(2025, 3, 12, hour, minute);
}

// Only on the current day does the time of day shorten the free windows, so tests about other
// things pass this moment from eleven days earlier.
const Date elsewhen = local(2025, 3, 1, 12);

TimeSpan window(int fromHour, int fromMinute, int toHour, int toMinute)
{
    return {at(fromHour, fromMinute), at(toHour, toMinute)};
}

QStringList pairsOf(const DaySummary &summary)
{
    // The order of the pairs is kept, so a test also fixes which item is named first and how the
    // pairs follow each other.
    QStringList pairs;
    for (const ItemOverlap &overlap : summary.overlaps)
        pairs.append(overlap.first.title() + u'+' + overlap.second.title());
    return pairs;
}

QList<Date> daysOf(const PeriodSummary &summary)
{
    QList<Date> days;
    for (const DaySummary &day : summary.days)
        days.append(day.day);
    return days;
}

} // namespace

// The slots ending in _data fill the tables for the tests of the same name; Qt Test runs such a
// test once for each row.
class DaySummariesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freeWindows_data();
    void freeWindows();
    void todayStartsAtTheRoundedNow_data();
    void todayStartsAtTheRoundedNow();
    void itemsAreSplitSortedAndPaired();
    void itemsBelongWhileTheyRun();
    void daysFollowTheClockChanges();
    void periods_data();
    void periods();
    void itemCountAddsAllDays();
};

void DaySummariesTest::freeWindows_data()
{
    QTest::addColumn<QList<PlannedItem>>("items");
    QTest::addColumn<QList<TimeSpan>>("expected");

    QTest::newRow("nothing planned") << QList<PlannedItem> {} << QList<TimeSpan> {window(8, 0, 22, 0)};
    // A ends when B begins. No empty window may appear between them, so the busy time is one block
    // from 9:00 to 11:00.
    QTest::newRow("touching items merge")
        << QList<PlannedItem> {eventItem(u"A"_qs, at(9), at(10)), eventItem(u"B"_qs, at(10), at(11))}
        << QList<TimeSpan> {window(8, 0, 9, 0), window(11, 0, 22, 0)};
    QTest::newRow("a reminder without a length is busy for an hour")
        << QList<PlannedItem> {reminderItem(u"R"_qs, at(13), 0)}
        << QList<TimeSpan> {window(8, 0, 13, 0), window(14, 0, 22, 0)};
    // The two hours are cut at 22:00, and the part after it adds no window.
    QTest::newRow("late event clipped to the window")
        << QList<PlannedItem> {eventItem(u"A"_qs, at(21, 30), at(23, 30))} << QList<TimeSpan> {window(8, 0, 21, 30)};
    QTest::newRow("early event clipped to the window")
        << QList<PlannedItem> {eventItem(u"A"_qs, at(6), at(9))} << QList<TimeSpan> {window(9, 0, 22, 0)};
    // Thirty minutes is the shortest gap that counts, and it is included; the next row takes one
    // minute away and gets nothing.
    QTest::newRow("a gap of half an hour is a window")
        << QList<PlannedItem> {eventItem(u"A"_qs, at(8), at(10)), eventItem(u"B"_qs, at(10, 30), at(22))}
        << QList<TimeSpan> {window(10, 0, 10, 30)};
    QTest::newRow("a gap of 29 minutes is not")
        << QList<PlannedItem> {eventItem(u"A"_qs, at(8), at(10)), eventItem(u"B"_qs, at(10, 29), at(22))}
        << QList<TimeSpan> {};
    QTest::newRow("all-day events are never busy")
        << QList<PlannedItem> {eventItem(u"Trip"_qs, at(0), local(2025, 3, 13), true)}
        << QList<TimeSpan> {window(8, 0, 22, 0)};
    // The event starts at 20:00 on the day before and still blocks this day up to 9:00, so items
    // cannot be picked by their start date alone.
    QTest::newRow("an event from the evening before")
        << QList<PlannedItem> {eventItem(u"Night"_qs, local(2025, 3, 11, 20), at(9))}
        << QList<TimeSpan> {window(9, 0, 22, 0)};
    // B lies inside A. After B the busy time must still end at 13:00; taking B's end would open a
    // false window from 11:00. C is given first, so the items have to be ordered before the gaps
    // are read.
    QTest::newRow("nested and unordered items")
        << QList<PlannedItem> {eventItem(u"C"_qs, at(15), at(16)), eventItem(u"A"_qs, at(9), at(13)),
                               eventItem(u"B"_qs, at(10), at(11))}
        << QList<TimeSpan> {window(8, 0, 9, 0), window(13, 0, 15, 0), window(16, 0, 22, 0)};
}

void DaySummariesTest::freeWindows()
{
    QFETCH(QList<PlannedItem>, items);
    QFETCH(QList<TimeSpan>, expected);
    // Any moment of the day will do to name it; here it is 15:00, and the window still starts at
    // 8:00.
    QCOMPARE(summarizeDay(items, at(15), CivilCalendar(), elsewhen).freeWindows, expected);
}

void DaySummariesTest::todayStartsAtTheRoundedNow_data()
{
    QTest::addColumn<Date>("now");
    QTest::addColumn<QList<TimeSpan>>("expected");

    QTest::newRow("before the window") << at(6, 40) << QList<TimeSpan> {window(8, 0, 22, 0)};
    // Now is rounded to the nearest quarter of an hour. Half a quarter is 7 minutes 30 seconds, so
    // 10:07:29 goes back to 10:00 and 10:07:30 on to 10:15.
    QTest::newRow("rounded down") << at(10, 7).addingSeconds(29) << QList<TimeSpan> {window(10, 0, 22, 0)};
    QTest::newRow("half way rounds up") << at(10, 7).addingSeconds(30) << QList<TimeSpan> {window(10, 15, 22, 0)};
    // 21:37:30 becomes 21:45, which leaves 15 minutes until 22:00, less than the half hour a
    // window needs.
    QTest::newRow("too late for half an hour") << at(21, 37).addingSeconds(30) << QList<TimeSpan> {};
    QTest::newRow("after the window") << at(23, 10) << QList<TimeSpan> {};
}

void DaySummariesTest::todayStartsAtTheRoundedNow()
{
    QFETCH(Date, now);
    QFETCH(QList<TimeSpan>, expected);
    QCOMPARE(summarizeDay({}, at(0), CivilCalendar(), now).freeWindows, expected);
}

void DaySummariesTest::itemsAreSplitSortedAndPaired()
{
    const QList<PlannedItem> items {
        eventItem(u"Trip"_qs, at(0), local(2025, 3, 13), true),
        eventItem(u"D"_qs, at(11), at(12)),
        eventItem(u"B"_qs, at(10), at(12)),
        reminderItem(u"C"_qs, at(10, 30), 900),
        eventItem(u"A"_qs, at(9), at(11)),
        eventItem(u"B2"_qs, at(10), at(10)),
    };
    const DaySummary summary = summarizeDay(items, at(15, 20), CivilCalendar(), elsewhen);
    // The summary keeps the moment it was asked for and does not cut it down to midnight.
    QCOMPARE(summary.day, at(15, 20));
    QCOMPARE(titlesOf(summary.allDayItems), QStringList {u"Trip"_qs});
    // Equal starts keep the order of the items; B2 is empty and overlaps only A.
    QCOMPARE(titlesOf(summary.timedItems), (QStringList {u"A"_qs, u"B"_qs, u"B2"_qs, u"C"_qs, u"D"_qs}));
    QCOMPARE(pairsOf(summary), (QStringList {u"A+B"_qs, u"A+B2"_qs, u"A+C"_qs, u"B+C"_qs, u"B+D"_qs}));
    // One all-day item and five timed ones.
    QCOMPARE(summary.itemCount(), 6);
}

void DaySummariesTest::itemsBelongWhileTheyRun()
{
    // A day runs from midnight up to, but not including, the next midnight. An item that ends at
    // 0:00 is out, one that ends at 0:01 is in. The reminder at 23:59 counts with its start on
    // this day, although its assumed hour runs into the next.
    const QList<PlannedItem> items {
        eventItem(u"ends at midnight"_qs, local(2025, 3, 11, 23), at(0)),
        eventItem(u"runs into the day"_qs, local(2025, 3, 11, 23), at(0, 1)),
        eventItem(u"starts at the next midnight"_qs, local(2025, 3, 13), local(2025, 3, 13, 1)),
        reminderItem(u"last minute"_qs, at(23, 59), 0),
    };
    QCOMPARE(titlesOf(summarizeDay(items, at(12), CivilCalendar(), elsewhen).timedItems),
             (QStringList {u"runs into the day"_qs, u"last minute"_qs}));
}

void DaySummariesTest::daysFollowTheClockChanges()
{
    // 30 March 2025 has 23 hours in Berlin, 26 October 25.
    const QList<PlannedItem> items {
        eventItem(u"short day, next day"_qs, local(2025, 3, 31, 0, 30), local(2025, 3, 31, 1)),
        eventItem(u"short day, late"_qs, local(2025, 3, 30, 23, 30), local(2025, 3, 30, 23, 45)),
        eventItem(u"long day, late"_qs, local(2025, 10, 26, 23, 30), local(2025, 10, 26, 23, 45)),
    };
    // A day may not be taken as 24 hours. From midnight on 30 March that would reach 1:00 on the
    // 31st and take in the 0:30 item; on 26 October it would stop at 23:00 and lose the 23:30 one.
    const CivilCalendar calendar;
    QCOMPARE(titlesOf(summarizeDay(items, local(2025, 3, 30, 12), calendar, elsewhen).timedItems),
             QStringList {u"short day, late"_qs});
    QCOMPARE(titlesOf(summarizeDay(items, local(2025, 10, 26, 12), calendar, elsewhen).timedItems),
             QStringList {u"long day, late"_qs});
    // 8:00 and 22:00 are clock times: eight hours after midnight on this day it is already 9:00.
    QCOMPARE(summarizeDay({}, local(2025, 3, 30), calendar, elsewhen).freeWindows,
             (QList<TimeSpan> {{local(2025, 3, 30, 8), local(2025, 3, 30, 22)}}));

    const PeriodSummary period = summarizePeriod(items, local(2025, 3, 29), local(2025, 4, 1), calendar, elsewhen);
    QCOMPARE(daysOf(period), (QList<Date> {local(2025, 3, 29), local(2025, 3, 30), local(2025, 3, 31)}));
    // The items of 30 and 31 March count; the October one lies outside the period, whose end, 1
    // April, is excluded.
    QCOMPARE(period.itemCount(), 2);
}

void DaySummariesTest::periods_data()
{
    QTest::addColumn<Date>("start");
    QTest::addColumn<Date>("end");
    QTest::addColumn<QList<Date>>("days");

    // Monday 10 March 2025.
    const auto monday = [](int dayOffset, int hour = 0) { return local(2025, 3, 10 + dayOffset, hour); };
    QTest::newRow("ends at midnight") << monday(0) << monday(2) << QList<Date> {monday(0), monday(1)};
    // When the end is not past the next midnight, the period is one day given by its start as it
    // stands, with 10:00 kept. Longer periods list midnights instead.
    QTest::newRow("within one day") << monday(0, 10) << monday(0, 18) << QList<Date> {monday(0, 10)};
    // The last day must be complete to count: Wednesday until 15:00 is left out.
    QTest::newRow("ends inside a day") << monday(0) << monday(2, 15) << QList<Date> {monday(0), monday(1)};
    QTest::newRow("starts inside a day") << monday(0, 15) << monday(1) << QList<Date> {monday(0)};
    // An end before the start still gives one day, never an empty list.
    QTest::newRow("backwards") << monday(2) << monday(0) << QList<Date> {monday(2)};
    QList<Date> fortnight;
    for (int day = 0; day < 14; ++day)
        fortnight.append(monday(day));
    // Twenty days are asked for and the list stops after fourteen, 10 to 23 March.
    QTest::newRow("at most 14 days") << monday(0) << monday(20) << fortnight;
}

void DaySummariesTest::periods()
{
    QFETCH(Date, start);
    QFETCH(Date, end);
    QFETCH(QList<Date>, days);
    const PeriodSummary summary = summarizePeriod({}, start, end, CivilCalendar(), elsewhen);
    QCOMPARE(daysOf(summary), days);
    // Start and end come back as given, even where the list of days was cut short or the two are
    // reversed.
    QCOMPARE(summary.start, start);
    QCOMPARE(summary.end, end);
}

void DaySummariesTest::itemCountAddsAllDays()
{
    const QList<PlannedItem> items {eventItem(u"Holiday"_qs, local(2025, 3, 11), local(2025, 3, 12), true)};
    const PeriodSummary summary =
        summarizePeriod(items, local(2025, 3, 10), local(2025, 3, 14), CivilCalendar(), elsewhen);
    // 10 to 13 March. The holiday ends at midnight on the 12th, so it counts on the 11th alone.
    QCOMPARE(summary.days.size(), 4);
    QCOMPARE(summary.itemCount(), 1);
}

TALVOR_TEST_MAIN(DaySummariesTest)
#include "tst_daysummaries.moc"
