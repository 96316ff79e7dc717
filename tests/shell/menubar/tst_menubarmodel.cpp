/*
 * Checks the menu bar panel's model over a real gateway and a fixture tree of stored items. The
 * model's three services, which load a day, complete a reminder and refresh, are coroutines in
 * Panel that record their calls and can be held at a Gate, so a test decides the order in which
 * they finish. Changes by another program are made through the tree's own store, past the gateway.
 * The model, the day keys and the gateway tests all follow the tree's fake clock, which stands
 * still until a helper advances it.
 */
#include "core/DateFormat.h"
#include "core/async/BlockingWait.h"
#include "shell/menubar/MenuBarModel.h"
#include "store/gateway/StoreGateway.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QSignalSpy>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A door a task waits at until the test opens it.
struct Gate {
    // Used only for its signal: trigger() emits triggered, which the waiting coroutine awaits.
    QAction door;
    bool closed = false;

    QCoro::Task<> pass()
    {
        // An open gate lets the coroutine finish without suspending, so tests that hold nothing
        // are not slowed by it.
        if (!closed)
            co_return;
        auto opened = qCoro(&door, &QAction::triggered);
        co_await opened;
    }
    void open()
    {
        // Cleared before the trigger, so whatever runs because of it already finds the gate open.
        closed = false;
        door.trigger();
    }
};

// The model with everything it talks to. The model is declared last and so destroyed first, while
// the members its callbacks reach through `this` still exist.
struct Panel {
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service{diagnostics, tree.options()};
    // What the day loader answers, per day key; each load waits at `loadGate` when closed.
    QHash<QString, QList<PlannedItem>> byDay;
    QStringList loadedDays;
    // One gate for each held load, in the order the loads started, so a test can open them out of
    // order. The pointers keep each Gate at a fixed address while a coroutine waits in it.
    std::deque<std::unique_ptr<Gate>> loadGates;
    bool holdLoads = false;
    Gate completionGate;
    bool completionSucceeds = true;
    int completions = 0;
    int refreshes = 0;
    CivilCalendar calendar;
    std::unique_ptr<MenuBarModel> model;

    Panel()
    {
        service.refreshAccess();
        MenuBarModel::Services services{
            service,
            [this](Date day) -> QCoro::Task<QList<PlannedItem>> {
                const QString key = dayKey(day, calendar);
                // Recorded before the wait, so the list shows which loads were started, not which
                // finished.
                loadedDays.append(key);
                if (holdLoads) {
                    loadGates.push_back(std::make_unique<Gate>());
                    Gate *gate = loadGates.back().get();
                    gate->closed = true;
                    QCoro::Task<> waiting = gate->pass();
                    co_await waiting;
                }
                // Looked up after the wait; a day without an entry gives an empty list.
                co_return byDay.value(key);
            },
            [this](ReminderPtr reminder) -> QCoro::Task<bool> {
                // Counted before the gate, so a second call would show even while the first is
                // still held.
                ++completions;
                QCoro::Task<> waiting = completionGate.pass();
                co_await waiting;
                if (!completionSucceeds)
                    co_return false;
                // Writes through the gateway, so completedInStore() can check the result in the
                // stored data.
                co_return bool(service.setReminderCompleted(reminder, true));
            },
            [this]() -> QCoro::Task<> {
                ++refreshes;
                co_return;
            }};
        // The model gets the same clock and calendar as todayKey(), so both agree on which day is
        // today.
        model = std::make_unique<MenuBarModel>(std::move(services), tree.clock(), calendar);
    }

    Date today() { return tree.clock().now(); }
    QString todayKey() { return dayKey(today(), calendar); }

    ReminderPtr reminderDue(const QString &title, std::optional<Date> due)
    {
        return service.createReminder(title, std::nullopt, due, QString(), std::nullopt, std::nullopt).value();
    }
    PlannedItem listed(const ReminderPtr &reminder) { return PlannedItem::reminder(reminder, today(), 1800); }

    // Changes the reminder's due date through another store over the tree, as another program.
    void moveDueElsewhere(const ReminderPtr &reminder, Date due)
    {
        // A separate object is changed here. The reminder passed in keeps its old due date, which
        // is what makes an item built from it out of date.
        auto other = std::dynamic_pointer_cast<Reminder>(tree.store().calendarItem(reminder->calendarItemIdentifier()));
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but its
        // body runs on.
        QVERIFY(other);
        other->setDueDateComponents(DateComponents::floatingMinute(due));
        QVERIFY(tree.store().saveReminder(other));
        // Past the gateway's reset throttle, so that the next check reads the files again.
        tree.clock().advance(1);
    }
    void completeElsewhere(const ReminderPtr &reminder)
    {
        auto other = std::dynamic_pointer_cast<Reminder>(tree.store().calendarItem(reminder->calendarItemIdentifier()));
        QVERIFY(other);
        other->setCompleted(true);
        QVERIFY(tree.store().saveReminder(other));
        // Past the gateway's reset throttle, so that the next check reads the files again.
        tree.clock().advance(1);
    }
    void removeElsewhere(const ReminderPtr &reminder)
    {
        auto other = std::dynamic_pointer_cast<Reminder>(tree.store().calendarItem(reminder->calendarItemIdentifier()));
        QVERIFY(other);
        QVERIFY(tree.store().removeReminder(other));
        // Past the gateway's reset throttle, so that the next check reads the files again.
        tree.clock().advance(1);
    }
    bool completedInStore(const ReminderPtr &reminder)
    {
        // The reset makes the store look the item up afresh instead of answering from objects it
        // already holds. A deleted reminder gives null and so counts as not completed.
        tree.store().reset();
        auto stored = std::dynamic_pointer_cast<Reminder>(tree.store().calendarItem(reminder->calendarItemIdentifier()));
        return stored && stored->isCompleted();
    }
};

const QString changedMessage = u"The task changed or is unavailable. Refresh the list."_s;

} // namespace

class MenuBarModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listHeightFollowsTheRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        // Each row adds 36 to a base of 8, held between 44 and 300. Two rows give 80 and eight
        // give 296; none would give 8 and is raised to 44, while nine would give 332 and is cut to
        // 300.
        QTest::newRow("none") << 0 << 44;
        QTest::newRow("one") << 1 << 44;
        QTest::newRow("two") << 2 << 80;
        QTest::newRow("seven") << 7 << 260;
        QTest::newRow("eight") << 8 << 296;
        QTest::newRow("nine") << 9 << 300;
        QTest::newRow("many") << 400 << 300;
    }

    void listHeightFollowsTheRows()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        QCOMPARE(MenuBarModel::listHeight(rows), height);
    }

    void emptyDayShowsItsNoteOnlyAfterTheLoad()
    {
        Panel panel;
        // Until a load has finished the list counts as shown, so the empty note does not appear
        // for a day whose tasks are not known yet.
        QVERIFY(panel.model->showsList());
        QCOMPARE(panel.model->listTitle(), u"Today's tasks"_s);

        waitForTask(panel.model->reload());
        QVERIFY(panel.model->hasLoaded());
        QVERIFY(!panel.model->showsList());
        QCOMPARE(panel.model->emptyNote(), u"Nothing for today"_s);

        panel.model->setSelectedDate(panel.today().addingSeconds(86400));
        // The title and the note follow the chosen date and change between today and another day.
        QCOMPARE(panel.model->listTitle(), u"Tasks for selected day"_s);
        QCOMPARE(panel.model->emptyNote(), u"Nothing for this day"_s);
    }

    void onlyTheNewestLoadDelivers()
    {
        Panel panel;
        const ReminderPtr today = panel.reminderDue(u"Today"_s, panel.today());
        const ReminderPtr tomorrow = panel.reminderDue(u"Tomorrow"_s, panel.today().addingSeconds(86400));
        panel.byDay.insert(panel.todayKey(), {panel.listed(today)});
        panel.byDay.insert(dayKey(panel.today().addingSeconds(86400), panel.calendar), {panel.listed(tomorrow)});
        waitForTask(panel.model->reload());
        QCOMPARE(panel.model->items().size(), 1);

        // From here each load stops at a gate of its own: gate 0 holds tomorrow's load and gate 1
        // the one for today, an hour later. Both dates differ from the one selected before them,
        // so both start a load.
        panel.holdLoads = true;
        panel.model->setSelectedDate(panel.today().addingSeconds(86400));
        // The earlier choice loads last: it is overtaken.
        panel.model->setSelectedDate(panel.today().addingSeconds(3600));
        QCOMPARE(panel.loadGates.size(), size_t(2));
        // While both loads are held, the list from the finished load stays in place.
        QCOMPARE(panel.model->items().first().title(), u"Today"_s);

        panel.loadGates.at(1)->open();
        QTRY_COMPARE(panel.model->items().first().title(), u"Today"_s);
        // Now the older load goes on, with tomorrow's list in hand. Its answer must be dropped, as
        // a newer choice was made after it started.
        panel.loadGates.at(0)->open();
        QCoreApplication::processEvents();
        QCOMPARE(panel.model->items().first().title(), u"Today"_s);

        // The same instant again starts no load.
        const qsizetype loads = panel.loadedDays.size();
        panel.model->setSelectedDate(panel.model->selectedDate());
        QCOMPARE(panel.loadedDays.size(), loads);
    }

    void completesAnUnchangedTask()
    {
        Panel panel;
        const ReminderPtr task = panel.reminderDue(u"Call Anna"_s, panel.today());
        const PlannedItem item = panel.listed(task);

        waitForTask(panel.model->complete(item));

        QCOMPARE(panel.completions, 1);
        QVERIFY(panel.completedInStore(task));
        QCOMPARE(panel.model->errorMessage(), std::nullopt);
        QCOMPARE(panel.refreshes, 1);
        QVERIFY(!panel.model->isCompleting(item.id()));
        // No test step asked for a load, so this shows that completing a task reloads the list
        // itself.
        QVERIFY(panel.model->hasLoaded());
    }

    void refusesATaskThatChangedElsewhere_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("due date moved") << 0;
        QTest::newRow("deleted") << 1;
        QTest::newRow("no reminder access") << 2;
    }

    void refusesATaskThatChangedElsewhere()
    {
        QFETCH(int, change);
        Panel panel;
        const ReminderPtr task = panel.reminderDue(u"Call Anna"_s, panel.today());
        // Taken before the change below, so the item describes the task as the panel last listed
        // it.
        const PlannedItem item = panel.listed(task);
        if (change == 0)
            panel.moveDueElsewhere(task, panel.today().addingSeconds(7200));
        else if (change == 1)
            panel.removeElsewhere(task);
        else
            panel.tree.grant(AuthorizationStatus::Denied);
        QSignalSpy errors(panel.model.get(), &MenuBarModel::errorMessageChanged);

        waitForTask(panel.model->complete(item));

        // The task is checked against the store before the completion service is called, so
        // nothing is written for a stale item.
        QCOMPARE(panel.completions, 0);
        QCOMPARE(panel.model->errorMessage(), changedMessage);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(panel.refreshes, 0);
        // A refusal still reloads the list, so the user sees the current tasks next to the
        // message, but it does not run the refresh service.
        QVERIFY(panel.model->hasLoaded());
        QVERIFY(!panel.model->isCompleting(item.id()));
        // Only the moved task is looked up: completedInStore() gives false for a deleted one
        // whatever the model did.
        if (change == 0)
            QVERIFY(!panel.completedInStore(task));
    }

    void taskCompletedElsewhereClearsTheError()
    {
        Panel panel;
        const ReminderPtr moved = panel.reminderDue(u"Moved"_s, panel.today());
        panel.moveDueElsewhere(moved, panel.today().addingSeconds(7200));
        // The object still holds the old due date, so the item made from it no longer matches the
        // store.
        waitForTask(panel.model->complete(panel.listed(moved)));
        QCOMPARE(panel.model->errorMessage(), changedMessage);
        // Changing the day keeps the error.
        panel.model->setSelectedDate(panel.today().addingSeconds(86400));
        QCOMPARE(panel.model->errorMessage(), changedMessage);

        const ReminderPtr done = panel.reminderDue(u"Done"_s, panel.today());
        panel.completeElsewhere(done);
        waitForTask(panel.model->complete(panel.listed(done)));

        // The task is already in the wanted state, so there is nothing to write. The model treats
        // this as success: it clears the old error and refreshes once.
        QCOMPARE(panel.completions, 0);
        QCOMPARE(panel.model->errorMessage(), std::nullopt);
        QCOMPARE(panel.refreshes, 1);
    }

    void failedWriteSaysSo()
    {
        Panel panel;
        // The service then answers false without writing. The task itself is unchanged and passes
        // the model's check, so the message is the one for a failed write, not for a changed task.
        panel.completionSucceeds = false;
        const ReminderPtr task = panel.reminderDue(u"Call Anna"_s, std::nullopt);

        waitForTask(panel.model->complete(panel.listed(task)));

        QCOMPARE(panel.model->errorMessage(), u"Could not complete the task. Try again."_s);
        // The refresh runs after a failed write too, unlike after a refusal.
        QCOMPARE(panel.refreshes, 1);
    }

    void secondPressWhileCompletingIsIgnored()
    {
        Panel panel;
        const ReminderPtr task = panel.reminderDue(u"Call Anna"_s, panel.today());
        const PlannedItem item = panel.listed(task);
        panel.completionGate.closed = true;

        // A QCoro task starts running when it is called, so it is already stopped at the closed
        // gate when the next line looks at the flag.
        QCoro::Task<> first = panel.model->complete(item);
        QVERIFY(panel.model->isCompleting(item.id()));
        // This press has to return at once. Were it to reach the completion service, it would wait
        // at the gate that is opened only after it.
        waitForTask(panel.model->complete(item));
        panel.completionGate.open();
        waitForTask(first);

        QCOMPARE(panel.completions, 1);
        QVERIFY(!panel.model->isCompleting(item.id()));
    }

    void eventsAreNotCompleted()
    {
        Panel panel;
        EventPtr event = panel.service.store().newEvent();
        event->setTitle(u"Standup"_s);
        QSignalSpy completing(panel.model.get(), &MenuBarModel::completingChanged);
        waitForTask(panel.model->complete(PlannedItem::event(event)));
        // The model turns an event away before it marks anything as completing, so no signal is
        // sent.
        QCOMPARE(completing.size(), 0);
        QCOMPARE(panel.completions, 0);
    }

    void texts()
    {
        Panel panel;
        // The locale is passed in, so the machine's own setting does not matter. The US text has a
        // narrow no-break space before PM, which an ordinary space would not match.
        const QLocale english(u"en_US"_s);
        QCOMPARE(panel.model->timeText(panel.listed(panel.reminderDue(u"Undated"_s, std::nullopt)), english), u"—"_s);
        // 12:00 UTC is 13:00 in Berlin.
        QCOMPARE(panel.model->timeText(panel.listed(panel.reminderDue(u"Dated"_s, panel.today())), english),
                 u"1:00\u202FPM"_s);
        EventPtr allDay = panel.service.store().newEvent();
        // The flag decides the text, although the start and end carry a time of day.
        allDay->setAllDay(true);
        allDay->setStartDate(panel.today());
        allDay->setEndDate(panel.today().addingSeconds(86400));
        QCOMPARE(panel.model->timeText(PlannedItem::event(allDay), english), u"all-day"_s);
        ReminderPtr dayOnly = panel.reminderDue(u"Day only"_s, std::nullopt);
        // A due date without a time is shown like an all-day event, unlike a missing due date,
        // which gives the dash.
        dayOnly->setDueDateComponents(DateComponents::dateOnly(2025, 3, 1));
        QCOMPARE(panel.model->timeText(panel.listed(dayOnly), english), u"all-day"_s);
        // British English writes the time on its own clock.
        QCOMPARE(panel.model->timeText(panel.listed(panel.reminderDue(u"Dated"_s, panel.today())), QLocale(u"en_GB"_s)),
                 u"13:00"_s);
        QCOMPARE(panel.model->dayTitle(english), u"Saturday, March 1"_s);

        // 3723.9 seconds are 1 hour, 2 minutes and 3.9 seconds; the fraction is cut off, not
        // rounded. Negative values and NaN are shown as zero.
        QCOMPARE(MenuBarModel::elapsedText(3723.9), u"01:02:03"_s);
        QCOMPARE(MenuBarModel::elapsedText(-4), u"00:00:00"_s);
        QCOMPARE(MenuBarModel::elapsedText(std::nan("")), u"00:00:00"_s);
    }
};

TALVOR_TEST_MAIN(MenuBarModelTest)
#include "tst_menubarmodel.moc"
