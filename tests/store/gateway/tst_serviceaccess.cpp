/*
 * Checks what StoreGateway gives out depending on the access granted for events and for reminders,
 * and how it reports access that is missing or lost during a read. Each test builds a
 * GatewayFixture tree and a gateway over its options, and most call refreshAccess() before they
 * read, because the gateway holds events back until it has read its access. Later changes go
 * through the tree, to its files, its access status or its clock, and the test then looks at what
 * the gateway makes of them.
 */
#include "core/async/BlockingWait.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Access = StoreGateway::Access;

// The user's answer in the consent dialog, per kind of item.
class AnswerPerType final : public AccessAuthorizer {
public:
    AnswerPerType(AuthorizationStatus events, AuthorizationStatus reminders) : m_events(events), m_reminders(reminders) {}

    QCoro::Task<AuthorizationStatus> authorize(EntityType type) override
    {
        // Any type other than Event gets the reminders' answer. With a separate value for each
        // kind, a test can tell whether an answer ended up at the right one.
        co_return type == EntityType::Event ? m_events : m_reminders;
    }

private:
    AuthorizationStatus m_events;
    AuthorizationStatus m_reminders;
};

} // namespace

class ServiceAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWaitForTheAccessRead();
    void requestAsksForEventsThenReminders_data();
    void requestAsksForEventsThenReminders();
    void accessFromStatus_data();
    void accessFromStatus();
    void resetIsThrottled();
    void verifiedRemindersTellAFailedReadFromAnEmptyOne();
    void readsWithoutFullAccessGiveNothing();
    void lookupsByIdentifier();
};

void ServiceAccessTest::readsWaitForTheAccessRead()
{
    GatewayFixture tree;
    tree.put(tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());
    QSignalSpy calendarChanges(&service, &StoreGateway::calendarAccessChanged);

    // The event is on disk from the start. The result is empty because the access has not been
    // read yet, not because there is nothing to find.
    QVERIFY(service.events(berlin(2025, 3, 1), berlin(2025, 3, 31)).isEmpty());
    QVERIFY(waitForTask(service.allReminders()).isEmpty());
    service.refreshAccess();
    QCOMPARE(service.calendarAccess(), Access::FullAccess);
    QCOMPARE(service.reminderAccess(), Access::FullAccess);
    QCOMPARE(service.events(berlin(2025, 3, 1), berlin(2025, 3, 31)).size(), 1);
    // The second refresh finds the same access and must stay silent, so the spy still counts the
    // one change made by the first.
    service.refreshAccess();
    QCOMPARE(calendarChanges.size(), 1);
}

void ServiceAccessTest::requestAsksForEventsThenReminders_data()
{
    QTest::addColumn<AuthorizationStatus>("events");
    QTest::addColumn<AuthorizationStatus>("reminders");
    QTest::addColumn<Access>("calendarAccess");
    QTest::addColumn<Access>("reminderAccess");
    QTest::addColumn<QString>("outcome");

    // The outcome is one word for both questions: "success" needs full access to events and to
    // reminders.
    QTest::newRow("both granted") << AuthorizationStatus::FullAccess << AuthorizationStatus::FullAccess << Access::FullAccess
                                  << Access::FullAccess << QStringLiteral("success");
    // A refusal for events does not end the request. Reminders are still asked for and granted,
    // although the outcome as a whole is "denied".
    QTest::newRow("reminders only") << AuthorizationStatus::Denied << AuthorizationStatus::FullAccess << Access::Denied
                                    << Access::FullAccess << QStringLiteral("denied");
    // Write-only access counts as denied, because the gateway has to read events and not just add
    // them.
    QTest::newRow("write-only events") << AuthorizationStatus::WriteOnly << AuthorizationStatus::FullAccess << Access::Denied
                                       << Access::FullAccess << QStringLiteral("denied");
}

void ServiceAccessTest::requestAsksForEventsThenReminders()
{
    QFETCH(AuthorizationStatus, events);
    QFETCH(AuthorizationStatus, reminders);
    QFETCH(Access, calendarAccess);
    QFETCH(Access, reminderAccess);
    QFETCH(QString, outcome);

    GatewayFixture tree;
    // The fixture otherwise starts with full access. The status has to be open again for the
    // authorizer set below to be asked at all.
    tree.grant(AuthorizationStatus::NotDetermined);
    tree.access().setAuthorizer(std::make_shared<AnswerPerType>(events, reminders));
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());
    waitForTask(service.requestAccess());
    QCOMPARE(service.calendarAccess(), calendarAccess);
    QCOMPARE(service.reminderAccess(), reminderAccess);
    // The whole list is compared, so the two questions together leave a single entry.
    QCOMPARE(diagnostics.ran(), QStringList{QStringLiteral("onboarding permission_request/") + outcome});
}

void ServiceAccessTest::accessFromStatus_data()
{
    QTest::addColumn<AuthorizationStatus>("status");
    QTest::addColumn<Access>("access");
    QTest::newRow("not determined") << AuthorizationStatus::NotDetermined << Access::NotDetermined;
    QTest::newRow("full") << AuthorizationStatus::FullAccess << Access::FullAccess;
    QTest::newRow("write-only") << AuthorizationStatus::WriteOnly << Access::Denied;
    QTest::newRow("restricted") << AuthorizationStatus::Restricted << Access::Denied;
    QTest::newRow("denied") << AuthorizationStatus::Denied << Access::Denied;
}

void ServiceAccessTest::accessFromStatus()
{
    QFETCH(AuthorizationStatus, status);
    QFETCH(Access, access);
    GatewayFixture tree;
    // Sets both kinds at once, which is why the calendar and the reminder access are both expected
    // to follow.
    tree.grant(status);
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());
    service.refreshAccess();
    QCOMPARE(service.calendarAccess(), access);
    QCOMPARE(service.reminderAccess(), access);
}

void ServiceAccessTest::resetIsThrottled()
{
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());
    service.resetStore();
    const Date first = service.lastReset();
    QCOMPARE(first, tree.clock().now());

    // The calls come 0, 0.1, 0.15 and 0.3 seconds after the first, and just the last takes effect.
    // It follows the ignored call before it by 0.15 seconds, a gap that was too short after the
    // real reset, so the wait counts from the last reset carried out and ignored calls do not
    // prolong it.
    tree.clock().advance(0.1);
    service.resetStore();
    QCOMPARE(service.lastReset(), first);
    tree.clock().advance(0.05);
    service.resetStore();
    QCOMPARE(service.lastReset(), first);
    tree.clock().advance(0.15);
    service.resetStore();
    QCOMPARE(service.lastReset(), tree.clock().now());
}

void ServiceAccessTest::verifiedRemindersTellAFailedReadFromAnEmptyOne()
{
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());

    // A successful read of nothing is a value holding an empty list, so a caller can tell it from
    // a failure, which holds an error instead.
    const auto empty = waitForTask(service.verifiedReminders());
    QVERIFY(empty);
    QVERIFY(empty->isEmpty());

    QVERIFY(service.createReminder(QStringLiteral("Buy stamps"), std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt));
    QCOMPARE(waitForTask(service.verifiedReminders())->size(), 1);

    // Access is withdrawn while the fetch waits for its worker thread.
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    // With a single thread, taken by the task below until the semaphore is released, anything the
    // gateway hands to the pool has to queue.
    pool->setMaxThreadCount(1);
    QSemaphore busy;
    pool->start([&busy] { busy.acquire(); });
    // The call starts at once and passes its access check while access is still granted; its fetch
    // then waits behind the blocked task.
    QCoro::Task<Result<QList<ReminderPtr>, StoreGatewayError>> fetching = service.verifiedReminders();
    QVERIFY(tree.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied));
    // Has to come before the wait, or the fetch would never get the thread and the test would
    // hang.
    busy.release();
    const auto withdrawn = waitForTask(std::move(fetching));
    // The pool belongs to the whole process, so its size is put back before any check below can
    // end the test.
    pool->setMaxThreadCount(threads);
    QVERIFY(!withdrawn);
    QCOMPARE(withdrawn.error().domain(), QStringLiteral("EventKitReadUnavailable"));
    // Code 2 stands for access lost during the read, code 1 below for access already missing when
    // the read is asked for.
    QCOMPARE(withdrawn.error().code(), 2);

    const auto denied = waitForTask(service.verifiedReminders());
    QVERIFY(!denied);
    QCOMPARE(denied.error().code(), 1);
}

void ServiceAccessTest::readsWithoutFullAccessGiveNothing()
{
    GatewayFixture tree;
    const StoreCalendar calendar = tree.calendar();
    tree.put(calendar, QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());
    service.refreshAccess();
    // The event and its revision are taken while access is full. They serve below as what an open
    // editor would still hold after access has gone.
    const EventPtr shown = service.events(berlin(2025, 3, 1), berlin(2025, 3, 31)).value(0);
    QVERIFY(shown);
    const auto revision = StoreEditorRevision::rememberedRevision(shown);
    QVERIFY(service.calendarItem(QStringLiteral("single@example.com")));
    QCOMPARE(service.writableEventCalendars().size(), 1);

    // No refreshAccess() follows, yet the lookups already come back empty. The same calls found
    // the item and the calendar just above, so the loss of access is the one thing that changed.
    tree.grant(AuthorizationStatus::WriteOnly);
    QVERIFY(!service.calendarItem(QStringLiteral("single@example.com")));
    QVERIFY(service.writableEventCalendars().isEmpty());
    QVERIFY(!service.currentItem(revision));
    QVERIFY(!service.refetchedEvent(shown));
    QVERIFY(!service.resolveEvent(EventLinkIdentity::of(*shown)->encoded()));
    // What cannot be read is not reported as deleted.
    QCOMPARE(service.checkRevision(revision).outcome, StoreGateway::RevisionCheck::Outcome::Changed);
}

void ServiceAccessTest::lookupsByIdentifier()
{
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service(diagnostics, tree.options());
    service.refreshAccess();
    const StoreCalendar list = tree.calendar(EntityType::Reminder);
    const auto created = service.createReminder(QStringLiteral("Buy stamps"), list, std::nullopt, QString(), std::nullopt, std::nullopt);
    QVERIFY(created);

    // An empty identifier finds nothing, rather than some item that happens to have none.
    QVERIFY(!service.calendarItem(QString()));
    // The lookup accepts the external identifier, the one shared between programs, and has to
    // arrive at the same item that createReminder returned, recognised by its other identifier.
    QCOMPARE(service.calendarItem(created.value()->externalIdentifier())->calendarItemIdentifier(),
             created.value()->calendarItemIdentifier());
    QCOMPARE(waitForTask(service.reminder(created.value()->externalIdentifier()))->title(), QStringLiteral("Buy stamps"));
    QVERIFY(!waitForTask(service.reminder(QStringLiteral("nothing@example.com"))));
    QCOMPARE(service.reminderList(list.identifier)->identifier, list.identifier);
    // The identifier exists but belongs to an event calendar, so it is not accepted as a reminder
    // list.
    QVERIFY(!service.reminderList(tree.calendar().identifier));
    QCOMPARE(service.writableReminderLists().size(), 1);
    tree.setReadOnly(list);
    // The list was writable a moment ago. The reset makes the gateway read it afresh, and a
    // read-only list is then no longer offered for writing.
    service.resetStore();
    QVERIFY(service.writableReminderLists().isEmpty());
}

TALVOR_TEST_MAIN(ServiceAccessTest)
#include "tst_serviceaccess.moc"
