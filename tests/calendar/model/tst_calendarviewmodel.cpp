/*
 * Tests CalendarViewModel: which days a mode and an anchor show, and how the store's events and
 * reminders become the items on screen. A typical test builds its own Screen, fills its store,
 * sets the anchor, awaits a reload and then compares items, signal counts or the reload tick.
 * Races between reloads are staged with PoolGate, which blocks the global thread pool so that a
 * reload stays suspended while the test changes something. Results of stepping are checked against
 * a second source, either a fresh model or a whole read of the same range. The tests share two
 * things process-wide, the language and the thread pool; init() sets the first anew and a gate
 * gives the second back.
 */
#include "localization/Localization.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

#include <climits>
#include <map>

using namespace talvor;
using namespace talvor::test;

// Makes the enum known to QMetaType so that it can be a column of a QTest data table. The macro
// specializes a template and must stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(talvor::CalendarViewModel::Mode)

namespace {

using Mode = CalendarViewModel::Mode;

using Screen = CalendarScreen;

// Holds every thread of the global pool while it exists (or until opened), so that a reminder
// fetch started meanwhile cannot finish before its reload is suspended on it.
class PoolGate {
public:
    // Occupies the pool with one blocking job per thread. With 8 threads, 8 jobs start, each
    // reports once, and the constructor returns after collecting 8 reports. A second gate built
    // while this one is still closed would wait forever, since its jobs could not get a thread.
    PoolGate() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            // The job uses the gate's semaphores through this, so the gate must outlive it; open()
            // waits on m_finished for that reason.
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_open.acquire();
                m_finished.release();
            });
        }
        // Without this wait a fetch started right after the constructor could still be given a
        // free thread ahead of a queued job, and the test would depend on timing.
        m_started.acquire(m_threads);
    }
    // Lets a test that returns early through a failed QVERIFY or QCOMPARE still free the pool;
    // otherwise the blocked jobs would starve the tests that follow.
    ~PoolGate() { open(); }

    // Lets the held threads go and waits until they are back in the pool.
    void open()
    {
        // Safe to repeat: the first call leaves m_threads at 0, so a later one, such as the
        // destructor's, releases and acquires nothing and returns at once.
        m_open.release(m_threads);
        m_finished.acquire(m_threads);
        m_threads = 0;
    }

private:
    // Number of threads still held. It is read from the pool once, so that the permits released
    // and acquired match the jobs started even if the pool's limit changes later.
    int m_threads;
    // Three counters for the three moments in a job's life: it runs, it may go on, it is done. The
    // test thread waits on the first and last, the jobs wait on the middle one.
    QSemaphore m_started;
    QSemaphore m_open;
    QSemaphore m_finished;
};

// Renders days as local wall time, with the hour included so that a day not starting at midnight
// shows up. On 30 March 2025 the clock goes forward, and adding 24 hours to that midnight would
// read "Mon 31.03 01:00" instead of 00:00.
QStringList dayTexts(const QList<Date> &days)
{
    QStringList texts;
    for (Date day : days)
        texts.append(day.toDateTime().toLocalTime().toString(QStringLiteral("ddd dd.MM HH:mm")));
    return texts;
}

} // namespace

// Qt Test runs every private slot as a test, except that a slot ending in _data fills the rows for
// the slot of the same name and init() runs before each test function and each row. A new test
// therefore needs its declaration here as well as its body.
class CalendarViewModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The language is shared by the whole process and failureReports() leaves it at Russian, while
    // several tests compare English texts.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void startsInTheWeekAtNow();
    void visibleDays_data();
    void visibleDays();
    void visibleDaysAfterSteps_data();
    void visibleDaysAfterSteps();
    void monthGrid_data();
    void monthGrid();
    void dayCountIsClampedAndSwitchesToDays_data();
    void dayCountIsClampedAndSwitchesToDays();
    void stepsByPeriod_data();
    void stepsByPeriod();
    void stepsBeyondTheCalendarLeaveTheAnchor();
    void settersNotifyOnlyOnChange();

    void reloadReadsTheVisibleRange();
    void reminderLengths();
    void reloadWithoutAccessKeepsTheItems();
    void anOverlappedReloadWritesNothing();
    void aReloadWhoseRangeMovedWritesNothing();
    void aCancelledReloadWritesNothing();
    void theEventsComeFirstUntilRemindersWereShown();
    void reloadAfterTheModelIsGone();
    void aStepShowsTheRemindersReadBefore();
    void aStepDuringAReloadReadsTheRemindersToo();
    void stepsShowWhatAWholeReadShows_data();
    void stepsShowWhatAWholeReadShows();
    void aStepReadsTheKeptDaysAgainAfterAChange();
    void aStepVouchesOnlyForTheDaysItKept();
    void stepsWithinTheDaysReadShowTheEventsRead();
    void daysAheadShowWhatAWholeReadShows_data();
    void daysAheadShowWhatAWholeReadShows();

    void dayItemsOfToday();
    void dayItemsOfAnotherDay();
    void itemOfOneStoreObject();
    void defaultEventCalendar();
    void colorText_data();
    void colorText();
    void failureReports();
    void columnLayoutsFollowTheReloads();
    void summariesReadTheLoadedItems();
};

// The fixture's clock stands on Saturday 1 March 2025, 13:00 in Berlin.

void CalendarViewModelTest::startsInTheWeekAtNow()
{
    // A new model shows the week but already carries a day count of 1, which comes into play when
    // the mode turns to Days. It reads nothing by itself: the items are empty and the tick is 0
    // until a reload is asked for.
    Screen screen;
    QCOMPARE(screen.model.mode(), Mode::Week);
    QCOMPARE(screen.model.anchorDate(), screen.tree.clock().now());
    QCOMPARE(screen.model.dayCount(), 1);
    QVERIFY(screen.model.items().isEmpty());
    QCOMPARE(screen.model.reloadTick(), 0);
    QCOMPARE(CalendarViewModel::text(CalendarViewModel::EditorConflict::Changed),
             u"Changed in another app — saving paused"_qs);
}

void CalendarViewModelTest::visibleDays_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<Date>("anchor");
    QTest::addColumn<QStringList>("days");
    QTest::addColumn<Date>("rangeEnd");

    QTest::newRow("three day columns") << Mode::Days << 3 << local(2025, 3, 10, 15, 30)
                                       << QStringList {u"Mon 10.03 00:00"_qs, u"Tue 11.03 00:00"_qs,
                                                       u"Wed 12.03 00:00"_qs}
                                       << local(2025, 3, 13);
    // The week runs seven days from the anchor's own day and does not snap to Monday: Thursday 13
    // March leads to Wednesday 19 March. The range end is exclusive, the midnight that begins 20
    // March.
    QTest::newRow("a week from its anchor")
        << Mode::Week << 1 << local(2025, 3, 13, 8)
        << QStringList {u"Thu 13.03 00:00"_qs, u"Fri 14.03 00:00"_qs, u"Sat 15.03 00:00"_qs, u"Sun 16.03 00:00"_qs,
                        u"Mon 17.03 00:00"_qs, u"Tue 18.03 00:00"_qs, u"Wed 19.03 00:00"_qs}
        << local(2025, 3, 20);
    // Sunday 30 March has 23 hours, so these two days span 47 hours. Both must still begin at
    // local midnight, and the range must end at the midnight of 1 April.
    QTest::newRow("a week over the clock change")
        << Mode::Days << 2 << local(2025, 3, 30, 12) << QStringList {u"Sun 30.03 00:00"_qs, u"Mon 31.03 00:00"_qs}
        << local(2025, 4, 1);
}

void CalendarViewModelTest::visibleDays()
{
    QFETCH(Mode, mode);
    QFETCH(int, dayCount);
    QFETCH(Date, anchor);
    QFETCH(QStringList, days);
    QFETCH(Date, rangeEnd);

    Screen screen;
    // The count goes in before the mode because setDayCount() switches to Days. The other way
    // round, the week row would be tested as a single day column.
    screen.model.setDayCount(dayCount);
    screen.model.setMode(mode);
    screen.model.setAnchorDate(anchor);
    QCOMPARE(dayTexts(screen.model.visibleDays()), days);
    QCOMPARE(screen.model.rangeStart(), screen.model.visibleDays().first());
    QCOMPARE(screen.model.rangeEnd(), rangeEnd);
}

// The model keeps the visible days it worked out and shares them with the next step's: after
// each step they are those of a model shown the same days at once. Steps go either way, by a
// day or by more than the row holds, over the clock change, and with the row made longer or
// shorter (a count of 0 keeps the week).
void CalendarViewModelTest::visibleDaysAfterSteps_data()
{
    // The two lists run in parallel: entry n of counts is applied first, then the model is shifted
    // by entry n of shifts. They must have the same length, because the test indexes both with the
    // same step.
    QTest::addColumn<Date>("anchor");
    QTest::addColumn<QList<int>>("shifts");
    QTest::addColumn<QList<int>>("counts");

    QTest::newRow("a week, a day on and back")
        << local(2025, 3, 10, 12) << QList<int>{1, -1, -1, 1, 1} << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("a week over the clock change")
        << local(2025, 3, 27, 23, 30) << QList<int>{1, 1, 1, -1, -1, -1, -1, 3} << QList<int>{0, 0, 0, 0, 0, 0, 0, 0};
    // Each shift exceeds the three days shown, so the old and new rows share no day. The anchor
    // goes from 10 March to 15, 11, 19, 9 and 16 March.
    QTest::newRow("further than the row")
        << local(2025, 3, 10, 12) << QList<int>{5, -4, 8, -10, 7} << QList<int>{3, 3, 3, 3, 3};
    // A shift of 0 isolates the change of length: the row grows from 3 to 6 days on 29 March, then
    // shrinks from 6 to 2 on 27 March. The last step returns to the week.
    QTest::newRow("the row longer and shorter")
        << local(2025, 3, 28, 1) << QList<int>{0, 1, 0, -2, 0, 1} << QList<int>{3, 3, 6, 6, 2, 0};
}

void CalendarViewModelTest::visibleDaysAfterSteps()
{
    QFETCH(Date, anchor);
    QFETCH(QList<int>, shifts);
    QFETCH(QList<int>, counts);

    const auto show = [](Screen &screen, int count) {
        if (count > 0)
            screen.model.setDayCount(count);
        else
            screen.model.setMode(Mode::Week);
    };
    Screen stepped;
    // Asking for the visible days once before the loop gives the model a row to carry over, so
    // that the first step already starts from kept days.
    stepped.model.setAnchorDate(anchor);
    (void)stepped.model.visibleDays();
    for (qsizetype step = 0; step < shifts.size(); ++step) {
        show(stepped, counts.at(step));
        stepped.model.shiftDays(shifts.at(step));
        // A new model for each step has no kept days to draw on, so its row is worked out from the
        // anchor and mode alone.
        Screen fresh;
        show(fresh, counts.at(step));
        fresh.model.setAnchorDate(stepped.model.anchorDate());
        // The texts come first because a mismatch in them is readable in the test log. The dates
        // themselves are then compared too, as the texts leave out the year and the seconds.
        QCOMPARE(dayTexts(stepped.model.visibleDays()), dayTexts(fresh.model.visibleDays()));
        QCOMPARE(stepped.model.visibleDays(), fresh.model.visibleDays());
    }
}

void CalendarViewModelTest::monthGrid_data()
{
    QTest::addColumn<Date>("anchor");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("count");

    // The grid is made of whole weeks from Monday to Sunday. February 2027 begins on a Monday and
    // has 28 days, so it needs no days of its neighbours and stays at four weeks.
    QTest::newRow("February from a Monday")
        << local(2027, 2, 17) << u"Mon 01.02 00:00"_qs << u"Sun 28.02 00:00"_qs << 28;
    QTest::newRow("five weeks") << local(2025, 4, 30, 23) << u"Mon 31.03 00:00"_qs << u"Sun 04.05 00:00"_qs << 35;
    // 1 March 2025 is a Saturday, so five days of February lead the grid. With the 31 days of
    // March that makes 36, one more than five weeks hold, and the grid grows to 42.
    QTest::newRow("six weeks") << local(2025, 3, 1) << u"Mon 24.02 00:00"_qs << u"Sun 06.04 00:00"_qs << 42;
}

void CalendarViewModelTest::monthGrid()
{
    QFETCH(Date, anchor);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, count);

    Screen screen;
    screen.model.setMode(Mode::Month);
    screen.model.setAnchorDate(anchor);
    const QStringList days = dayTexts(screen.model.visibleDays());
    QCOMPARE(days.size(), count);
    QCOMPARE(days.first(), first);
    QCOMPARE(days.last(), last);
    // The range covers the whole grid, including the days of neighbouring months, and ends at the
    // midnight after the last one.
    QCOMPARE(screen.model.rangeEnd(), screen.model.calendar().addingDays(screen.model.visibleDays().last(), 1));
}

void CalendarViewModelTest::dayCountIsClampedAndSwitchesToDays_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("countSignals");

    // A count is held between 1 and 6. A new model already has 1, so 0 and -5 both end at the
    // value it had and send no signal, while 9 becomes 6 and sends one.
    QTest::newRow("zero") << Mode::Days << 0 << 1 << 0;
    QTest::newRow("negative") << Mode::Days << -5 << 1 << 0;
    QTest::newRow("too many") << Mode::Days << 9 << 6 << 1;
    // The count stays at 1 and is not announced, yet the mode must still change from Week to Days.
    // Returning early on an equal count would break this.
    QTest::newRow("same count from the week") << Mode::Week << 1 << 1 << 0;
    QTest::newRow("from the month") << Mode::Month << 4 << 4 << 1;
}

void CalendarViewModelTest::dayCountIsClampedAndSwitchesToDays()
{
    QFETCH(Mode, mode);
    QFETCH(int, count);
    QFETCH(int, stored);
    QFETCH(int, countSignals);

    Screen screen;
    // The mode is set before the spies are attached, so they count what setDayCount() sends and
    // nothing of the setup.
    screen.model.setMode(mode);
    QSignalSpy counts(&screen.model, &CalendarViewModel::dayCountChanged);
    QSignalSpy modes(&screen.model, &CalendarViewModel::modeChanged);
    screen.model.setDayCount(count);
    QCOMPARE(screen.model.dayCount(), stored);
    QCOMPARE(screen.model.mode(), Mode::Days);
    QCOMPARE(counts.count(), countSignals);
    QCOMPARE(modes.count(), mode == Mode::Days ? 0 : 1);
}

void CalendarViewModelTest::stepsByPeriod_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<Date>("anchor");
    QTest::addColumn<int>("periods");
    QTest::addColumn<Date>("expected");

    // A period is as many days as there are columns: with 3 columns, one period back from 10 March
    // is 7 March, at the same time of day.
    QTest::newRow("day columns back") << Mode::Days << 3 << local(2025, 3, 10, 15, 30) << -1
                                      << local(2025, 3, 7, 15, 30);
    // A week is seven calendar days, not 168 hours. From 27 March 09:00 to 3 April 09:00 just 167
    // hours pass, and counting hours would land on 10:00.
    QTest::newRow("weeks keep the wall time over the clock change")
        << Mode::Week << 1 << local(2025, 3, 27, 9) << 1 << local(2025, 4, 3, 9);
    // February 2025 has no 31st, so the day is cut to the 28th and the hour stays.
    QTest::newRow("month clamps the day") << Mode::Month << 1 << local(2025, 3, 31, 10) << -1 << local(2025, 2, 28, 10);
    QTest::newRow("no step") << Mode::Month << 1 << local(2025, 3, 31, 10) << 0 << local(2025, 3, 31, 10);
}

void CalendarViewModelTest::stepsByPeriod()
{
    QFETCH(Mode, mode);
    QFETCH(int, dayCount);
    QFETCH(Date, anchor);
    QFETCH(int, periods);
    QFETCH(Date, expected);

    Screen screen;
    screen.model.setDayCount(dayCount);
    screen.model.setMode(mode);
    screen.model.setAnchorDate(anchor);
    screen.model.stepPeriod(periods);
    QCOMPARE(screen.model.anchorDate(), expected);
    // Contrasts the two ways to move: shiftDays() counts days whatever the mode. In the week row
    // the anchor goes on from 3 April to 2 April, and not back to where it started. With 0 periods
    // neither call moves it.
    screen.model.shiftDays(-periods);
    QVERIFY(screen.model.anchorDate() != expected || periods == 0);
}

void CalendarViewModelTest::stepsBeyondTheCalendarLeaveTheAnchor()
{
    // Products beyond the integer range saturate; the calendar cannot go that far and the
    // anchor stays.
    Screen screen;
    const Date anchor = screen.model.anchorDate();
    for (const Mode mode : {Mode::Days, Mode::Week, Mode::Month}) {
        // The first pass leaves Days with 6 columns. The count is not set again in the later
        // passes, since setDayCount() would pull the model back out of Week or Month.
        screen.model.setMode(mode);
        if (mode == Mode::Days)
            screen.model.setDayCount(6);
        // INT_MAX / 3 is 715827882, which fits an int until it is multiplied. Times 6 columns it
        // is 4294967292, and in wrapping 32-bit arithmetic that would become -4: a plausible step
        // four days back in place of no step.
        for (const int periods : {INT_MAX, INT_MIN, INT_MAX / 3}) {
            screen.model.stepPeriod(periods);
            QCOMPARE(screen.model.anchorDate(), anchor);
        }
    }
    // INT_MIN has no positive counterpart in an int, so it also covers code that would negate the
    // number of days.
    screen.model.shiftDays(INT_MIN);
    QCOMPARE(screen.model.anchorDate(), anchor);
}

void CalendarViewModelTest::settersNotifyOnlyOnChange()
{
    Screen screen;
    CalendarViewModel &model = screen.model;
    QSignalSpy anchors(&model, &CalendarViewModel::anchorDateChanged);
    QSignalSpy modes(&model, &CalendarViewModel::modeChanged);
    QSignalSpy selections(&model, &CalendarViewModel::selectedIDChanged);
    QSignalSpy scheduled(&model, &CalendarViewModel::recentlyScheduledIDChanged);
    QSignalSpy conflicts(&model, &CalendarViewModel::editorConflictChanged);

    // Every setter is called at least once with the value already held. One second is enough to
    // count as a new anchor, Week is the mode a new model starts in, and the selection sends two
    // signals: one when it is set and one when it is cleared.
    model.setAnchorDate(model.anchorDate());
    model.setAnchorDate(model.anchorDate().addingSeconds(1));
    model.setMode(Mode::Week);
    model.setMode(Mode::Month);
    model.setSelectedID(u"event-a"_qs);
    model.setSelectedID(u"event-a"_qs);
    model.setSelectedID(std::nullopt);
    model.setRecentlyScheduledID(u"reminder-r"_qs);
    model.setRecentlyScheduledID(u"reminder-r"_qs);
    model.setEditorConflict(CalendarViewModel::EditorConflict::Deleted);
    model.setEditorConflict(CalendarViewModel::EditorConflict::Deleted);
    QCOMPARE(anchors.count(), 1);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(selections.count(), 2);
    QCOMPARE(scheduled.count(), 1);
    QCOMPARE(conflicts.count(), 1);
}

void CalendarViewModelTest::reloadReadsTheVisibleRange()
{
    Screen screen;
    const StoreCalendar hiddenCalendar = screen.tree.addCalendar(u"Hidden"_qs);
    const StoreCalendar hiddenList = screen.tree.addCalendar(u"Hidden list"_qs, EntityType::Reminder);
    // One hidden entry is an event calendar and the other a reminder list, as the same setting
    // filters both kinds.
    screen.settings.setHiddenCalendarIDs({hiddenCalendar.identifier, hiddenList.identifier});
    screen.model.setDayCount(2);
    screen.model.setAnchorDate(local(2025, 3, 10, 15));

    // The range is 10 March 00:00 up to but not including 12 March 00:00. An event counts if it
    // overlaps it, so "Overnight" from the evening before is in and keeps its true start and its
    // 180 minutes. A reminder counts by its due time: the one at the start is in, the one at 12
    // March 00:00 is out.
    screen.putEvent(u"Review"_qs, local(2025, 3, 11, 9), local(2025, 3, 11, 10));
    screen.putEvent(u"Overnight"_qs, local(2025, 3, 9, 22), local(2025, 3, 10, 1));
    screen.putEvent(u"Next week"_qs, local(2025, 3, 12, 9), local(2025, 3, 12, 10));
    screen.putEvent(u"Secret"_qs, local(2025, 3, 10, 9), local(2025, 3, 10, 10), hiddenCalendar);
    screen.putReminder(u"At the start"_qs, local(2025, 3, 10));
    screen.putReminder(u"At the end"_qs, local(2025, 3, 12));
    screen.putReminder(u"Done"_qs, local(2025, 3, 10, 11), std::nullopt, true);
    screen.putReminder(u"Undated"_qs, std::nullopt);
    screen.putReminder(u"In a hidden list"_qs, local(2025, 3, 10, 12), hiddenList);

    QSignalSpy items(&screen.model, &CalendarViewModel::itemsChanged);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    screen.reload();
    // Events in store order, then reminders in store order; completed ones are kept.
    QCOMPARE(itemLines(screen.model.items()),
             (QStringList {u"Overnight 09 22:00 180"_qs, u"Review 11 09:00 60"_qs, u"At the start 10 00:00 60"_qs,
                           u"Done 10 11:00 60"_qs}));
    // One reload publishes once: events and reminders arrive in a single itemsChanged, so no view
    // sees half a list.
    QCOMPARE(items.count(), 1);
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(screen.model.reloadTick(), 1);

    // An event without a calendar is never hidden.
    const EventPtr loose = std::make_shared<Event>();
    loose->setStartDate(local(2025, 3, 10, 9));
    QVERIFY(screen.model.plannedItem(loose));
}

void CalendarViewModelTest::reminderLengths()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putReminder(u"Planned"_qs, local(2025, 3, 10, 9));
    screen.putReminder(u"Unplanned"_qs, local(2025, 3, 10, 11));
    screen.putReminder(u"Zero"_qs, local(2025, 3, 10, 10));
    // Lengths are stored in seconds: 2700 become the 45 minutes expected below. A stored length of
    // 0 counts as no length, so "Zero" takes the default like "Unplanned".
    QVERIFY(screen.schedules.setSchedule(u"Planned"_qs, std::nullopt, 2700, true).hasValue());
    QVERIFY(screen.schedules.setSchedule(u"Zero"_qs, std::nullopt, 0, true).hasValue());

    // The expected starts run 09:00, 11:00, 10:00: a reload does not sort reminders by time.
    screen.reload();
    QCOMPARE(itemLines(screen.model.items()),
             (QStringList {u"Planned 10 09:00 45"_qs, u"Unplanned 10 11:00 60"_qs, u"Zero 10 10:00 60"_qs}));

    // The default length is read at each reload. The two reminders without a length of their own
    // drop from 60 to 20 minutes, and "Planned" keeps its 45.
    screen.settings.setReminderDurationMinutes(20);
    screen.reload();
    QCOMPARE(itemLines(screen.model.items()),
             (QStringList {u"Planned 10 09:00 45"_qs, u"Unplanned 10 11:00 20"_qs, u"Zero 10 10:00 20"_qs}));
    QCOMPARE(screen.model.reloadTick(), 2);
}

void CalendarViewModelTest::reloadWithoutAccessKeepsTheItems()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putReminder(u"Task"_qs, local(2025, 3, 10, 9));
    screen.reload();
    QCOMPARE(screen.model.items().size(), 1);

    // Access is withdrawn after a successful load. A reload must then leave the last items and the
    // tick alone rather than replace them with the nothing that a store without access returns.
    screen.tree.grant(AuthorizationStatus::Denied);
    screen.storeGateway.refreshAccess();
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    screen.reload();
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(screen.model.items().size(), 1);
    // The day list has no check of its own: without access the store gives nothing.
    QVERIFY(screen.dayItems(local(2025, 3, 10)).isEmpty());
}

void CalendarViewModelTest::anOverlappedReloadWritesNothing()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putReminder(u"Task"_qs, local(2025, 3, 10, 9));
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);

    // The first reload is still waiting for its reminders when the second one starts: only
    // the second one writes, whichever of the two resumes first.
    PoolGate gate;
    QCoro::Task<> first = screen.model.reload();
    screen.addReminder(u"Added meanwhile"_qs, local(2025, 3, 10, 10));
    screen.tree.clock().advance(1);
    QCoro::Task<> second = screen.model.reload();
    gate.open();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    // A single tick shows that one of the two wrote, and the title added between them shows that
    // it was the second. The titles are sorted because their order is not the point here.
    QCOMPARE(ticks.count(), 1);
    QStringList titles = titlesOf(screen.model.items());
    titles.sort();
    QCOMPARE(titles, (QStringList {u"Added meanwhile"_qs, u"Task"_qs}));
}

void CalendarViewModelTest::aReloadWhoseRangeMovedWritesNothing()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putReminder(u"Task"_qs, local(2025, 3, 10, 9));
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);

    // The optional allows two gates one after the other in the same test. PoolGate cannot be
    // copied or moved because of its semaphores, hence the construction in place.
    std::optional<PoolGate> gate(std::in_place);
    QCoro::Task<> reload = screen.model.reload();
    screen.model.stepPeriod(1);
    gate->open();
    waitForTask(std::move(reload));
    QCOMPARE(ticks.count(), 0);

    // Moving the anchor within its day keeps the range: that reload still writes.
    screen.model.stepPeriod(-1);
    // emplace() destroys the old gate first, which is open already and so has nothing to wait for,
    // and then holds the threads again.
    gate.emplace();
    QCoro::Task<> sameRange = screen.model.reload();
    // From 00:00 to 18:00 on 10 March the anchor changes but the week still begins at that day's
    // midnight. What invalidates a reload is a different range, not a different anchor.
    screen.model.setAnchorDate(local(2025, 3, 10, 18));
    gate->open();
    waitForTask(std::move(sameRange));
    QCOMPARE(ticks.count(), 1);
}

void CalendarViewModelTest::aCancelledReloadWritesNothing()
{
    Screen screen;
    screen.putReminder(u"Task"_qs, screen.tree.clock().now());
    std::stop_source cancellation;
    PoolGate gate;
    QCoro::Task<> reload = screen.model.reload(cancellation.get_token());
    // The stop is requested while the reload is suspended. The task still runs to its end once the
    // gate opens, so it can be awaited, but it leaves items and tick as they were.
    cancellation.request_stop();
    gate.open();
    waitForTask(std::move(reload));
    QCOMPARE(screen.model.reloadTick(), 0);
    QVERIFY(screen.model.items().isEmpty());
}

void CalendarViewModelTest::theEventsComeFirstUntilRemindersWereShown()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putEvent(u"Review"_qs, local(2025, 3, 11, 10), local(2025, 3, 11, 11));
    screen.putReminder(u"Task"_qs, local(2025, 3, 10, 9));
    // Called before the first reload: until the shared read begins, reloads then show events alone
    // and do not wait for reminders.
    screen.model.leaveRemindersToSharedRead();
    QList<QStringList> shown;
    connect(&screen.model, &CalendarViewModel::itemsChanged, this,
            [&] { shown.append(titlesOf(screen.model.items())); });

    // With every worker held no read of the reminders can end: the reloads before the shared
    // read show the week's events at once and are done, without waiting for one.
    {
        PoolGate gate;
        QCoro::Task<> reload = screen.model.reload();
        // isReady() right after the call proves that the coroutine never suspended. With the pool
        // held, a reload that waited for reminders could not be done here.
        QVERIFY(reload.isReady());
        QCoro::Task<> step = screen.model.reloadRange();
        QVERIFY(step.isReady());
        QCOMPARE(shown, (QList<QStringList> {{u"Review"_qs}, {u"Review"_qs}}));

        // The shared read's ticket ends that: a reload after it reads the reminders itself,
        // shows nothing until it has them, and overtakes the shared read.
        shown.clear();
        // The ticket marks this moment as the start of a reload. It is passed to showReload()
        // later, which can then tell whether a newer reload has begun in between.
        const std::optional<CalendarViewModel::ReloadTicket> ticket = screen.model.beginReload();
        QVERIFY(ticket);
        QCoro::Task<QList<ReminderPtr>> shared = screen.storeGateway.allReminders();
        QCoro::Task<> after = screen.model.reload();
        QVERIFY(!after.isReady());
        // The gate must open before anything is awaited in this block, since both the reload and
        // the shared read need a pool thread to finish.
        gate.open();
        waitForTask(std::move(after));
        // The reload started after the ticket has already written, so this result is out of date
        // and must be dropped. The single entry in shown, checked below, proves that it was.
        screen.model.showReload(*ticket, waitForTask(std::move(shared)));
    }
    QCOMPARE(shown, (QList<QStringList> {{u"Review"_qs, u"Task"_qs}}));

    // The shared read shows the reminders with the events it reads.
    Screen start;
    start.model.setAnchorDate(local(2025, 3, 10));
    start.putEvent(u"Review"_qs, local(2025, 3, 11, 10), local(2025, 3, 11, 11));
    start.putReminder(u"Task"_qs, local(2025, 3, 10, 9));
    start.model.leaveRemindersToSharedRead();
    waitForTask(start.model.reload());
    QCOMPARE(titlesOf(start.model.items()), QStringList {u"Review"_qs});
    const std::optional<CalendarViewModel::ReloadTicket> ticket = start.model.beginReload();
    QVERIFY(ticket);
    start.model.showReload(*ticket, waitForTask(start.storeGateway.allReminders()));
    QCOMPARE(titlesOf(start.model.items()), (QStringList {u"Review"_qs, u"Task"_qs}));
    // The first tick came from the reload that showed events alone, the second from showReload().
    QCOMPARE(start.model.reloadTick(), 2);

    // Once the reminders are shown, a reload shows nothing until its read ended, and then
    // events and reminders together: no reminder leaves and comes back, also when the store
    // changes during the read.
    shown.clear();
    connect(&start.model, &CalendarViewModel::itemsChanged, this,
            [&] { shown.append(titlesOf(start.model.items())); });
    {
        PoolGate gate;
        QCoro::Task<> reload = start.model.reload();
        start.addReminder(u"Added meanwhile"_qs, local(2025, 3, 10, 10));
        start.tree.clock().advance(1);
        QVERIFY(shown.isEmpty());
        gate.open();
        waitForTask(std::move(reload));
    }
    waitForTask(start.model.reload());
    // Two reloads gave two lists. The first may or may not hold the reminder added during its
    // read, so the loop asks both lists for "Task" and the last one alone for the addition.
    QCOMPARE(shown.size(), 2);
    for (const QStringList &titles : std::as_const(shown))
        QVERIFY2(titles.contains(u"Task"_qs), qPrintable(titles.join(u", "_qs)));
    QVERIFY(shown.last().contains(u"Added meanwhile"_qs));
}

void CalendarViewModelTest::aStepShowsTheRemindersReadBefore()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putReminder(u"This week"_qs, local(2025, 3, 11, 9));
    screen.putReminder(u"Next week"_qs, local(2025, 3, 18, 9));
    screen.putEvent(u"Review"_qs, local(2025, 3, 18, 10), local(2025, 3, 18, 11));
    // A step before any reload reads the reminders.
    waitForTask(screen.model.reloadRange());
    QCOMPARE(titlesOf(screen.model.items()), QStringList {u"This week"_qs});

    // With every worker held, the step to the next week shows its events and the reminders
    // read before, at once.
    {
        PoolGate gate;
        screen.model.stepPeriod(1);
        screen.tree.clock().advance(1);
        QCoro::Task<> step = screen.model.reloadRange();
        // Compared while the gate is still closed, so these reminders cannot come from a new read.
        // The earlier read must have kept reminders outside its own week too: "Next week" on 18
        // March was not visible then.
        QCOMPARE(titlesOf(screen.model.items()), (QStringList {u"Review"_qs, u"Next week"_qs}));
        gate.open();
        waitForTask(std::move(step));
    }

    // Once the store tells of a change, the next step reads them again.
    QSignalSpy changed(&screen.storeGateway.store(), &EventStore::changed);
    screen.addReminder(u"Added"_qs, local(2025, 3, 19, 9));
    QVERIFY(changed.wait());
    screen.tree.clock().advance(1);
    waitForTask(screen.model.reloadRange());
    QStringList titles = titlesOf(screen.model.items());
    titles.sort();
    QCOMPARE(titles, (QStringList {u"Added"_qs, u"Next week"_qs, u"Review"_qs}));
}

void CalendarViewModelTest::aStepDuringAReloadReadsTheRemindersToo()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putReminder(u"Task"_qs, local(2025, 3, 12, 9));
    screen.reload();

    // A write reloads while the user steps a day: the step does not show the reminders from
    // before the write, and the overtaken reload writes nothing.
    PoolGate gate;
    QCoro::Task<> written = screen.model.reload();
    screen.addReminder(u"Added meanwhile"_qs, local(2025, 3, 12, 10));
    screen.tree.clock().advance(1);
    // The week moves from 10 to 16 March to 11 to 17 March. Both reminders are due on 12 March,
    // inside either range, so a missing one points to stale reminders and not to the step.
    screen.model.setAnchorDate(local(2025, 3, 11));
    QCoro::Task<> step = screen.model.reloadRange();
    gate.open();
    waitForTask(std::move(written));
    waitForTask(std::move(step));
    QStringList titles = titlesOf(screen.model.items());
    titles.sort();
    QCOMPARE(titles, (QStringList {u"Added meanwhile"_qs, u"Task"_qs}));
}

void CalendarViewModelTest::reloadAfterTheModelIsGone()
{
    auto screen = std::make_unique<Screen>();
    screen->putReminder(u"Task"_qs, screen->tree.clock().now());
    // The task outlives the model; it must come back without touching it.
    auto model = std::make_unique<CalendarViewModel>(screen->storeGateway, screen->schedules, screen->settings,
                                                     screen->tree.clock());
    PoolGate gate;
    QCoro::Task<> reload = model->reload();
    QCoro::Task<QList<PlannedItem>> day = model->loadDayItems(screen->tree.clock().now(), true);
    // Both tasks are suspended on the held pool at this point. On resuming they must notice that
    // the model is gone: the reload simply ends and the day list comes back empty.
    model.reset();
    gate.open();
    waitForTask(std::move(reload));
    QVERIFY(waitForTask(std::move(day)).isEmpty());
}

namespace {

// The items shown, each as its title, start and end, in their order.
QStringList shownOf(const QList<PlannedItem> &items)
{
    QStringList shown;
    for (const PlannedItem &item : items)
        shown.append(item.title() + u'@' + item.start().toDateTime().toString(Qt::ISODate) + u'/' +
                     item.end().toDateTime().toString(Qt::ISODate));
    return shown;
}

// What a whole read of the model's range shows.
QStringList wholeReadOf(CalendarScreen &screen)
{
    QList<PlannedItem> items;
    for (EventPtr &event : screen.storeGateway.events(screen.model.rangeStart(), screen.model.rangeEnd()))
        items.append(PlannedItem::event(std::move(event)));
    return shownOf(items);
}

// The items near each day shown hold every item that reaches into it (by the time grid's rule:
// the timed ones that overlap it, and those of no length within it), in the items' order.
void checkItemsNearEachDay(CalendarViewModel &model)
{
    const CivilCalendar &calendar = model.calendar();
    for (const Date day : model.visibleDays()) {
        const Date dayStart = calendar.startOfDay(day);
        const Date dayEnd = *calendar.startOfNextDay(dayStart);
        const auto reaching = [dayStart, dayEnd](const QList<PlannedItem> &items) {
            QList<PlannedItem> in;
            for (const PlannedItem &item : items) {
                const Date start = item.start();
                // An end before the start is treated as no length, so such an item falls under the
                // rule for a single moment.
                const Date end = std::max(item.end(), start);
                // Both ends are half open. "Until midnight" ends on 17 March 00:00 and does not
                // reach into the 17th, as the day's start is not before its end. "At midnight" has
                // no length at that same moment: it belongs to the 17th and not to the 16th, whose
                // end it does not precede.
                if (start < dayEnd && (dayStart < end || (start == end && !(start < dayStart))))
                    in.append(item);
            }
            return shownOf(in);
        };
        // itemsNear() may return more than the day needs, so both sides go through the same filter
        // before they are compared. What fails is a missing item, a changed one or a different
        // order.
        QCOMPARE(reaching(model.itemsNear(dayStart, dayEnd)), reaching(model.items()));
    }
}

// Events that reach over a day's edges, or stand on them, around the week of Monday 10 March
// 2025 in Berlin.
void putEdgeEvents(CalendarScreen &screen)
{
    // Writes the iCalendar text itself, for all-day and repeating events. The uid serves as file
    // name, UID and title alike.
    const auto put = [&screen](const QString &uid, const QString &lines) {
        screen.tree.put(screen.tree.calendar(), uid + u".ics"_qs,
                        GatewayFixture::calendarFile({u"BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\nSUMMARY:%1\n%2"
                                                      u"END:VEVENT"_qs.arg(uid, lines)}));
    };
    screen.putEvent(u"Overnight"_qs, local(2025, 3, 11, 22), local(2025, 3, 12, 2));
    screen.putEvent(u"Three days"_qs, local(2025, 3, 9, 10), local(2025, 3, 12, 10));
    screen.putEvent(u"Until midnight"_qs, local(2025, 3, 16, 23), local(2025, 3, 17));
    screen.putEvent(u"At midnight"_qs, local(2025, 3, 17), local(2025, 3, 17));
    screen.putEvent(u"Month"_qs, local(2025, 3, 1), local(2025, 4, 1));
    // Two events with the same start, put as b before a and with different ends, so that a step
    // that merges days in another order than a whole read is noticed.
    screen.putEvent(u"Same start b"_qs, local(2025, 3, 13, 9), local(2025, 3, 13, 10));
    screen.putEvent(u"Same start a"_qs, local(2025, 3, 13, 9), local(2025, 3, 13, 11));
    // In iCalendar the end date is exclusive: this covers 15, 16 and 17 March, and the holiday
    // below covers 10 March alone.
    put(u"Weekend"_qs, u"DTSTART;VALUE=DATE:20250315\nDTEND;VALUE=DATE:20250318\n"_qs);
    put(u"Holiday"_qs, u"DTSTART;VALUE=DATE:20250310\nDTEND;VALUE=DATE:20250311\n"_qs);
    // Given in UTC, the first occurrence runs from 00:30 to 01:30 on 6 March in Berlin, so its UTC
    // date and its local day differ. The 30 occurrences put one into each day the week tests step
    // through.
    put(u"Daily"_qs, u"DTSTART:20250305T233000Z\nDTEND:20250306T003000Z\nRRULE:FREQ=DAILY;COUNT=30\n"_qs);
}

} // namespace

void CalendarViewModelTest::stepsShowWhatAWholeReadShows_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QList<int>>("steps");

    QTest::newRow("week, day by day ahead and back") << Mode::Week << QList<int>{1, 1, 1, 1, -1, -1, -1, -1, -1, -1};
    // The anchor visits 13, 8, 14, 8, 15 and 7 March. Steps of 5 or 6 leave two days or one in
    // common with the week before, steps of 7 or 8 leave none.
    QTest::newRow("week, several days at once") << Mode::Week << QList<int>{3, -5, 6, -6, 7, -8};
    // Into the days a step read ahead, past them, and back over days let go.
    QTest::newRow("week, past the days read ahead")
        << Mode::Week << QList<int>{1, 6, 1, 1, -1, -9, -1, -1, 8, 8, -14, 2, -3};
    // With a single day shown, a step never shares a day with the one before it.
    QTest::newRow("one day") << Mode::Days << QList<int>{1, 1, 1, -1, -1, -1, -1, -1, 2};
    // The anchors 17, 3, 31 and 1 March all lie in the same month, so the grid stays at 24
    // February to 6 April and each step asks again for the range already shown.
    QTest::newRow("month grid") << Mode::Month << QList<int>{7, -14, 28, -30};
}

void CalendarViewModelTest::stepsShowWhatAWholeReadShows()
{
    QFETCH(Mode, mode);
    QFETCH(QList<int>, steps);
    Screen screen;
    putEdgeEvents(screen);
    screen.model.setMode(mode);
    screen.model.setAnchorDate(local(2025, 3, 10));
    waitForTask(screen.model.reload());
    QCOMPARE(shownOf(screen.model.items()), wholeReadOf(screen));
    checkItemsNearEachDay(screen.model);
    for (const int days : std::as_const(steps)) {
        screen.model.shiftDays(days);
        waitForTask(screen.model.reloadRange());
        const QStringList shown = shownOf(screen.model.items());
        // Guards the comparison below, which would also pass if both lists were empty. The event
        // named "Month" covers all of March, so something must be shown.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, wholeReadOf(screen));
        checkItemsNearEachDay(screen.model);
    }
}

void CalendarViewModelTest::aStepReadsTheKeptDaysAgainAfterAChange()
{
    Screen screen;
    putEdgeEvents(screen);
    screen.model.setAnchorDate(local(2025, 3, 10));
    waitForTask(screen.model.reload());

    // A change the store told of between steps.
    QSignalSpy changed(&screen.storeGateway.store(), &EventStore::changed);
    screen.putEvent(u"Overnight"_qs, local(2025, 3, 12, 22), local(2025, 3, 13, 2), {}, u"LOCATION:Home\n"_qs);
    QVERIFY(changed.wait());
    screen.model.shiftDays(1);
    waitForTask(screen.model.reloadRange());
    // The new time, 22:00 to 02:00 in Berlin, written in UTC. The event lies in days that were
    // visible before the step, so showing it proves that these days were read again.
    QVERIFY(shownOf(screen.model.items()).contains(u"Overnight@2025-03-12T21:00:00Z/2025-03-13T01:00:00Z"_qs));
    QCOMPARE(shownOf(screen.model.items()), wholeReadOf(screen));

    // An event of the kept days made to reach into the day that comes in, by another program,
    // before the store told of it: the step shows it once, and once the store tells of the
    // change, the next step shows it changed.
    const qsizetype told = changed.count();
    screen.putEvent(u"Three days"_qs, local(2025, 3, 9, 10), local(2025, 3, 18, 10), {}, u"LOCATION:Home\n"_qs);
    screen.model.shiftDays(1);
    waitForTask(screen.model.reloadRange());
    // The week moves to 12 to 18 March. The kept days hold the event's old form, which ends on the
    // 12th, and the read of the 18th finds the new one, so the two must be merged into one.
    QCOMPARE(titlesOf(screen.model.items()).count(u"Three days"_qs), 1);
    // wait() needs a signal that arrives after it is called. If the announcement already came
    // during the step, waiting here would run into the timeout and fail.
    if (changed.count() == told)
        QVERIFY(changed.wait());
    screen.model.shiftDays(-1);
    waitForTask(screen.model.reloadRange());
    QVERIFY(shownOf(screen.model.items()).contains(u"Three days@2025-03-09T09:00:00Z/2025-03-18T09:00:00Z"_qs));
    QCOMPARE(shownOf(screen.model.items()), wholeReadOf(screen));
}

// A step vouches that the items of the days that stay are those the tick before showed there,
// unless a placed reminder touches the day (its length is read anew), the kept events changed
// where they reach into the range shown, or other calendars are hidden; a whole read vouches
// for no day.
void CalendarViewModelTest::aStepVouchesOnlyForTheDaysItKept()
{
    Screen screen;
    putEdgeEvents(screen);
    screen.putReminder(u"Placed"_qs, local(2025, 3, 13, 15));
    screen.model.setAnchorDate(local(2025, 3, 10));
    waitForTask(screen.model.reload());
    const CivilCalendar &calendar = screen.model.calendar();
    // Lists the visible days that the model vouches for, by their number in the month, judging
    // each from its start to the start of the next day.
    const auto kept = [&screen, &calendar] {
        QList<int> days;
        for (const Date day : screen.model.visibleDays()) {
            const Date dayStart = calendar.startOfDay(day);
            if (screen.model.keptFromTickBefore(dayStart, *calendar.startOfNextDay(dayStart)))
                days.append(dayStart.toDateTime().toLocalTime().date().day());
        }
        return days;
    };
    const auto step = [&screen](int days) {
        screen.model.shiftDays(days);
        waitForTask(screen.model.reloadRange());
    };
    // After the whole read no day is vouched for. After the step the week is 11 to 17 March: the
    // 17th is new and the 13th holds the placed reminder, which leaves five days. Going back, the
    // 10th is the new one and the same five remain.
    QCOMPARE(kept(), QList<int>());
    step(1);
    QCOMPARE(kept(), (QList<int>{11, 12, 14, 15, 16}));
    step(-1);
    QCOMPARE(kept(), (QList<int>{11, 12, 14, 15, 16}));

    // An event another program wrote before the store told of it, from a day that stays into
    // the day the step brings, which the step's read of that day finds.
    QSignalSpy changed(&screen.storeGateway.store(), &EventStore::changed);
    screen.putEvent(u"Long trip"_qs, local(2025, 3, 15, 10), local(2025, 3, 18, 10));
    // The week becomes 12 to 18 March, and reading the 18th turns up a trip that began on the
    // 15th. The kept days were shown without it, so none of them can be vouched for.
    step(2);
    QVERIFY(titlesOf(screen.model.items()).contains(u"Long trip"_qs));
    QCOMPARE(kept(), QList<int>());
    if (changed.isEmpty())
        QVERIFY(changed.wait());
    // Now that the store has told of its change, this step has to read its days anew and again
    // vouches for none. The next one, to 14 to 20 March, vouches for all but the 20th that it
    // brings in.
    step(1);
    QCOMPARE(kept(), QList<int>());
    step(1);
    QCOMPARE(kept(), (QList<int>{14, 15, 16, 17, 18, 19}));

    // The calendar hidden here is new and holds no events, so no visible item changes. The
    // different setting alone withdraws the vouching, for one step.
    screen.settings.setHiddenCalendarIDs({screen.tree.addCalendar(u"Hidden"_qs).identifier});
    step(1);
    QCOMPARE(kept(), QList<int>());
    step(1);
    QCOMPARE(kept(), (QList<int>{16, 17, 18, 19, 20, 21}));
}

// A step into days a step before it read keeps the objects that read gave: the store hands
// out new objects at every read.
// The day a step will bring, asked for ahead of each step (as the canvas prepares it), has the
// events a whole read of that day gives, read now where no step read it, and the steps then
// show what a whole read of their range shows, for two weeks one way.
void CalendarViewModelTest::daysAheadShowWhatAWholeReadShows_data()
{
    QTest::addColumn<int>("direction");
    QTest::newRow("forward") << 1;
    QTest::newRow("back") << -1;
}

void CalendarViewModelTest::daysAheadShowWhatAWholeReadShows()
{
    QFETCH(int, direction);
    Screen screen;
    putEdgeEvents(screen);
    // Fourteen steps in either direction cross the edge events: forward the days asked ahead run
    // from 10 to 23 March, backward from 16 down to 3 March.
    screen.model.setAnchorDate(local(2025, 3, direction > 0 ? 3 : 17));
    waitForTask(screen.model.reload());
    const CivilCalendar &calendar = screen.model.calendar();
    for (int step = 0; step < 14; ++step) {
        // The range end is exclusive and thus already the start of the next day to come. Going
        // back, the day before is found through the calendar, not by subtracting 24 hours.
        const Date day = direction > 0 ? screen.model.rangeEnd()
                                       : calendar.startOfDay(*calendar.addingDays(screen.model.rangeStart(), -1));
        const Date dayEnd = *calendar.startOfNextDay(day);
        QList<PlannedItem> read;
        for (EventPtr &event : screen.storeGateway.events(day, dayEnd))
            read.append(PlannedItem::event(std::move(event)));
        // Asked before the shift, while the day still lies outside the visible range.
        QCOMPARE(shownOf(screen.model.eventItemsAhead(day, dayEnd)), shownOf(read));
        screen.model.shiftDays(direction);
        waitForTask(screen.model.reloadRange());
        QCOMPARE(shownOf(screen.model.items()), wholeReadOf(screen));
        checkItemsNearEachDay(screen.model);
    }
    // Days apart from those read have nothing ahead.
    const Date far = *calendar.addingDays(screen.model.rangeEnd(), 40);
    QVERIFY(screen.model.eventItemsAhead(far, *calendar.startOfNextDay(far)).isEmpty());
}

void CalendarViewModelTest::stepsWithinTheDaysReadShowTheEventsRead()
{
    Screen screen;
    putEdgeEvents(screen);
    screen.model.setAnchorDate(local(2025, 3, 10));
    waitForTask(screen.model.reload());
    // Maps each shown event to the address of its object. The addresses are compared and never
    // followed, so the map need not keep the events alive.
    const auto shownEvents = [&screen] {
        std::map<QString, const Event *> events;
        for (const PlannedItem &item : screen.model.items()) {
            if (const PlannedItem::EventCase *event = item.asEvent())
                events[shownOf({item}).first()] = event->event.get();
        }
        return events;
    };
    screen.model.shiftDays(1);
    waitForTask(screen.model.reloadRange());
    const std::map<QString, const Event *> first = shownEvents();
    // From 11 March the anchor goes to 10, 11, 15, 18 and back to 11. The week from the 18th
    // shares no day with the first one, so the last step checks that the objects outlast leaving
    // their days altogether. Events not seen in the first step are passed over.
    for (const int days : {-1, 1, 4, 3, -7}) {
        screen.model.shiftDays(days);
        waitForTask(screen.model.reloadRange());
        QCOMPARE(shownOf(screen.model.items()), wholeReadOf(screen));
        for (const auto &[shown, event] : shownEvents()) {
            const auto before = first.find(shown);
            QVERIFY2(before == first.end() || before->second == event, qPrintable(shown));
        }
    }
}

void CalendarViewModelTest::dayItemsOfToday()
{
    Screen screen;
    // The same day as the fixture's clock, which is what brings in the overdue and the undated
    // reminder. Completed reminders are left out here, although a reload keeps them.
    const Date today = local(2025, 3, 1, 13);
    screen.putEvent(u"Lunch"_qs, local(2025, 3, 1, 12), local(2025, 3, 1, 13));
    screen.putEvent(u"Tomorrow"_qs, local(2025, 3, 2, 9), local(2025, 3, 2, 10));
    screen.putReminder(u"Overdue"_qs, local(2025, 2, 28, 9));
    screen.putReminder(u"Undated"_qs, std::nullopt);
    screen.putReminder(u"Later today"_qs, local(2025, 3, 1, 12));
    screen.putReminder(u"Tomorrow's task"_qs, local(2025, 3, 2, 8));
    screen.putReminder(u"Done"_qs, local(2025, 3, 1, 8), std::nullopt, true);

    // Sorted by start; equal starts keep events before reminders; the undated one last.
    QCOMPARE(itemLines(screen.dayItems(today)),
             (QStringList {u"28 09:00 60"_qs.prepend(u"Overdue "_qs), u"Lunch 01 12:00 60"_qs,
                           u"Later today 01 12:00 60"_qs, u"Undated 02 00:00 60"_qs}));
    // Passing false leaves out the undated reminder alone; the overdue one stays. In the list
    // above, the undated one is placed at the midnight that ends the day, which is why it comes
    // last.
    QCOMPARE(titlesOf(screen.dayItems(today, false)), (QStringList {u"Overdue"_qs, u"Lunch"_qs, u"Later today"_qs}));
    // Nothing was written.
    QCOMPARE(screen.model.reloadTick(), 0);
}

void CalendarViewModelTest::dayItemsOfAnotherDay()
{
    Screen screen;
    screen.putReminder(u"Overdue"_qs, local(2025, 2, 27, 9));
    screen.putReminder(u"Undated"_qs, std::nullopt);
    screen.putReminder(u"That day"_qs, local(2025, 2, 28, 9));
    // 28 February is not today by the fixture's clock, so neither overdue nor undated reminders
    // join it. The 15:00 in the argument just names the day: the reminder at 09:00 is found.
    QCOMPARE(titlesOf(screen.dayItems(local(2025, 2, 28, 15))), QStringList {u"That day"_qs});
}

void CalendarViewModelTest::itemOfOneStoreObject()
{
    Screen screen;
    screen.putReminder(u"Dated"_qs, local(2025, 3, 4, 9, 30), std::nullopt, true);
    screen.putReminder(u"Undated"_qs, std::nullopt);
    const ReminderPtr dated = screen.reminderNamed(u"Dated"_qs);
    const ReminderPtr undated = screen.reminderNamed(u"Undated"_qs);
    QVERIFY(dated && undated);
    QVERIFY(screen.schedules.setSchedule(u"Dated"_qs, std::nullopt, 1800, true).hasValue());

    // Turns a single reminder into an item with the same rules as a reload: a completed one is
    // accepted and its stored 1800 seconds give 30 minutes. Without a due date there is no place
    // for it, and the result is empty, as it is for a null pointer.
    const std::optional<PlannedItem> reminder = screen.model.plannedItem(dated);
    QVERIFY(reminder && reminder->asReminder());
    QCOMPARE(itemLines({*reminder}), QStringList {u"Dated 04 09:30 30"_qs});
    QVERIFY(!screen.model.plannedItem(undated));
    QVERIFY(!screen.model.plannedItem(nullptr));

    screen.putEvent(u"Meeting"_qs, local(2025, 3, 4, 9), local(2025, 3, 4, 10));
    const QList<EventPtr> events = screen.storeGateway.events(local(2025, 3, 4), local(2025, 3, 5));
    QCOMPARE(events.size(), 1);
    QVERIFY(screen.model.plannedItem(events.first())->asEvent());
}

void CalendarViewModelTest::defaultEventCalendar()
{
    Screen screen;
    const StoreCalendar first = screen.tree.calendar();
    const StoreCalendar second = screen.tree.addCalendar(u"Work"_qs);
    // The choice falls back step by step: the calendar from the settings if it can be written to,
    // otherwise another writable one, otherwise none. The test takes these away one at a time.
    QCOMPARE(screen.model.defaultEventCalendar(), std::optional(first.identifier));

    screen.settings.setDefaultEventCalendarID(second.identifier);
    QCOMPARE(screen.model.defaultEventCalendar(), std::optional(second.identifier));

    screen.tree.setReadOnly(second);
    // The store has to look at its sources again after the change of permission, before the
    // model's answer is compared.
    screen.storeGateway.store().refreshSources();
    QCOMPARE(screen.model.defaultEventCalendar(), std::optional(first.identifier));

    screen.tree.setReadOnly(first);
    screen.storeGateway.store().refreshSources();
    QCOMPARE(screen.model.defaultEventCalendar(), std::nullopt);
}

void CalendarViewModelTest::colorText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<std::optional<QString>>("text");

    // A half of 255 is 127.5 and rounds up to 128, hex 80; a quarter is 63.75 and gives 64, hex
    // 40.
    QTest::newRow("components rounded") << QColor::fromRgbF(0.5f, 0.25f, 1.0f) << std::optional(u"#8040FF"_qs);
    QTest::newRow("pure red") << QColor(Qt::red) << std::optional(u"#FF0000"_qs);
    QTest::newRow("from another model") << QColor::fromHsv(120, 255, 255) << std::optional(u"#00FF00"_qs);
    // The text has no place for opacity, so an alpha of 10 is dropped and the plain blue remains.
    // An invalid colour gives no text at all, rather than black.
    QTest::newRow("translucent") << QColor(0, 0, 255, 10) << std::optional(u"#0000FF"_qs);
    QTest::newRow("invalid") << QColor() << std::optional<QString>();
}

void CalendarViewModelTest::colorText()
{
    QFETCH(QColor, color);
    QFETCH(std::optional<QString>, text);
    QCOMPARE(calendarColorHex(color), text);
}

void CalendarViewModelTest::failureReports()
{
    Screen screen;
    // Moves the clock away from the time the screen was built, so that the reset time compared
    // below can only come from the failure just reported.
    screen.tree.clock().advance(30);
    screen.model.presentSaveError(u"Disk full."_qs);
    QCOMPARE(screen.storeGateway.lastReset(), screen.tree.clock().now());
    screen.model.presentLocalMetadataError(u"Store locked."_qs);
    QCOMPARE(
        screen.toasts,
        (QStringList {u"Couldn't save the change: Disk full."_qs,
                      u"The change was saved in your reminders, but Talvor couldn't save its local duration/position "
                      u"metadata: Store locked. Repeat the action after repairing local storage."_qs}));

    Localization::shared().setLanguage(Localization::Language::Russian);
    screen.model.presentSaveError(u"Диск заполнен."_qs);
    QCOMPARE(screen.toasts.last(), u"Не удалось сохранить изменение: Диск заполнен."_qs);

    // Without a toast center nothing is shown, and nothing fails.
    screen.model.setErrorToast({});
    screen.model.presentSaveError(u"Disk full."_qs);
    // Still the two English messages and the Russian one: the last call added nothing.
    QCOMPARE(screen.toasts.size(), 3);
}

void CalendarViewModelTest::columnLayoutsFollowTheReloads()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putEvent(u"Standup"_qs, local(2025, 3, 10, 9), local(2025, 3, 10, 10));
    screen.putEvent(u"Overnight"_qs, local(2025, 3, 9, 22), local(2025, 3, 10, 9, 30));
    screen.reload();
    // Only what starts on the day stands in its column.
    QList<LaidOutItem> layout = screen.model.dayColumnLayout(local(2025, 3, 10, 15));
    // "Overnight" overlaps 10 March until 09:30 but began on the 9th, so it neither appears in
    // this column nor narrows "Standup", which keeps the full width of 1.
    QCOMPARE(layout.size(), 1);
    QCOMPARE(layout.first().width, 1.0);

    screen.putEvent(u"Clash"_qs, local(2025, 3, 10, 9), local(2025, 3, 10, 10));
    // The layout is built from the loaded items, not from the store, so the new event stays out
    // until the next reload. After it, the two events at 09:00 share the column at half the width
    // each.
    QCOMPARE(screen.model.dayColumnLayout(local(2025, 3, 10)).size(), 1);
    screen.reload();
    layout = screen.model.dayColumnLayout(local(2025, 3, 10));
    QCOMPARE(layout.size(), 2);
    QCOMPARE(layout.first().width, 0.5);
}

void CalendarViewModelTest::summariesReadTheLoadedItems()
{
    Screen screen;
    screen.model.setAnchorDate(local(2025, 3, 10));
    screen.putEvent(u"Review"_qs, local(2025, 3, 11, 9), local(2025, 3, 11, 10));
    screen.reload();
    // The end is exclusive here too: from 10 to 12 March makes two days, and the one event falls
    // on the second.
    const CalendarViewModel::PeriodSummary period = screen.model.periodSummary(local(2025, 3, 10), local(2025, 3, 12));
    QCOMPARE(period.days.size(), 2);
    QCOMPARE(period.itemCount(), 1);
    QCOMPARE(titlesOf(screen.model.daySummary(local(2025, 3, 11, 8)).timedItems), QStringList {u"Review"_qs});
    // Beyond the loaded range a day comes out empty.
    QVERIFY(screen.model.daySummary(local(2025, 4, 11)).timedItems.isEmpty());
}

// Provides the program's entry point for this test class. The moc output is included after it
// because a class with Q_OBJECT is defined in this source and not in a header; without it the test
// slots would have no meta-object code.
TALVOR_TEST_MAIN(CalendarViewModelTest)
#include "tst_calendarviewmodel.moc"
