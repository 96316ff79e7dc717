/*
 * Drives the program's start, its access request and its reload chain against a fixture that
 * supplies the store's tree, the authorizer and two clocks. Tests write data through a second
 * store over the same tree, run a start to its end, and then look at the view models, the pending
 * notifications and the widget snapshot. Later changes take one path: the store signals a change,
 * the chain becomes pending, the test moves the timer clock by the quiet time and calls
 * checkReloadDue, and reloadChainFinished reports the end. Spies have to exist before the step
 * they count, and the change has to be noticed before the timer clock moves.
 */
#include "app/AppEnvironment.h"
#include "core/Quarantine.h"
#include "invitations/InviteMeeting.h"
#include "invitations/InviteOutboxStore.h"
#include "links/storage/RecoverableJSONFile.h"
#include "planning/item/PlannedItem.h"
#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderDraftStore.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/widgetcontract/WidgetSnapshot.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>

#include <sys/stat.h>
#include <utime.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A store of another program's over the fixture's tree.
EventStore::Options otherProgram(EnvironmentFixture &world)
{
    EventStore::Options options;
    options.root = world.root();
    // Access is shared with the fixture, so this store works under whatever the test granted, just
    // as the program's own store does.
    options.access = world.shareAccess();
    // The options point at the fixture's clock, so a store made from them must not outlive the
    // fixture.
    options.clock = &world.clock();
    return options;
}

// An event at 9:00 on the fixture's day with an alarm 15 minutes before it, written by
// another program.
void addEventWithAlarm(EnvironmentFixture &world, const QString &title)
{
    // The store is local to this function. Once it returns, the event exists for the environment
    // only through what was written to the tree, as it would after a save by a separate process.
    EventStore other(otherProgram(world));
    const EventPtr event = other.newEvent();
    event->setTitle(title);
    event->setCalendar(*other.defaultCalendar(EntityType::Event));
    event->setStartDate(Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 0), QTimeZone("Europe/Berlin"))));
    event->setEndDate(Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(10, 0), QTimeZone("Europe/Berlin"))));
    // The offset is in seconds and negative means before the start: -900 from 9:00 gives an alarm
    // at 8:45 Berlin time.
    event->setAlarms({Alarm::relative(-15 * 60)});
    // A failed save ends the whole run through qFatal. QVERIFY would only return from this helper
    // and let the test go on without its event.
    if (!other.saveEvent(event, Span::ThisEvent))
        qFatal("cannot save an event");
}

// An open reminder in the default list, written by another program; its external identifier.
QString addReminder(EnvironmentFixture &world, const QString &title)
{
    EventStore other(otherProgram(world));
    const ReminderPtr reminder = other.newReminder();
    reminder->setTitle(title);
    reminder->setCalendar(*other.defaultCalendar(EntityType::Reminder));
    if (!other.saveReminder(reminder))
        qFatal("cannot save a reminder");
    // The external identifier is what a test can keep after this store is gone. The draft test
    // uses it to tie a recovered draft to the stored reminder.
    return reminder->externalIdentifier();
}

// A moment on the fixture's day, given in Berlin wall time. On 5 March Berlin is still on winter
// time, one hour ahead of UTC, so (9, 30) is 08:30 UTC whatever zone the test machine uses.
Date berlinOn5March(int hour, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

// An open reminder due on 5 March at that time with an alarm five minutes before, written by
// another program.
void addDueReminder(EnvironmentFixture &world, const QString &title, Date due)
{
    EventStore other(otherProgram(world));
    const ReminderPtr reminder = other.newReminder();
    reminder->setTitle(title);
    reminder->setCalendar(*other.defaultCalendar(EntityType::Reminder));
    // The due time is handed over as components of the Berlin minute, so the same zone has to be
    // used here and in berlinOn5March for 9:00 to stay 9:00.
    reminder->setDueDateComponents(DateComponents::floatingMinute(due, QTimeZone("Europe/Berlin")));
    // Five minutes before the due time: a reminder due at 11:00 rings at 10:55. The inline edit
    // test counts on this distance staying the same when the due time moves.
    reminder->setAlarms({Alarm::relative(-5 * 60)});
    if (!other.saveReminder(reminder))
        qFatal("cannot save a reminder");
}

// Searches the sidebar's unscheduled list and returns the very object the model holds, so callers
// can compare identity across a reload. The first match wins, so titles have to be unique within a
// test. A title that is not shown gives null, which callers check before they dereference.
ReminderPtr shownReminder(AppEnvironment &environment, const QString &title)
{
    for (const ReminderPtr &reminder : environment.reminders().unscheduled()) {
        if (reminder->title() == title)
            return reminder;
    }
    return nullptr;
}

// The calendar's placed reminder of that title.
const PlannedItem::ReminderCase *placed(AppEnvironment &environment, const QString &title)
{
    for (const PlannedItem &item : environment.calendar().items()) {
        // asReminder gives null for an item that is not a reminder, so the title is read only
        // after that check. The pointer returned reaches into the calendar's item; tests fetch it
        // again after a reload instead of keeping it.
        if (const PlannedItem::ReminderCase *reminder = item.asReminder(); reminder && reminder->reminder->title() == title)
            return reminder;
    }
    return nullptr;
}

// Runs the reload chain the changes so far scheduled, to its end.
void runChain(EnvironmentFixture &world, QSignalSpy &chains)
{
    // Counts from what the spy already holds, so the helper works for the second and later chains
    // of a test too. The spy must be on reloadChainFinished before the call. If the comparison
    // fails it returns from this helper only, and the calling test carries on with its own checks.
    const qsizetype before = chains.size();
    // The timer clock moves first and the check comes after it. A check made before the quiet time
    // is over leaves the reload pending, and no chain would finish.
    world.timerClock().advance(ReloadChain::reloadQuietSeconds);
    world.environment().reloadChain().checkReloadDue();
    QTRY_COMPARE(chains.size(), before + 1);
}

// Reads the snapshot from the widget folder again at each call, so the result is what the program
// has written by now. Tests that need several fields of one snapshot keep the returned value.
std::optional<WidgetSnapshot> snapshot(EnvironmentFixture &world)
{
    return world.widgetFolder().readSnapshot();
}

} // namespace

// QTest calls each private slot as a test of its own, and a slot ending in _data fills the rows
// for the test of the same name. Each test builds its own fixture, so a count such as one chain or
// two questions starts from zero.
class StartSequenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A plain start with access undecided reads the status and leaves it undecided. Putting the
    // question is left to startRequestingAccess, so the user is not asked merely because the
    // program was opened.
    void theLaunchNeverAsksForAccess()
    {
        EnvironmentFixture world(AuthorizationStatus::NotDetermined);
        AppEnvironment &environment = world.environment();
        world.run(environment.start());

        QCOMPARE(world.authorizer().questions, 0);
        QCOMPARE(environment.storeGateway().calendarAccess(), StoreGateway::Access::NotDetermined);
        QVERIFY(!environment.accessGranted());
        // The short tail: the commands were taken in (the snapshot with them) and the
        // observers are there.
        QVERIFY(environment.reloadChain().observerCount() > 0);
        // A snapshot is written even without access. It carries hasAccess as false, which lets the
        // widget tell missing access from a day without tasks.
        const std::optional<WidgetSnapshot> written = snapshot(world);
        QVERIFY(written);
        QVERIFY(!written->hasAccess);
        QCOMPARE(written->language, u"en_US"_s);
    }

    // Calendar and reminders are separate questions, so the first request counts two. The total
    // must still be two after another start and another request, because by then both answers are
    // known.
    void askingForAccessAsksOnceForEachKind()
    {
        EnvironmentFixture world(AuthorizationStatus::NotDetermined);
        AppEnvironment &environment = world.environment();
        // Notifications are allowed beforehand, so the access request has their permission already
        // settled and the authorizer's count is about the store alone.
        world.allowNotifications();
        world.run(environment.startRequestingAccess());

        QCOMPARE(world.authorizer().questions, 2);
        QVERIFY(environment.accessGranted());
        QVERIFY(snapshot(world)->hasAccess);

        // Later starts read the answer.
        world.run(environment.start());
        world.run(environment.startRequestingAccess());
        QCOMPARE(world.authorizer().questions, 2);
    }

    // With access granted, one start carries an event's alarm into the notification center and
    // writes a snapshot, with no reload chain needed in between.
    void aStartWithAccessMirrorsAlarmsAndWritesTheSnapshot()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.allowNotifications();
        addEventWithAlarm(world, u"Dentist"_s);

        world.run(environment.start());

        const QList<NotificationRequest> pending = environment.notifications().center().pendingRequests();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().title, u"Dentist"_s);
        // The prefix marks the request as coming from an event.
        QVERIFY(pending.first().identifier.startsWith(NotificationService::eventPrefix));
        const std::optional<WidgetSnapshot> written = snapshot(world);
        QVERIFY(written);
        QVERIFY(written->hasAccess);
        // Exact equality works because the snapshot takes its time from the fixture's clock and
        // the test does not move that clock during the start.
        QCOMPARE(written->generatedAt, world.clock().now());
        const QFileInfo file(world.widgetFolder().snapshotPath());
        // The mask keeps Qt's owner, group and other bits and leaves out the 0x0700 user bits,
        // which on Unix repeat what the current user may do. Read and write for the owner is
        // 0x6000, so a single bit for group or others makes the comparison fail.
        QCOMPARE(file.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Both rows use the same stored event and differ only in access. The second row therefore
    // expects empty lists because the event may not be read, not because there is none.
    void aStartLoadsTheLinksAndTheCalendar_data()
    {
        QTest::addColumn<AuthorizationStatus>("access");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("with access") << AuthorizationStatus::FullAccess << QStringList{u"Dentist"_s};
        QTest::newRow("without access") << AuthorizationStatus::Denied << QStringList();
    }

    void aStartLoadsTheLinksAndTheCalendar()
    {
        QFETCH(AuthorizationStatus, access);
        QFETCH(QStringList, shown);
        EnvironmentFixture world;
        // The event is written while the fixture still has its default access. After the grant
        // below sets Denied, the other program's store would be refused as well, since it shares
        // that access.
        addEventWithAlarm(world, u"Dentist"_s);
        world.grant(access);
        AppEnvironment &environment = world.environment();
        QVERIFY(!environment.links().hasLoaded());

        world.run(environment.start());
        // The links are loaded in both rows: they do not depend on access to the calendar.
        QVERIFY(environment.links().hasLoaded());
        QStringList titles;
        for (const PlannedItem &item : environment.calendar().items())
            titles.append(item.title());
        QCOMPARE(titles, shown);
        // The widget shows today's items of the calendar model.
        const std::optional<WidgetSnapshot> written = snapshot(world);
        QVERIFY(written);
        QStringList rows;
        for (const WidgetTask &task : written->tasks)
            rows.append(task.title);
        QCOMPARE(rows, shown);
    }

    void aStartLoadsTheRemindersAndBringsBackTheDraftsOfACrash()
    {
        EnvironmentFixture world;
        const QString uid = addReminder(world, u"Call Anna"_s);
        // The run before ended with an edit typed but not saved.
        ReminderDraftStore &drafts = ReminderDraftStore::shared();
        // The stored drafts are loaded before one is added. The task stays in a named variable so
        // that it lives until waitForTask has seen it end.
        QCoro::Task<bool> loading = drafts.loadIfNeeded();
        QVERIFY(waitForTask(loading));
        // The draft carries the typed title as well as the title the reminder had, together with
        // the reminder's identifier, so a recovered edit can be matched to what is stored.
        const RecoveredReminderDraft typed{uid, std::nullopt, u"Call Anna about the lease"_s, QString(), std::nullopt,
                                           u"Call Anna"_s, world.clock().now()};
        QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> upserting = drafts.upsert(typed);
        QVERIFY(waitForTask(upserting));

        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QCOMPARE(environment.reminders().unscheduled().size(), 1);
        // The stored title is unchanged: recovering a draft offers the typed text again and does
        // not save it to the store.
        QCOMPARE(environment.reminders().unscheduled().first()->title(), u"Call Anna"_s);
        const QList<RecoveredReminderDraft> recovered = environment.reminders().drafts().recoveredDrafts();
        QCOMPARE(recovered.size(), 1);
        QCOMPARE(recovered.first().title, typed.title);
    }

    void thePlanningLayerStartsOnlyWithAccess()
    {
        EnvironmentFixture world(AuthorizationStatus::Denied);
        AppEnvironment &environment = world.environment();
        // The layer is available even when access is denied. What waits for access is the bridge,
        // which is still null after this start and appears with the first reloadAll after the
        // grant.
        QVERIFY(environment.planning().available());
        world.run(environment.start());
        QVERIFY(!environment.planning().bridge());

        world.grant(AuthorizationStatus::FullAccess);
        world.run(environment.reloadAll());
        QVERIFY(environment.planning().bridge());
        // Without a sync server the pass keeps everything here and says so.
        QTRY_COMPARE(environment.planning().issue().value_or(QString()),
                     u"No sync server is set up: add one in Settings > Sync Server to sync schedules and links."_s);
        // The pass ended with an issue instead of a sync, so no time of a last sync may be
        // recorded.
        QVERIFY(!environment.planning().lastSync());
    }

    // A start reads the store once for the sidebar and the calendar; nothing the start does
    // itself brings another reload: not the widget commands (none waiting), not the planning
    // pass, not the reload chain.
    void aStartReloadsOnce()
    {
        EnvironmentFixture world;
        addEventWithAlarm(world, u"Dentist"_s);
        addReminder(world, u"Call Anna"_s);
        AppEnvironment &environment = world.environment();
        // Both spies are set before the start because the reload under test happens inside it.
        // Each model changes its tick once per reload, so the size of the spy is the number of
        // reads.
        QSignalSpy reminders(&environment.reminders(), &RemindersViewModel::reloadTickChanged);
        QSignalSpy calendar(&environment.calendar(), &CalendarViewModel::reloadTickChanged);

        world.run(environment.start());
        // The planning pass goes on after the start returns, and its issue shows that it is done.
        // Counting earlier could miss a reload that the pass brings about.
        QTRY_VERIFY(environment.planning().issue().has_value());
        // Moving past the quiet time makes any reload still scheduled due now, and handling the
        // events lets it begin. Only then does a count of one show that nothing else was waiting.
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QCoreApplication::processEvents();
        QCOMPARE(reminders.size(), 1);
        QCOMPARE(calendar.size(), 1);
        QCOMPARE(environment.reminders().unscheduled().size(), 1);
        QCOMPARE(environment.calendar().items().size(), 1);
    }

    void theReloadChainReloadsTheCalendar()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QVERIFY(environment.calendar().items().isEmpty());
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);
        QSignalSpy changes(&environment.storeGateway().store(), &EventStore::changed);

        // Another program adds an event; the store's watch sees it.
        addEventWithAlarm(world, u"Review"_s);
        // The wait comes before the clock moves because the quiet time runs from the change. If
        // the clock moved first, the change would arrive later and its reload would not be due at
        // the check.
        QVERIFY(changes.wait());
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QTRY_COMPARE(chains.size(), 1);
        QCOMPARE(environment.calendar().items().size(), 1);
        QCOMPARE(environment.calendar().items().first().title(), u"Review"_s);
        QCOMPARE(snapshot(world)->tasks.size(), 1);

        // The reminders reload in the same chain.
        addReminder(world, u"Buy stamps"_s);
        // QSignalSpy::wait returns true only for a signal that arrives during the wait, so the
        // first event's signal, already recorded, cannot satisfy it.
        QVERIFY(changes.wait());
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QTRY_COMPARE(chains.size(), 2);
        QCOMPARE(environment.reminders().unscheduled().size(), 1);
    }

    void aChangeBeforeTheObserversIsNotLost()
    {
        // The start reads the models, then mirrors the alarms and writes the widget before it
        // watches the store: a change the store tells of meanwhile is read once it watches.
        EnvironmentFixture world;
        addReminder(world, u"Call Anna"_s);
        AppEnvironment &environment = world.environment();
        // This test takes the steps of a start one at a time instead of calling start, so it has
        // to read the access itself before the models can load anything.
        environment.storeGateway().refreshAccess();
        ReloadChain &chain = environment.reloadChain();
        waitForTask(chain.reloadModels());
        QCOMPARE(environment.reminders().unscheduled().size(), 1);
        QSignalSpy changes(&environment.storeGateway().store(), &EventStore::changed);
        addReminder(world, u"Buy stamps"_s);
        // The store has told of the second reminder and no observer was there to hear it. This is
        // the gap that installObservers has to close.
        QVERIFY(changes.wait());

        QSignalSpy chains(&chain, &ReloadChain::reloadChainFinished);
        chain.installObservers();
        // Installing the observers leaves a reload pending by itself, with no new signal from the
        // store. Without that the second reminder would stay unread until some later change.
        QVERIFY(chain.reloadPending());
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        chain.checkReloadDue();
        QTRY_COMPARE(chains.size(), 1);
        // One reminder was read by reloadModels; the second came in only with the chain.
        QCOMPARE(environment.reminders().unscheduled().size(), 2);
    }

    void aLateGrantIsCaughtUpOnce()
    {
        EnvironmentFixture world(AuthorizationStatus::Denied);
        AppEnvironment &environment = world.environment();
        world.allowNotifications();
        world.run(environment.start());
        QVERIFY(environment.notifications().center().pendingRequests().isEmpty());
        // Taken after the denied start, so the comparison further down shows that catching up adds
        // no second set of observers.
        const qsizetype observers = environment.reloadChain().observerCount();

        // The user allows access elsewhere and comes back to the window.
        world.grant(AuthorizationStatus::FullAccess);
        addEventWithAlarm(world, u"Standup"_s);
        // The step of a minute separates the snapshot of the denied start from the one written
        // while catching up. Without it both would carry the same time and generatedAt would prove
        // nothing.
        world.clock().advance(60);
        world.run(environment.reloadAll());
        QCOMPARE(environment.notifications().center().pendingRequests().size(), 1);
        const Date caughtUp = world.clock().now();
        QCOMPARE(snapshot(world)->generatedAt, caughtUp);
        QVERIFY(snapshot(world)->hasAccess);
        QCOMPARE(environment.reloadChain().observerCount(), observers);

        // Later activations only read access again.
        world.clock().advance(60);
        world.run(environment.reloadAll());
        // The clock has moved another minute, yet the snapshot still bears the time of the
        // catch-up, so this reloadAll did not write it again.
        QCOMPARE(snapshot(world)->generatedAt, caughtUp);
    }

    void observersAreInstalledOnceOverThreeStarts()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        const qsizetype observers = environment.reloadChain().observerCount();
        QCOMPARE(observers, 4); // calendar store, object store, activation, command folder
        // A reload and a second start take the same path as the first start. An observer connected
        // again on the way would handle each change more than once.
        world.run(environment.reloadAll());
        world.run(environment.start());
        QCOMPARE(environment.reloadChain().observerCount(), observers);

        QSignalSpy runs(&environment.reloadChain(), &ReloadChain::widgetCommandsProcessed);
        // The signal is emitted by hand, so the test does not depend on a window gaining focus.
        // One activation stands for one run of the widget commands.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE(runs.size(), 1);
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);
        Q_EMIT environment.storeGateway().store().changed();
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QTRY_COMPARE(chains.size(), 1);
    }

    // The quiet time starts anew with each change. The ten changes lie 0.03 seconds apart, and a
    // check after each of them must not start a chain.
    void tenChangesGiveOneChainAfterTheLast()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);

        for (int change = 0; change < 10; ++change) {
            Q_EMIT environment.storeGateway().store().changed();
            world.timerClock().advance(0.03);
            environment.reloadChain().checkReloadDue();
        }
        // The loop ended 0.03 seconds after the last change, so this brings the time since then to
        // 0.01 below the quiet time. Counted from the first change it would be over already, by
        // 0.26 seconds, so a reload still pending shows that the last change counts.
        world.timerClock().advance(ReloadChain::reloadQuietSeconds - 0.03 - 0.01);
        environment.reloadChain().checkReloadDue();
        QVERIFY(environment.reloadChain().reloadPending());
        QCOMPARE(chains.size(), 0);

        // The missing 0.01 seconds completes the quiet time, and the same check now starts the
        // chain.
        world.timerClock().advance(0.01);
        environment.reloadChain().checkReloadDue();
        QVERIFY(!environment.reloadChain().reloadPending());
        QTRY_COMPARE(chains.size(), 1);
        QCOMPARE(snapshot(world)->generatedAt, world.clock().now());
    }

    // A quiet time measured on the wall clock would fail both rows: set back an hour it would last
    // 3600 seconds longer, and set ahead a day it would be over at once.
    void aStepOfTheWallClockNeitherStretchesNorCutsTheQuietTime_data()
    {
        QTest::addColumn<double>("step");
        QTest::newRow("an hour back") << -3600.0;
        QTest::newRow("a day ahead") << 86400.0;
    }

    void aStepOfTheWallClockNeitherStretchesNorCutsTheQuietTime()
    {
        QFETCH(double, step);
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);

        Q_EMIT environment.storeGateway().store().changed();
        // Only the clock that supplies dates is stepped. The timer clock stands still, so the
        // check below must leave the reload pending in either row.
        world.clock().advance(step);
        environment.reloadChain().checkReloadDue();
        QVERIFY(environment.reloadChain().reloadPending());
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QVERIFY(!environment.reloadChain().reloadPending());
        QTRY_COMPARE(chains.size(), 1);
    }

    void aChangeDuringAChainRunsTheNextChain()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.allowNotifications();
        addEventWithAlarm(world, u"Review"_s);
        world.run(environment.start());
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);

        Q_EMIT environment.storeGateway().store().changed();
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        // The chain now waits for the reminders of the store; a change meanwhile does not stop it.
        Q_EMIT environment.storeGateway().store().changed();
        // The second change was emitted with no event handled since the chain began, so that chain
        // is still under way. The change is kept as a new pending reload and is neither dropped
        // nor merged into the running chain.
        QVERIFY(environment.reloadChain().reloadPending());
        QTRY_COMPARE(chains.size(), 1);
        // The second chain needs a quiet time of its own, counted from the change that came during
        // the first.
        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QTRY_COMPARE(chains.size(), 2);
    }

    void oneSaveOfTheProgramGivesOneChain()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QSignalSpy changes(&environment.storeGateway().store(), &EventStore::changed);
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);

        // A new reminder placed with a duration: a write of the calendar store and one of the
        // object store.
        const auto created = environment.storeGateway().createReminder(u"Call the bank"_s, std::nullopt, std::nullopt,
                                                                   QString(), std::nullopt, std::nullopt);
        QVERIFY(created);
        // The identifier comes from the reminder just created, so the duration of 1800 seconds,
        // half an hour, belongs to it. The two stores report separately, and both reports have to
        // end in a single chain.
        QVERIFY(environment.scheduleStore().setDuration(created.value()->externalIdentifier(), 1800));
        QVERIFY(changes.wait());
        // What the file watcher sees of the same write comes within the store's own quiet time.
        QVERIFY(!changes.wait(300));
        QVERIFY(environment.reloadChain().reloadPending());

        world.timerClock().advance(ReloadChain::reloadQuietSeconds);
        environment.reloadChain().checkReloadDue();
        QTRY_COMPARE(chains.size(), 1);
        // Nothing the chain does may change the store again. If it did, each chain would schedule
        // the next and the program would keep reloading.
        QVERIFY(!changes.wait(300));
        QVERIFY(!environment.reloadChain().reloadPending());
        QCOMPARE(chains.size(), 1);
    }

    // An inline edit is shown as it is written; the chain after it reads nothing again: every
    // other reminder stays the object it was, with the row it had, in the sidebar and on the
    // calendar, while the edit is placed, its alarm follows it and the widget shows it.
    void anInlineEditIsFollowedWithoutReadingAgain()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.allowNotifications();
        addDueReminder(world, u"Call Anna"_s, berlinOn5March(9));
        addDueReminder(world, u"Water plants"_s, berlinOn5March(11));
        world.run(environment.start());
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);
        QSignalSpy changes(&environment.storeGateway().store(), &EventStore::changed);
        // What the start itself left for the chain.
        if (environment.reloadChain().reloadPending())
            runChain(world, chains);
        RemindersViewModel &reminders = environment.reminders();
        // Both objects are fetched before the edit. The untouched one is kept as a pointer,
        // because a chain that read the store again would put a new object with equal content in
        // its place, which only a comparison of identity can tell apart.
        const ReminderPtr other = shownReminder(environment, u"Water plants"_s);
        const ReminderPtr edited = shownReminder(environment, u"Call Anna"_s);
        QVERIFY(other && edited);
        const QList<ReminderPtr> others{other};
        const ReminderRow otherRow = reminders.sharedRows(others).at(0);
        QVERIFY(placed(environment, u"Water plants"_s));

        // The edit moves the reminder from 9:00 to 9:30 and renames it. It hands over the revision
        // of the reminder as shown, which ties the save to the state the edit began from.
        QCoro::Task<ReminderSaveResult> saving = reminders.saveReminderEdit(
            u"Call Anna back"_s, QString(), berlinOn5March(9, 30), StoreEditorRevision::reminderRevision(*edited));
        QCOMPARE(waitForTask(saving).outcome, ReminderSaveOutcome::Saved);
        // The store's signal has to arrive before runChain moves the clock, or the chain would not
        // yet be scheduled.
        QVERIFY(changes.wait());
        runChain(world, chains);

        QCOMPARE(reminders.unscheduled().size(), 2);
        QCOMPARE(shownReminder(environment, u"Water plants"_s), other);
        QCOMPARE(reminders.sharedRows(others).at(0), otherRow);
        QCOMPARE(reminders.rowData(shownReminder(environment, u"Call Anna back"_s)).due, berlinOn5March(9, 30));
        // The calendar has to hold the same object as the sidebar, not an equal copy.
        QCOMPARE(placed(environment, u"Water plants"_s)->reminder, other);
        QVERIFY(placed(environment, u"Call Anna back"_s));
        QCOMPARE(placed(environment, u"Call Anna back"_s)->start, berlinOn5March(9, 30));
        QVERIFY(!placed(environment, u"Call Anna"_s));

        // The map sorts by title, so the order in which the center lists its entries does not
        // matter to the comparison of the keys.
        QMap<QString, Date> alarms;
        for (const NotificationSchedule::Entry &entry : environment.notifications().center().pendingEntries())
            alarms.insert(entry.request.title, entry.fireDate);
        QCOMPARE(alarms.keys(), (QStringList{u"Call Anna back"_s, u"Water plants"_s}));
        // The alarm follows the edit: five minutes before 9:30 is 9:25. An alarm left from the old
        // due time would still stand at 8:55.
        QCOMPARE(alarms.value(u"Call Anna back"_s), berlinOn5March(9, 25));
        QCOMPARE(alarms.value(u"Water plants"_s), berlinOn5March(10, 55));
        QStringList tasks;
        const std::optional<WidgetSnapshot> written = snapshot(world);
        QVERIFY(written);
        for (const WidgetTask &task : written->tasks)
            tasks.append(task.title);
        QCOMPARE(tasks, (QStringList{u"Call Anna back"_s, u"Water plants"_s}));
    }

    // What another program changes while an edit waits for its chain is read: the chain reads
    // the store again.
    void anotherProgramsChangeBesideAnEditIsRead()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        addDueReminder(world, u"Call Anna"_s, berlinOn5March(9));
        world.run(environment.start());
        QSignalSpy chains(&environment.reloadChain(), &ReloadChain::reloadChainFinished);
        RemindersViewModel &reminders = environment.reminders();
        const ReminderPtr edited = shownReminder(environment, u"Call Anna"_s);
        QVERIFY(edited);

        QCoro::Task<ReminderSaveResult> saving = reminders.saveReminderEdit(
            u"Call Anna back"_s, QString(), berlinOn5March(9), StoreEditorRevision::reminderRevision(*edited));
        QCOMPARE(waitForTask(saving).outcome, ReminderSaveOutcome::Saved);
        // Taken after the save has finished, so the edit's own step is already in it. A higher
        // number can then only come from a further change, here the other program's reminder.
        const quint64 edit = environment.storeGateway().store().revision();
        addDueReminder(world, u"Water plants"_s, berlinOn5March(11));
        // The chain may run only after the store has noticed the foreign write. Run sooner, it
        // would know of nothing but the edit and would have no reason to read again.
        QTRY_VERIFY(environment.storeGateway().store().revision() > edit);
        runChain(world, chains);

        QVERIFY(shownReminder(environment, u"Water plants"_s));
        QVERIFY(placed(environment, u"Water plants"_s));
        QVERIFY(shownReminder(environment, u"Call Anna back"_s));
    }

    // A change of the schedule store alone is enough to schedule a reload. The identifier belongs
    // to no reminder in this fixture, so the reload cannot come from the calendar store.
    void aChangeOfTheObjectStoreSchedulesAReload()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        // Shows that the start left nothing pending; otherwise the check after the write would
        // pass without the write.
        QVERIFY(!environment.reloadChain().reloadPending());
        QVERIFY(environment.scheduleStore().setDuration(u"reminder-from-elsewhere"_s, 900));
        QVERIFY(environment.reloadChain().reloadPending());
    }

    void maintenancePrunesTheQuarantine()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        // The probe is used only for its path, from which the quarantine folder beside it follows.
        // No file of that name is written, so it does not enter the count below.
        const auto probe = RecoverableJSONFile::fileURL(u"quarantine-probe"_s);
        QVERIFY(probe);
        const QString folder = Quarantine::folderBeside(*probe);
        QDir().mkpath(folder);
        // 25 recent copies and one from two months before the fixture's now.
        const QDateTime now = world.clock().now().toDateTime();
        for (int copy = 0; copy < 26; ++copy) {
            const QString path = folder + u"/links.json.%1.corrupt"_s.arg(copy);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // Copies 0 to 24 are one minute apart, copy 0 being the newest, and copy 25 is 60 days
            // old. The stamps follow the fixture's clock, because the age is judged against its
            // now and not the machine's.
            const QDateTime stamp = copy == 25 ? now.addDays(-60) : now.addSecs(-copy * 60);
            // The first value is the access time and the second the modification time.
            const utimbuf times{stamp.toSecsSinceEpoch(), stamp.toSecsSinceEpoch()};
            QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
        }

        world.run(environment.start());
        // Of 26 files the old one goes for its age and five more for the number, which leaves 20.
        // The check is repeated for a while because pruning may still be going on when the start
        // returns.
        QTRY_COMPARE(QDir(folder).entryList(QDir::Files).size(), 20);
        QVERIFY(!QFile::exists(folder + u"/links.json.25.corrupt"_s));
        QVERIFY(QFile::exists(folder + u"/links.json.0.corrupt"_s));
    }

    // A delivery a crash left unfinished is announced at the start and never sent by itself; a
    // settled one older than 30 days becomes a tombstone, a newer one stays whole.
    void theStartAnnouncesUnfinishedInvitationsAndCompactsTheOutbox()
    {
        EnvironmentFixture world;
        {
            // The outbox is filled within a block of its own, so this store is closed before the
            // environment opens the same file.
            InviteOutboxStore outbox(world.outboxPath());
            const auto put = [&](const QString &id, InviteOutboxRecord::State state, double daysAgo) {
                // The age is turned into seconds: 40 days is 3456000 seconds before the fixture's
                // now. Creation, last update and meeting all take this moment, so nothing in the
                // record looks newer than intended.
                const Date at = world.clock().now().addingSeconds(-daysAgo * 86400);
                const InviteMeeting meeting{id, {}, {}, at, at.addingSeconds(3600), u"ana@example.test"_s,
                                            {u"ben@example.org"_s}};
                InviteOutboxRecord record;
                record.id = id;
                record.sourceKey = u"event:"_s + id;
                record.createdAt = at;
                record.updatedAt = at;
                const QString uid = inviteMeetingUid(meeting, id);
                record.payload = {InviteProvider::CalDAV, meeting.organizerEmail, id, meeting.attendeeEmails, uid,
                                  u"https://caldav.example.test/ana/work/"_s, inviteCalendarText(meeting, uid, id, at)};
                // A record enters the outbox as Prepared and reaches any other state by a
                // transition that names the state it expects to leave. The transition takes the
                // same old time, since otherwise a settled record would count as settled today.
                QVERIFY(waitForTask(outbox.prepare(record)));
                if (state != InviteOutboxRecord::State::Prepared)
                    QVERIFY(waitForTask(outbox.transition(id, {InviteOutboxRecord::State::Prepared}, state, {}, at)));
            };
            put(u"old"_s, InviteOutboxRecord::State::Sent, 40);
            put(u"recent"_s, InviteOutboxRecord::State::Sent, 10);
            // This one is as old as the first but still Sending. Age alone must not compact it,
            // because its outcome is not known and the user has yet to check it.
            put(u"unfinished"_s, InviteOutboxRecord::State::Sending, 40);
        }
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QCOMPARE(environment.toasts().current()->message,
                 u"There are unfinished invitations: 1. Open Settings → Invitations to check them safely."_s);
        const QList<InviteOutboxRecord> pending = environment.invitations().pending().pendingInviteOperations();
        QCOMPARE(pending.size(), 1);
        // Still Sending after the start: it was announced but neither sent again nor moved to
        // another state.
        QCOMPARE(pending.first().state, InviteOutboxRecord::State::Sending);

        InviteOutboxStore after(world.outboxPath());
        const QList<InviteOutboxRecord> records = waitForTask(after.records()).value();
        // All three records remain, since compacting turns a record into a tombstone and does not
        // remove it. They come back in the order they were put in: old, recent, unfinished.
        QCOMPARE(records.size(), 3);
        QVERIFY(records.at(0).tombstone);
        QVERIFY(!records.at(1).tombstone);
        QCOMPARE(records.at(1).payload.subject, u"recent"_s);
        QVERIFY(!records.at(2).tombstone);
    }

    void upkeepCleansLeftoversAndTightensTheProgramsFolders()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Talvor"_s;
        const QString planning = data + u"/Planning"_s;
        for (const QString &folder : {config, planning}) {
            QVERIFY(QDir().mkpath(folder));
            // Sets 0755, readable by everybody, so that the 0700 found at the end must be the work
            // of the start.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
        }
        // Leftovers of interrupted writes, five minutes old, and one of a write under way.
        const QString name = u"/.state.json.0123456789abcdef.tmp"_s;
        const QStringList old {data + name, planning + name, data + u"/Quarantine"_s + name, config + name,
                               world.widgetFolder().root() + name};
        const QString underWay = planning + u"/.state.json.fedcba9876543210.tmp"_s;
        // Taken from the system clock, unlike the times in the other tests, because the file under
        // way keeps the modification time the system gives it and both ages have to be measured on
        // one clock.
        const qint64 fiveMinutesAgo = QDateTime::currentSecsSinceEpoch() - 300;
        for (const QString &path : old + QStringList {underWay}) {
            // The quarantine folder was not made above, so the parent of each path is created
            // here. For a folder that exists this changes nothing.
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            // This file keeps the time of its creation a moment ago. Apart from that it looks like
            // the others, so age is what must save it: removing it would break a write still in
            // progress.
            if (path == underWay)
                continue;
            const utimbuf times {fiveMinutesAgo, fiveMinutesAgo};
            QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
        }

        world.run(environment.start());
        for (const QString &path : old)
            QTRY_VERIFY2(!QFile::exists(path), qPrintable(path));
        QVERIFY(QFile::exists(underWay));
        for (const QString &folder : {config, planning}) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // The mask drops the file type from st_mode and leaves the permission bits. The
            // unsigned suffix gives both sides the same type, which QCOMPARE requires.
            QCOMPARE(info.st_mode & 0777, 0700u);
        }
    }

    // An allowed request records one entry per kind, calendar first, and a refused one adds a code
    // for that kind. Without consent the list stays empty although the access itself is granted.
    void accessDiagnostics_data()
    {
        QTest::addColumn<bool>("consented");
        QTest::addColumn<AuthorizationStatus>("answer");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("allowed") << true << AuthorizationStatus::FullAccess
                                 << QStringList{u"permission calendar/success"_s, u"permission reminders/success"_s};
        QTest::newRow("refused") << true << AuthorizationStatus::Denied
                                 << QStringList{u"permission calendar/denied/CALENDAR_PERMISSION_DENIED/permission"_s,
                                                u"permission reminders/denied/REMINDERS_PERMISSION_DENIED/permission"_s};
        QTest::newRow("diagnostics off") << false << AuthorizationStatus::FullAccess << QStringList();
    }

    void accessDiagnostics()
    {
        QFETCH(bool, consented);
        QFETCH(AuthorizationStatus, answer);
        QFETCH(QStringList, recorded);

        EnvironmentFixture world(AuthorizationStatus::NotDetermined);
        // Declared before the environment, which holds a pointer to it, so it is destroyed after
        // the environment. Names under .invalid are reserved and do not resolve, so no real server
        // can be reached.
        RecordingDiagnostics diagnostics(DiagnosticsConfiguration{QUrl(u"https://diagnostics.invalid"_s), u"key"_s, u"/events"_s});
        diagnostics.setConsent(consented);
        AppEnvironment::Options options = world.options();
        options.diagnostics = &diagnostics;
        // This environment is built from the fixture's options rather than taken from the fixture,
        // because the diagnostics have to be in the options at construction.
        AppEnvironment environment(options);
        // The answer is set while access is still undecided. It takes effect when the request
        // below puts the question.
        world.authorizer().answer = answer;

        world.run(environment.startRequestingAccess());
        QStringList permissions;
        // Other diagnostics may be recorded along the way, so only the permission entries are
        // compared, in the order they were made.
        for (const QString &call : diagnostics.ran()) {
            if (call.startsWith(u"permission "_s))
                permissions.append(call);
        }
        QCOMPARE(permissions, recorded);
    }

    void aCommandWrittenAfterTheStartIsTakenIn()
    {
        EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        QSignalSpy runs(&environment.reloadChain(), &ReloadChain::widgetCommandsProcessed);

        // The widget writes its command while the program runs; the folder watch sees it.
        const WidgetTask row{u"reminder-x"_s, u"Buy milk"_s, std::nullopt, true, true, false,
                             std::nullopt, u"unknown-item"_s, std::nullopt, u"none"_s};
        // Written directly into the widget folder, as the widget would do it. No call tells the
        // environment, so the run counted below can only come from its watch on the folder.
        const auto command = world.widgetFolder().writeCompletion(row, world.clock().now());
        QVERIFY(command);
        // At least one run, not exactly one, because a single write may reach a folder watch as
        // more than one change.
        QTRY_VERIFY(runs.size() >= 1);
        const auto pending = world.widgetFolder().pendingCompletions();
        QCOMPARE(pending->size(), 1);
        // The row names a reminder the store does not have, so the completion cannot be carried
        // out. It stays in the folder marked as failed instead of vanishing.
        QVERIFY(pending->first().failed);
    }
};

// Supplies the main function for the class. The moc file is included after it because a class with
// Q_OBJECT that is defined in a source file needs its generated code in that same file.
TALVOR_TEST_MAIN(StartSequenceTest)
#include "tst_startsequence.moc"
