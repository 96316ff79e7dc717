/*
 * Pins down how AutoScheduler finds free time inside daily working hours and places tasks in it.
 * The table tests give fixed inputs to freeIntervals and schedule and compare the whole result,
 * while the rounding test checks the grid both rely on. The generated test then draws random
 * setups and judges the results by rules instead of expected lists: free windows must avoid busy
 * time, and each placed task must lie inside one of those windows. Times are wall-clock times in
 * Berlin, so rows on clock-change days depend on the pinned zone.
 */
#include "calendar/model/AutoScheduler.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using namespace talvor;
using namespace talvor::test;

// The data tables hand these types to the tests as column values, which Qt stores by metatype. The
// macro has to stand at global scope, hence the full names ahead of the aliases below.
Q_DECLARE_METATYPE(talvor::AutoScheduler)
Q_DECLARE_METATYPE(QList<talvor::TimeSpan>)
Q_DECLARE_METATYPE(QList<talvor::AutoScheduler::Task>)
Q_DECLARE_METATYPE(QList<talvor::AutoScheduler::Assignment>)

namespace {

using Task = AutoScheduler::Task;
using Assignment = AutoScheduler::Assignment;

// Wednesday 12 March 2025 in Berlin; `offset` days later.
Date dayAt(int offset, int hour, int minute = 0)
{
    // QDate does not carry a day past the end of the month, so `offset` must stay between -11 and
    // 19 to remain in March.
    return local(2025, 3, 12 + offset, hour, minute);
}

// Both ends lie on the same day, so a span over midnight can't be built here. The order of the
// ends isn't checked, which the row with inverted busy time relies on.
TimeSpan span(int offset, int fromHour, int fromMinute, int toHour, int toMinute)
{
    return {dayAt(offset, fromHour, fromMinute), dayAt(offset, toHour, toMinute)};
}

// The gap is passed in minutes but held in seconds. The step is fixed at 15 minutes, and the
// 900-second checks further down depend on it.
AutoScheduler scheduler(qint64 startHour = 9, qint64 endHour = 18, double gapMinutes = 0)
{
    AutoScheduler made;
    made.startHour = startHour;
    made.endHour = endHour;
    made.stepMinutes = 15;
    made.gapAfterTask = gapMinutes * 60;
    return made;
}

// Prints to the minute only, so two lists that differ by seconds look alike here.
QString describe(const QList<TimeSpan> &spans)
{
    QStringList parts;
    for (const TimeSpan &free : spans)
        parts.append(free.start.toDateTime().toLocalTime().toString(QStringLiteral("dd HH:mm")) + QStringLiteral("-") +
                     free.end.toDateTime().toLocalTime().toString(QStringLiteral("dd HH:mm")));
    return parts.join(QStringLiteral(", "));
}

} // namespace

class AutoSchedulerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs these by name: the `_data` slot fills the table, then the slot without the
    // suffix runs once for each row.
    void freeIntervals_data();
    void freeIntervals();
    void schedule_data();
    void schedule();
    void startsAreRoundedUpOnTheAbsoluteGrid();
    void generatedInputsKeepTheInvariants();
};

void AutoSchedulerTest::freeIntervals_data()
{
    QTest::addColumn<AutoScheduler>("setup");
    QTest::addColumn<QList<TimeSpan>>("busy");
    QTest::addColumn<Date>("from");
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<TimeSpan>>("expected");

    const AutoScheduler plain = scheduler();
    QTest::newRow("from rounded up to the grid")
        << plain << QList<TimeSpan> {} << dayAt(0, 9, 7) << 1 << QList<TimeSpan> {span(0, 9, 15, 18, 0)};
    QTest::newRow("from after the window") << plain << QList<TimeSpan> {} << dayAt(0, 19) << 1 << QList<TimeSpan> {};
    // On the second day `from` no longer counts, so the window opens at 9:00 again and not at
    // 19:00.
    QTest::newRow("from matters on the first day only")
        << plain << QList<TimeSpan> {} << dayAt(0, 19) << 2 << QList<TimeSpan> {span(1, 9, 0, 18, 0)};
    // The gap of 15 minutes widens 10:00-11:00 to 9:45-11:15, so a task placed before the meeting
    // keeps its distance too.
    QTest::newRow("gap on both sides of busy time")
        << scheduler(9, 18, 15) << QList<TimeSpan> {span(0, 10, 0, 11, 0)} << dayAt(0, 7) << 1
        << QList<TimeSpan> {span(0, 9, 0, 9, 45), span(0, 11, 15, 18, 0)};
    // Two meetings that meet at 11:00 must not leave an empty interval between them.
    QTest::newRow("touching busy time merges")
        << plain << QList<TimeSpan> {span(0, 10, 0, 11, 0), span(0, 11, 0, 12, 0)} << dayAt(0, 7) << 1
        << QList<TimeSpan> {span(0, 9, 0, 10, 0), span(0, 12, 0, 18, 0)};
    // 10:00-11:30 and 11:00-12:00 join to 10:00-12:00 although a later meeting is listed first, so
    // callers need not sort.
    QTest::newRow("unordered overlapping busy time")
        << plain << QList<TimeSpan> {span(0, 13, 0, 14, 0), span(0, 10, 0, 11, 30), span(0, 11, 0, 12, 0)} << dayAt(0, 7)
        << 1 << QList<TimeSpan> {span(0, 9, 0, 10, 0), span(0, 12, 0, 13, 0), span(0, 14, 0, 18, 0)};
    QTest::newRow("busy time from before the window clips its start")
        << plain << QList<TimeSpan> {span(0, 7, 0, 10, 0)} << dayAt(0, 7) << 1 << QList<TimeSpan> {span(0, 10, 0, 18, 0)};
    QTest::newRow("busy time outside the window removes nothing")
        << plain << QList<TimeSpan> {span(0, 6, 0, 8, 0), span(0, 19, 0, 20, 0), span(1, 10, 0, 11, 0)} << dayAt(0, 7) << 1
        << QList<TimeSpan> {span(0, 9, 0, 18, 0)};
    // With no gap, a meeting of no length at 10:00 must not split the day into two intervals.
    QTest::newRow("empty and inverted busy spans are ignored")
        << plain << QList<TimeSpan> {span(0, 10, 0, 10, 0), span(0, 12, 0, 11, 0)} << dayAt(0, 7) << 1
        << QList<TimeSpan> {span(0, 9, 0, 18, 0)};
    QTest::newRow("a busy day has nothing")
        << plain << QList<TimeSpan> {span(0, 8, 0, 19, 0)} << dayAt(0, 7) << 1 << QList<TimeSpan> {};
    QTest::newRow("no days counts as one")
        << plain << QList<TimeSpan> {} << dayAt(0, 7) << 0 << QList<TimeSpan> {span(0, 9, 0, 18, 0)};
    QTest::newRow("negative days count as one")
        << plain << QList<TimeSpan> {} << dayAt(0, 7) << -3 << QList<TimeSpan> {span(0, 9, 0, 18, 0)};

    AutoScheduler skipping = plain;
    // Skipped days are named by their midnight. They still use up the count: two days from here
    // with the first one skipped leave a single window.
    skipping.skippedDays = {dayAt(0, 0)};
    QTest::newRow("a skipped day gets nothing")
        << skipping << QList<TimeSpan> {} << dayAt(0, 7) << 2 << QList<TimeSpan> {span(1, 9, 0, 18, 0)};

    // On 30 March 2025 clocks jump from 2:00 to 3:00, so a window set for 2 to 5 opens at 3:00 and
    // holds two hours.
    QTest::newRow("an hour the clock skips opens at the next existing time")
        << scheduler(2, 5) << QList<TimeSpan> {} << local(2025, 3, 30) << 1
        << QList<TimeSpan> {{local(2025, 3, 30, 3), local(2025, 3, 30, 5)}};
    // On 26 October 2025 one hour comes twice. Midnight to 23:00 is 23 hours on the clock but 24
    // hours of elapsed time, so the end is given in seconds.
    QTest::newRow("the day the clocks go back is an hour longer")
        << scheduler(0, 23) << QList<TimeSpan> {} << local(2025, 10, 26) << 1
        << QList<TimeSpan> {{local(2025, 10, 26, 0), local(2025, 10, 26, 0).addingSeconds(24 * 3600)}};
    // 24 is not an hour of the day, so no end can be formed and the day yields nothing, not a
    // window up to midnight.
    QTest::newRow("hours beyond the day give no window")
        << scheduler(9, 24) << QList<TimeSpan> {} << dayAt(0, 7) << 1 << QList<TimeSpan> {};
}

void AutoSchedulerTest::freeIntervals()
{
    QFETCH(AutoScheduler, setup);
    QFETCH(QList<TimeSpan>, busy);
    QFETCH(Date, from);
    QFETCH(int, days);
    QFETCH(QList<TimeSpan>, expected);

    const QList<TimeSpan> free = setup.freeIntervals(busy, from, days, CivilCalendar());
    // Compared as text first, because a failure then prints readable times and ends the test. The
    // exact comparison after it catches differences below a minute.
    QCOMPARE(describe(free), describe(expected));
    QCOMPARE(free, expected);
}

void AutoSchedulerTest::schedule_data()
{
    QTest::addColumn<AutoScheduler>("setup");
    QTest::addColumn<Date>("from");
    QTest::addColumn<QList<TimeSpan>>("busy");
    QTest::addColumn<QList<Task>>("tasks");
    QTest::addColumn<QList<Assignment>>("expected");

    // Task and assignment lengths are in seconds; these helpers let the rows speak in minutes.
    const auto minutes = [](const QString &id, double length) { return Task {id, length * 60}; };
    const auto placed = [](const QString &id, Date start, double length) {
        return Assignment {id, start, length * 60};
    };

    // An hour before the usual opening, so `from` has no influence and the day begins at 9:00.
    const Date early = dayAt(0, 8);
    QTest::newRow("first start on the grid")
        << scheduler() << dayAt(0, 9, 7) << QList<TimeSpan> {} << QList<Task> {minutes(u"a"_qs, 60)}
        << QList<Assignment> {placed(u"a"_qs, dayAt(0, 9, 15), 60)};
    // The first task ends at 9:30 and the gap runs to 9:45, which is already on the grid, so the
    // second starts there.
    QTest::newRow("the gap follows each task")
        << scheduler(9, 12, 15) << early << QList<TimeSpan> {}
        << QList<Task> {minutes(u"a"_qs, 30), minutes(u"b"_qs, 30)}
        << QList<Assignment> {placed(u"a"_qs, dayAt(0, 9, 0), 30), placed(u"b"_qs, dayAt(0, 9, 45), 30)};
    QTest::newRow("a task may fill its span exactly")
        << scheduler() << early << QList<TimeSpan> {span(0, 10, 0, 11, 0)} << QList<Task> {minutes(u"a"_qs, 60)}
        << QList<Assignment> {placed(u"a"_qs, dayAt(0, 9, 0), 60)};
    // 3601 seconds miss the free hour from 9:00 to 10:00 by one, so the task moves whole to 11:00
    // and is not cut.
    QTest::newRow("one second longer goes to the next span")
        << scheduler() << early << QList<TimeSpan> {span(0, 10, 0, 11, 0)} << QList<Task> {{u"a"_qs, 3601}}
        << QList<Assignment> {{u"a"_qs, dayAt(0, 11), 3601}};
    // The long task needs four hours and only fits from 13:00. The hour before the meeting stays
    // open for the short ones, and the result keeps the order of the tasks, not of the times.
    QTest::newRow("a long task lands after shorter later ones")
        << scheduler() << early << QList<TimeSpan> {span(0, 10, 0, 13, 0)}
        << QList<Task> {minutes(u"long"_qs, 240), minutes(u"b"_qs, 30), minutes(u"c"_qs, 30)}
        << QList<Assignment> {placed(u"long"_qs, dayAt(0, 13), 240), placed(u"b"_qs, dayAt(0, 9, 0), 30),
                              placed(u"c"_qs, dayAt(0, 9, 30), 30)};
    // NaN compares false with everything, so a test for `<= 0` alone would let it through. That
    // the last task still gets 9:00 shows the others moved nothing.
    QTest::newRow("tasks without a positive length take no time")
        << scheduler() << early << QList<TimeSpan> {}
        << QList<Task> {{u"zero"_qs, 0}, {u"negative"_qs, -60}, {u"nan"_qs, std::nan("")}, minutes(u"a"_qs, 15)}
        << QList<Assignment> {placed(u"a"_qs, dayAt(0, 9, 0), 15)};
    // 600 minutes exceed the 540 of the window; the task is missing from the result and the next
    // one is still tried.
    QTest::newRow("a task that fits nowhere leaves the others placed")
        << scheduler() << early << QList<TimeSpan> {} << QList<Task> {minutes(u"huge"_qs, 600), minutes(u"a"_qs, 60)}
        << QList<Assignment> {placed(u"a"_qs, dayAt(0, 9, 0), 60)};
    QTest::newRow("a window that does not open places nothing")
        << scheduler(18, 9) << early << QList<TimeSpan> {} << QList<Task> {minutes(u"a"_qs, 15)}
        << QList<Assignment> {};
    QTest::newRow("an empty window places nothing")
        << scheduler(9, 9) << early << QList<TimeSpan> {} << QList<Task> {minutes(u"a"_qs, 15)} << QList<Assignment> {};
}

void AutoSchedulerTest::schedule()
{
    QFETCH(AutoScheduler, setup);
    QFETCH(Date, from);
    QFETCH(QList<TimeSpan>, busy);
    QFETCH(QList<Task>, tasks);
    QFETCH(QList<Assignment>, expected);

    QCOMPARE(setup.schedule(tasks, busy, from, 1, CivilCalendar()), expected);
}

void AutoSchedulerTest::startsAreRoundedUpOnTheAbsoluteGrid()
{
    const AutoScheduler grid = scheduler();
    // A time on the grid stays where it is, and a thousandth of a second past it moves to the next
    // step.
    QCOMPARE(grid.ceilToGrid(Date(900 * 5)), Date(900 * 5));
    QCOMPARE(grid.ceilToGrid(Date(900 * 5 + 0.001)), Date(900 * 6));
    // Up means later, also before the reference time: -4501 goes to -4500, not away from zero to
    // -5400.
    QCOMPARE(grid.ceilToGrid(Date(-900 * 5 - 1)), Date(-900 * 5));

    // Without a grid the free time starts where `from` is.
    AutoScheduler noGrid = grid;
    noGrid.stepMinutes = 0;
    QCOMPARE(noGrid.ceilToGrid(Date(1234.5)), Date(1234.5));
    QCOMPARE(noGrid.schedule({{u"a"_qs, 60}}, {}, dayAt(0, 9, 7), 1, CivilCalendar()),
             (QList<Assignment> {{u"a"_qs, dayAt(0, 9, 7), 60}}));
}

void AutoSchedulerTest::generatedInputsKeepTheInvariants()
{
    // A fixed seed makes each run of a build draw the same cases, so the round named in a failure
    // can be repeated. An added or removed draw changes all that follow.
    QRandomGenerator random(20250312);
    const CivilCalendar calendar;
    for (int round = 0; round < 300; ++round) {
        // Opens between 6 and 10, closes between 14 and 21, with a gap of 0, 5, 10 or 15 minutes,
        // so the window has a positive length in each round.
        AutoScheduler setup = scheduler(6 + random.bounded(5), 14 + random.bounded(8), 5 * random.bounded(4));
        const int days = 1 + random.bounded(5);
        // Any second of the first day, so `from` can fall before, inside or after the window.
        const Date from = dayAt(0, 0).addingSeconds(random.bounded(24 * 3600));
        if (random.bounded(4) == 0)
            setup.skippedDays.insert(dayAt(random.bounded(days), 0));
        QList<TimeSpan> busy;
        for (int i = random.bounded(40); i > 0; --i) {
            // Starts reach from the day before the first to the day after the last, so that some
            // busy time lies outside the searched days. Lengths go down to minus ten minutes to
            // include inverted spans.
            const Date start = dayAt(-1, 0).addingSeconds(random.bounded((days + 2) * 24 * 3600));
            busy.append({start, start.addingSeconds(random.bounded(-600, 4 * 3600))});
        }
        // The ids count down and are unique within a round, which the matching of assignments to
        // tasks below needs. Some lengths are zero or negative.
        QList<Task> tasks;
        for (int i = random.bounded(30); i > 0; --i)
            tasks.append({QString::number(i), double(random.bounded(-5, 240)) * 60});

        const QString context = QStringLiteral("round %1").arg(round);
        const QList<TimeSpan> free = setup.freeIntervals(busy, from, days, calendar);
        // Works out the overlap apart from the scheduler. Spans are widened before they are tested
        // for being empty: one inverted by 10 minutes with a gap of 15 becomes a block of 20
        // minutes and must be avoided.
        const auto hitsBusy = [&](Date start, Date end) {
            return std::any_of(busy.begin(), busy.end(), [&](const TimeSpan &taken) {
                const Date widenedStart = taken.start.addingSeconds(-setup.gapAfterTask);
                const Date widenedEnd = taken.end.addingSeconds(setup.gapAfterTask);
                // Strict comparisons let a window touch the widened span without counting as a
                // hit.
                return widenedStart < widenedEnd && start < widenedEnd && end > widenedStart;
            });
        };
        for (qsizetype i = 0; i < free.size(); ++i) {
            const TimeSpan &window = free[i];
            const Date day = calendar.startOfDay(window.start);
            QVERIFY2(window.start < window.end, qPrintable(context));
            // Dereferenced without a check because the drawn hours, 6 to 21, exist on each of
            // these March days.
            QVERIFY2(window.start >= *calendar.settingTime(day, int(setup.startHour), 0), qPrintable(context));
            QVERIFY2(window.end <= *calendar.settingTime(day, int(setup.endHour), 0), qPrintable(context));
            QVERIFY2(window.start >= setup.ceilToGrid(from), qPrintable(context));
            QVERIFY2(!setup.skippedDays.contains(day), qPrintable(context));
            QVERIFY2(!hitsBusy(window.start, window.end), qPrintable(context));
            // Strictly less: windows are in order and don't even touch. Two touching windows would
            // hide that a longer task fits across both.
            if (i > 0)
                QVERIFY2(free[i - 1].end < window.start, qPrintable(context));
        }

        const QList<Assignment> placed = setup.schedule(tasks, busy, from, days, calendar);
        // Only moves forward. Tasks 3, 2, 1 with 3 and 1 placed pass, because 2 is stepped over.
        qsizetype nextTask = 0;
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const Assignment &assignment = placed[i];
            const Date end = assignment.start.addingSeconds(assignment.duration);
            // Assignments follow the order of the tasks, each task at most once.
            while (nextTask < tasks.size() && tasks[nextTask].id != assignment.id)
                ++nextTask;
            // The size check comes first, as the search may have run off the end. Stepping past
            // the match means that a second assignment of the same task finds nothing and fails.
            QVERIFY2(nextTask < tasks.size() && tasks[nextTask++].duration == assignment.duration, qPrintable(context));
            QVERIFY2(assignment.duration > 0, qPrintable(context));
            // 900 seconds is the 15-minute step that scheduler() sets in each round.
            QCOMPARE(std::fmod(assignment.start.secondsSinceReference(), 900.0), 0.0);
            // One window has to hold the whole task, so a task split over two windows would fail.
            QVERIFY2(std::any_of(
                         free.begin(), free.end(),
                         [&](const TimeSpan &window) { return window.start <= assignment.start && end <= window.end; }),
                     qPrintable(context));
            QVERIFY2(!hitsBusy(assignment.start, end), qPrintable(context));
            // Checked in both directions, since a long task can land after tasks listed later.
            // Whichever comes first must leave the gap behind it.
            for (qsizetype j = 0; j < i; ++j) {
                const Date otherEnd = placed[j].start.addingSeconds(placed[j].duration);
                QVERIFY2(otherEnd.addingSeconds(setup.gapAfterTask) <= assignment.start ||
                             end.addingSeconds(setup.gapAfterTask) <= placed[j].start,
                         qPrintable(context));
            }
        }
    }
}

// The include below brings in the meta-object code that Q_OBJECT needs for a class defined in a
// .cpp file.
TALVOR_TEST_MAIN(AutoSchedulerTest)
#include "tst_autoscheduler.moc"
