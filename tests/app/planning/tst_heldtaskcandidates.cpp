/*
 * Checks that task candidates kept in memory can stand in for a full read of the reminders.
 * Candidates are held under a store revision, an access status and a time, and are given out only
 * when all of these still fit. After an edit, follow either carries them on to the new revision or
 * drops them, and the tests compare a followed set with one read afresh.
 */
#include "app/planning/HeldTaskCandidates.h"
#include "tests/app/planning/CoordinatorFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// In seconds. The limit itself is already too old: candidates read at 5000 are given out at 5599
// but no longer at 5600.
constexpr double maximumAge = 600;

// One write of the program's own to a reminder of the desk, as the inline editor or the
// lists make it; the reminder as the store then holds it.
using Edit = std::function<ReminderPtr(PlanningDesk &, const ReminderPtr &)>;

} // namespace

// Lets QTest carry an Edit in a data column and QFETCH take it out again. The macro has to stand
// at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Edit)

class TestHeldTaskCandidates : public QObject {
    Q_OBJECT

    // Every reminder of the store, read afresh.
    static QList<ReminderPtr> readWhole(PlanningDesk &desk)
    {
        // Resets the store first, so that the read doesn't rest on what it had loaded before.
        desk.storeGateway->store().reset();
        Result<QList<ReminderPtr>, StoreGatewayError> read = waitForTask(desk.storeGateway->verifiedReminders());
        if (!read)
            qFatal("the reminders could not be read");
        return std::move(read).value();
    }

    static ReminderPtr saved(PlanningDesk &desk, const ReminderPtr &reminder)
    {
        if (!desk.storeGateway->saveReminder(reminder))
            qFatal("the save failed");
        return reminder;
    }

private Q_SLOTS:
    // Each row makes one edit and says whether the held candidates survive it. Changes to a held
    // reminder's own fields can be followed; a move to another list or a reminder that was never
    // held can't.
    void anEditFollowedGivesWhatAWholeReadGives_data()
    {
        QTest::addColumn<Edit>("edit");
        // Whether the held candidates follow the edit; else they are dropped.
        QTest::addColumn<bool>("follows");
        QTest::newRow("title") << Edit([](PlanningDesk &desk, const ReminderPtr &reminder) {
            reminder->setTitle(u"Renamed"_s);
            return saved(desk, reminder);
        }) << true;
        QTest::newRow("title cleared") << Edit([](PlanningDesk &desk, const ReminderPtr &reminder) {
            reminder->setTitle(QString());
            return saved(desk, reminder);
        }) << true;
        QTest::newRow("notes") << Edit([](PlanningDesk &desk, const ReminderPtr &reminder) {
            reminder->setNotes(u"Bring the forms"_s);
            return saved(desk, reminder);
        }) << true;
        QTest::newRow("due date") << Edit([](PlanningDesk &desk, const ReminderPtr &reminder) {
            reminder->setDueDateComponents(DateComponents::dateOnly(2025, 3, 4));
            return saved(desk, reminder);
        }) << true;
        QTest::newRow("completed") << Edit([](PlanningDesk &desk, const ReminderPtr &reminder) {
            if (!desk.storeGateway->setReminderCompleted(reminder, true))
                qFatal("the completion failed");
            return reminder;
        }) << true;
        QTest::newRow("another list") << Edit([](PlanningDesk &desk, const ReminderPtr &reminder) {
            const StoreCalendar work = desk.addAccount(u"caldav"_s, u"Work"_s);
            if (!desk.storeGateway->moveReminder(reminder, work))
                qFatal("the move failed");
            return reminder;
        }) << false;
        // Ignores the reminder it is passed and returns a new one, which has no held candidate to
        // update.
        QTest::newRow("a reminder not held") << Edit([](PlanningDesk &desk, const ReminderPtr &) {
            return desk.addReminder(u"New"_s);
        }) << false;
    }

    void anEditFollowedGivesWhatAWholeReadGives()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, follows);
        PlanningDesk desk;
        desk.addReminder(u"First"_s);
        const ReminderPtr edited = desk.addReminder(u"Second"_s);
        desk.addReminder(u"Third"_s);
        EventStore &store = desk.storeGateway->store();
        HeldTaskCandidates held(maximumAge);
        const Date now(5000);
        held.hold(store.revision(), AuthorizationStatus::FullAccess, now,
                  HeldTaskCandidates::read(readWhole(desk)));

        // Fetched again by identifier because readWhole has reset the store since `edited` was
        // made.
        const ReminderPtr reminder =
            std::static_pointer_cast<Reminder>(store.calendarItem(edited->calendarItemIdentifier()));
        const quint64 before = store.revision();
        const ReminderPtr written = edit(desk, reminder);
        const quint64 after = store.revision();
        // Following relies on the edit being the store's only change, which shows as exactly one
        // step of the revision.
        QCOMPARE(after, before + 1);
        held.follow(*written, before, after);

        // Asked for at the new revision and with an unchanged time, so only the edit can decide
        // whether anything is returned.
        const std::optional<HeldTaskCandidates::Read> followed = held.at(after, AuthorizationStatus::FullAccess, now);
        QCOMPARE(followed.has_value(), follows);
        if (follows)
            QCOMPARE(followed->candidates(), HeldTaskCandidates::read(readWhole(desk)).candidates());
    }

    void heldOnlyForTheirRevisionAccessAndAge()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Task"_s);
        EventStore &store = desk.storeGateway->store();
        HeldTaskCandidates held(maximumAge);
        const quint64 revision = store.revision();
        const Date readAt(5000);
        held.hold(revision, AuthorizationStatus::FullAccess, readAt, HeldTaskCandidates::read(readWhole(desk)));
        const Date late = readAt.addingSeconds(maximumAge - 1);
        QCOMPARE(held.at(revision, AuthorizationStatus::FullAccess, late)->tasks.size(), 1);
        // This and the next two checks each spoil one condition and keep the others valid: the
        // revision, then the access, then the age.
        QVERIFY(!held.at(revision + 1, AuthorizationStatus::FullAccess, readAt));
        QVERIFY(!held.at(revision, AuthorizationStatus::Denied, readAt));
        QVERIFY(!held.at(revision, AuthorizationStatus::FullAccess, readAt.addingSeconds(maximumAge)));

        // An edit that was not the store's only change since they were read drops them.
        reminder->setTitle(u"Renamed"_s);
        // The revisions are set by hand. The candidates are held at `revision`, but the edit is
        // said to lead from one past it to two past it, which leaves the first step unexplained.
        held.follow(*saved(desk, reminder), revision + 1, revision + 2);
        QVERIFY(!held.at(revision + 2, AuthorizationStatus::FullAccess, readAt));
    }
};

TALVOR_TEST_MAIN(TestHeldTaskCandidates)
#include "tst_heldtaskcandidates.moc"
