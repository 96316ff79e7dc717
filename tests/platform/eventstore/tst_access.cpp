/*
 * Checks how an answer about access is asked for, stored and applied. The first tests build a
 * StoreAccess directly over a new JSON path with an authorizer that counts its questions, and
 * compare the answer, the stored status and the count; a second StoreAccess over the same path
 * plays the next run of the program. The last two tests take a StoreFixture and change the status
 * under a store that is already open, so they show that the store looks at the status on each call
 * and not once at opening.
 */
#include "core/async/BlockingWait.h"
#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/StoreAccess.h"
#include "tests/platform/eventstore/StoreFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace talvor;
using namespace talvor::test;

namespace {

// Answers a path that no earlier call gave out and creates nothing there, so a StoreAccess over it
// starts undecided for both entity types.
QString accessFile()
{
    static int count = 0;
    return QDir(temporaryHome()).filePath(QStringLiteral("access-%1.json").arg(++count));
}

// Answers after a pause, as a dialog would, counting the questions.
class SlowAuthorizer final : public AccessAuthorizer {
public:
    // The count goes up before the pause, so a second question would be counted even if it came
    // while the first is still waiting. The 50 ms keep the first request open long enough for
    // another to join it.
    QCoro::Task<AuthorizationStatus> authorize(EntityType) override
    {
        ++questions;
        QTimer pause;
        pause.start(50);
        co_await pause;
        co_return AuthorizationStatus::FullAccess;
    }
    int questions = 0;
};

} // namespace

// Access for events and reminders: asked once, remembered, enforced on every call.
class AccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersAreRemembered_data();
    void answersAreRemembered();
    void simultaneousRequestsAskOnce();
    void decidedStatusIsNotAskedAgain();
    void requestWithoutAuthorizerDecidesNothing();
    void everyCallIsGuarded_data();
    void everyCallIsGuarded();
    void calendarChangesAreCheckedAgainstTheStoredCalendar();
};

// The granted column is what request() answers, the status column what is stored afterwards. They
// differ for WriteOnly, which is stored as given yet answers false, and Restricted is not stored
// as given: coming from an authorizer it becomes Denied.
void AccessTest::answersAreRemembered_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<int>("status");
    QTest::newRow("full access") << int(AuthorizationStatus::FullAccess) << true << int(AuthorizationStatus::FullAccess);
    QTest::newRow("denied") << int(AuthorizationStatus::Denied) << false << int(AuthorizationStatus::Denied);
    QTest::newRow("write only is not enough") << int(AuthorizationStatus::WriteOnly) << false << int(AuthorizationStatus::WriteOnly);
    QTest::newRow("any other answer denies") << int(AuthorizationStatus::Restricted) << false << int(AuthorizationStatus::Denied);
}

void AccessTest::answersAreRemembered()
{
    QFETCH(int, answer);
    QFETCH(bool, granted);
    QFETCH(int, status);
    const QString file = accessFile();
    auto authorizer = std::make_shared<FixedAuthorizer>(AuthorizationStatus(answer));
    StoreAccess access(file, authorizer);
    QCOMPARE(access.status(EntityType::Event), AuthorizationStatus::NotDetermined);
    QCOMPARE(waitForTask(access.request(EntityType::Event)), granted);
    QCOMPARE(int(access.status(EntityType::Event)), status);
    // The answer for events decides nothing for reminders.
    QCOMPARE(access.status(EntityType::Reminder), AuthorizationStatus::NotDetermined);
    QCOMPARE(authorizer->questions(), 1);

    // Another run of the program knows the answer without asking.
    auto later = std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess);
    StoreAccess again(file, later);
    // The second authorizer would grant, so in the rows that expect false the refusal can come
    // only from the file.
    QCOMPARE(int(again.status(EntityType::Event)), status);
    QCOMPARE(waitForTask(again.request(EntityType::Event)), granted);
    QCOMPARE(later->questions(), 0);
}

void AccessTest::simultaneousRequestsAskOnce()
{
    auto authorizer = std::make_shared<SlowAuthorizer>();
    StoreAccess access(accessFile(), authorizer);
    int answers = 0;
    // The lambda captures by reference and its coroutine resumes later, so the locals it uses must
    // live until both tasks have been waited for.
    const auto ask = [&]() -> QCoro::Task<void> {
        QCoro::Task<bool> request = access.request(EntityType::Reminder);
        if (co_await request)
            ++answers;
    };
    // A task runs at once until it first suspends, here in the authorizer's pause. Both calls are
    // therefore made before the event loop turns, and the second finds the first request still
    // undecided.
    QCoro::Task<void> first = ask();
    QCoro::Task<void> second = ask();
    waitForTask(first);
    waitForTask(second);
    QCOMPARE(answers, 2);
    QCOMPARE(authorizer->questions, 1);
}

void AccessTest::decidedStatusIsNotAskedAgain()
{
    auto authorizer = std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess);
    StoreAccess access(accessFile(), authorizer);
    QVERIFY(access.setStatus(EntityType::Event, AuthorizationStatus::Restricted));
    // The authorizer would grant full access, so a false answer together with a count of zero
    // shows that the status set beforehand was used.
    QVERIFY(!waitForTask(access.request(EntityType::Event)));
    QCOMPARE(authorizer->questions(), 0);
}

void AccessTest::requestWithoutAuthorizerDecidesNothing()
{
    const QString file = accessFile();
    StoreAccess early(file, nullptr);
    QVERIFY(!waitForTask(early.request(EntityType::Event)));
    QCOMPARE(early.status(EntityType::Event), AuthorizationStatus::NotDetermined);
    // A file written here would hand the next run a decision that nobody made.
    QVERIFY(!QFile::exists(file));

    // The next run, with a dialog, asks.
    auto dialog = std::make_shared<FixedAuthorizer>(AuthorizationStatus::FullAccess);
    StoreAccess next(file, dialog);
    QVERIFY(waitForTask(next.request(EntityType::Event)));
    QCOMPARE(dialog->questions(), 1);

    // So does this run once an authorizer is set.
    auto later = std::make_shared<FixedAuthorizer>(AuthorizationStatus::Denied);
    early.setAuthorizer(later);
    // Reminders are still undecided for both objects, so this request has to go to the authorizer
    // just set, and its Denied is stored.
    QVERIFY(!waitForTask(early.request(EntityType::Reminder)));
    QCOMPARE(later->questions(), 1);
    QCOMPARE(early.status(EntityType::Reminder), AuthorizationStatus::Denied);
}

// WriteOnly belongs to the refused statuses: it does not even allow a save.
void AccessTest::everyCallIsGuarded_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("not determined") << int(AuthorizationStatus::NotDetermined);
    QTest::newRow("restricted") << int(AuthorizationStatus::Restricted);
    QTest::newRow("denied") << int(AuthorizationStatus::Denied);
    QTest::newRow("write only") << int(AuthorizationStatus::WriteOnly);
}

void AccessTest::everyCallIsGuarded()
{
    QFETCH(int, status);
    StoreFixture tree;
    tree.putFixture(QStringLiteral("weekly-exdate.ics"));
    tree.putFixture(QStringLiteral("todo-date-due.ics"), EntityType::Reminder);
    const StoreCalendar calendar = tree.calendar();
    // The calendar, the event and its identifier are fetched while access is granted, since none
    // of these could be read once the status changes. The fixture event must have an occurrence in
    // March 2025 for first() to be valid.
    const EventPtr event = tree.store().events(berlin(2025, 3, 1), berlin(2025, 4, 1)).first();
    const QString identifier = event->calendarItemIdentifier();

    QVERIFY(tree.access().setStatus(EntityType::Event, AuthorizationStatus(status)));
    EventStore &store = tree.store();
    QVERIFY(store.events(berlin(2025, 3, 1), berlin(2025, 4, 1)).isEmpty());
    QVERIFY(store.calendars(EntityType::Event).isEmpty());
    QVERIFY(!store.defaultCalendar(EntityType::Event));
    QVERIFY(!store.calendar(calendar.identifier));
    QVERIFY(!store.calendarItem(identifier));
    QVERIFY(!store.event(event->eventIdentifier()));
    QVERIFY(store.calendarItems(event->externalIdentifier()).isEmpty());
    // An event fetched earlier can still be changed in memory; the refusal comes when it is saved
    // or removed.
    event->setTitle(QStringLiteral("not allowed"));
    QCOMPARE(store.saveEvent(event, Span::ThisEvent).error().code, StoreError::Code::AccessDenied);
    QCOMPARE(store.removeEvent(event, Span::ThisEvent).error().code, StoreError::Code::AccessDenied);
    // The list of sources is not empty yet because reminders are still granted. Once both types
    // are refused, it is empty as well.
    StoreCalendar another = StoreCalendar::create(EntityType::Event, store.sources().first());
    QCOMPARE(store.saveCalendar(another).error().code, StoreError::Code::AccessDenied);
    QCOMPARE(store.removeCalendar(calendar).error().code, StoreError::Code::AccessDenied);
    QCOMPARE(store.setDefaultCalendar(EntityType::Event, calendar.identifier).error().code, StoreError::Code::AccessDenied);

    // Reminders have their own access, still granted here.
    QCOMPARE(waitForTask(store.reminders()).size(), 1);
    QVERIFY(tree.access().setStatus(EntityType::Reminder, AuthorizationStatus(status)));
    QVERIFY(waitForTask(store.reminders()).isEmpty());
    QVERIFY(store.sources().isEmpty());
    ReminderPtr reminder = store.newReminder();
    QCOMPARE(store.saveReminder(reminder).error().code, StoreError::Code::AccessDenied);

    // Nothing was written.
    QCOMPARE(tree.read(calendar, QStringLiteral("weekly-exdate.ics")), StoreFixture::fixture(QStringLiteral("weekly-exdate.ics")));
}

void AccessTest::calendarChangesAreCheckedAgainstTheStoredCalendar()
{
    StoreFixture tree;
    const StoreCalendar calendar = tree.calendar();
    const QString folder = tree.folderOf(calendar);
    QVERIFY(tree.access().setStatus(EntityType::Event, AuthorizationStatus::Denied));
    // A copy that claims to be a reminder list does not pass for one.
    StoreCalendar claimed = calendar;
    // Reminders are still granted in this fixture. If the store judged by the copy passed in, the
    // changed type would let both calls through; it has to look up the stored calendar by
    // identifier instead.
    claimed.allowedEntityTypes = EntityTypeBit::Reminder;
    claimed.title = QStringLiteral("Renamed");
    QCOMPARE(tree.store().saveCalendar(claimed).error().code, StoreError::Code::AccessDenied);
    QCOMPARE(tree.store().removeCalendar(claimed).error().code, StoreError::Code::AccessDenied);
    QVERIFY(QFile::exists(folder + QStringLiteral("/calendar.json")));
    QVERIFY(tree.access().setStatus(EntityType::Event, AuthorizationStatus::FullAccess));
    // Access is granted again first, because a refused store answers no calendar and there would
    // be no title to compare.
    QCOMPARE(tree.store().calendar(calendar.identifier)->title, calendar.title);
}

TALVOR_TEST_MAIN(AccessTest)
#include "tst_access.moc"
