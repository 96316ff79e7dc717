/*
 * Exercises the writing side of StoreGateway: moving, saving and deleting events, and creating,
 * editing and removing reminders and their lists. A test usually prepares files in the fixture
 * tree, fetches an object through the service and writes through it, then checks the object, the
 * stored state and the recorded diagnostics. Reading diagnostics.ran() also empties the record, so
 * tests call it once before the step of interest and compare only what follows. Deletions get the
 * closest look, because they can be refused before writing or fail to be confirmed afterwards.
 */
#include "core/async/BlockingWait.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using ErrorKind = StoreGatewayError::Kind;

// The order of the members matters: service is initialised from diagnostics and tree, so it comes
// last and is destroyed first.
struct Gateway {
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service{diagnostics, tree.options()};

    Gateway() { service.refreshAccess(); }

    QList<EventPtr> eventsOn(Date day) { return service.events(day, day.addingSeconds(86400)); }

    // Returns the first match only. When two files hold the same external identifier, either copy
    // may come back, so a test with duplicates has to choose through eventsOn() instead.
    EventPtr shownEvent(const QString &uid, Date day)
    {
        for (const EventPtr &event : eventsOn(day)) {
            if (event->externalIdentifier() == uid)
                return event;
        }
        return nullptr;
    }

    // Not a plain query: each call resets the store, so that the answer comes from the files as
    // they are now, and moves the fixture's clock on by one.
    bool hasEvent(const QString &uid, Date day)
    {
        service.resetStore();
        tree.clock().advance(1);
        return shownEvent(uid, day) != nullptr;
    }
};

// Follows the feature and operation in a recorded failure, as in "failure calendar/edit_item" plus
// this text. A refused deletion and an unconfirmed one both end in it, so diagnostics do not tell
// them apart; the returned error does.
const QString failure = QStringLiteral("/EVENTKIT_WRITE_FAILURE/unexpected");

} // namespace

// Each slot builds its own Gateway, so no test relies on files or records left by another.
class ServiceWritesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesAreIndexedAndRecorded();
    void failedWriteIsRecordedAsAFailure();
    void createsReminders();
    void reminderCreationNeedsAWritableList();
    void remindersFollowTheirEdits();
    void alarmsAreReplacedWithoutSaving();
    void reminderLists();
    void reminderListNeedsAnAccount();
    void plainDeletionsAreDirect();
    void guardedDeletionOfAnAllDayOccurrence();
    void guardedDeletionRefusesAChangedOccurrence();
    void guardedDeletionIsConfirmed();
};

void ServiceWritesTest::movesAreIndexedAndRecorded()
{
    Gateway gateway;
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    const EventPtr event = gateway.shownEvent(QStringLiteral("single@example.com"), berlin(2025, 3, 5));
    // Discards whatever was recorded so far, so that the comparison below sees the writes of this
    // test only.
    gateway.diagnostics.ran();

    QVERIFY(waitForTask(gateway.service.moveEventAsync(event, std::nullopt, berlin(2025, 3, 6, 11), berlin(2025, 3, 6, 12))));
    // The service's own move renews the revision remembered for the object. If it kept the old
    // one, the event would look as if another program had changed it.
    QCOMPARE(StoreEditorRevision::rememberedRevision(event)->startDate, berlin(2025, 3, 6, 11));
    // The second argument switches between all-day and timed: true and false set it, and nullopt
    // asks for no switch. An all-day event on 7 March ends at the start of 8 March.
    QVERIFY(waitForTask(gateway.service.moveEventAsync(event, true, berlin(2025, 3, 7), berlin(2025, 3, 8))));
    QVERIFY(event->isAllDay());
    QVERIFY(waitForTask(gateway.service.moveEventAsync(event, false, berlin(2025, 3, 7, 9), berlin(2025, 3, 7, 10))));
    QVERIFY(!event->isAllDay());
    QVERIFY(gateway.service.saveEvent(event));
    // Four writes succeed above but only three are recorded, so a successful write does not always
    // leave an entry. The entries are compared in order.
    QCOMPARE(gateway.diagnostics.ran(), (QStringList{
                                            QStringLiteral("feature calendar/edit_item/success"),
                                            QStringLiteral("feature calendar/edit_item/success"),
                                            QStringLiteral("feature calendar/schedule_item/success"),
                                        }));
    QCOMPARE(gateway.service.resolveEvent(EventLinkIdentity::of(*event)->encoded())->startDate(), berlin(2025, 3, 7, 9));
}

void ServiceWritesTest::failedWriteIsRecordedAsAFailure()
{
    Gateway gateway;
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    const EventPtr event = gateway.shownEvent(QStringLiteral("single@example.com"), berlin(2025, 3, 5));
    // The file disappears without a resetStore(), so the service still holds the event and finds
    // out only when it tries to save.
    gateway.tree.remove(gateway.tree.calendar(), QStringLiteral("single.ics"));
    gateway.diagnostics.ran();

    const auto moved = waitForTask(gateway.service.moveEventAsync(event, std::nullopt, berlin(2025, 3, 6, 11), berlin(2025, 3, 6, 12)));
    QVERIFY(!moved);
    // The object keeps what was set; the store is not reset.
    QCOMPARE(event->startDate(), berlin(2025, 3, 6, 11));
    QCOMPARE(gateway.diagnostics.ran(), QStringList{QStringLiteral("failure calendar/edit_item") + failure});
}

void ServiceWritesTest::createsReminders()
{
    Gateway gateway;
    const auto plain = gateway.service.createReminder(QStringLiteral("Buy stamps"), std::nullopt, std::nullopt, QString(),
                                                      std::nullopt, std::nullopt);
    QVERIFY(plain);
    // An empty notes string is stored as no notes at all, not as empty text. Without a due date
    // there are no due components either.
    QVERIFY(!plain.value()->notes());
    QVERIFY(plain.value()->alarms().isEmpty());
    QVERIFY(!plain.value()->dueDateComponents());
    QCOMPARE(plain.value()->calendar()->identifier, gateway.tree.calendar(EntityType::Reminder).identifier);

    const RecurrenceRule weekly = RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1);
    const auto full = gateway.service.createReminder(QStringLiteral("Water plants"), gateway.tree.calendar(EntityType::Reminder),
                                                     berlin(2025, 3, 5, 10, 30), QStringLiteral("the big ones"), weekly, 30);
    QVERIFY(full);
    // Reads the reminder back by its identifier, so the checks below apply to what the store holds
    // and not just to the returned object.
    const auto stored = std::static_pointer_cast<Reminder>(gateway.service.store().calendarItem(full.value()->calendarItemIdentifier()));
    QCOMPARE(stored->notes(), QStringLiteral("the big ones"));
    QCOMPARE(stored->recurrenceRules(), QList<RecurrenceRule>{weekly});
    QCOMPARE(stored->alarms().size(), 1);
    // The alarm is given in minutes before the due date and stored as a negative offset in
    // seconds: 30 becomes -(30 * 60) = -1800.
    QCOMPARE(stored->alarms().first().relativeOffset, -1800.0);
    QCOMPARE(stored->dueDateComponents()->hour, 10);
    QCOMPARE(stored->dueDateComponents()->minute, 30);
    // The due time carries no time zone, so 10:30 stays 10:30 wherever the reminder is read.
    QVERIFY(!stored->dueDateComponents()->timeZoneIdentifier);

    // Components given are stored as they are, not as the minute of the due date.
    const DateComponents day = DateComponents::dateOnly(2025, 3, 7);
    // Both a due date of 09:00 and date-only components are passed. The components win, so the
    // stored reminder is due on the day without an hour.
    const auto dated = gateway.service.createReminder(QStringLiteral("Call Anna"), std::nullopt, berlin(2025, 3, 7, 9),
                                                      QString(), std::nullopt, std::nullopt, day);
    QVERIFY(dated);
    const auto storedDated = std::static_pointer_cast<Reminder>(
        gateway.service.store().calendarItem(dated.value()->calendarItemIdentifier()));
    QCOMPARE(storedDated->dueDateComponents(), std::optional(day));
    // Nothing was discarded beforehand, so three entries for three creations also show that
    // refreshing access in the constructor records nothing here.
    QCOMPARE(gateway.diagnostics.ran(),
             (QStringList {QStringLiteral("feature reminders/create_item/success"),
                           QStringLiteral("feature reminders/create_item/success"),
                           QStringLiteral("feature reminders/create_item/success")}));
}

void ServiceWritesTest::reminderCreationNeedsAWritableList()
{
    Gateway gateway;
    const StoreCalendar list = gateway.tree.calendar(EntityType::Reminder);
    gateway.tree.setReadOnly(list);
    gateway.service.resetStore();
    // list was copied before it became read-only, so the calendar is looked up again after the
    // reset to pass its present state.
    const auto readOnly = gateway.service.createReminder(QStringLiteral("Buy stamps"), gateway.service.store().calendar(list.identifier),
                                                         std::nullopt, QString(), std::nullopt, std::nullopt);
    QVERIFY(!readOnly);
    QCOMPARE(readOnly.error().codeValue(), 6);
    // With no list given there is no writable default either.
    const auto noList = gateway.service.createReminder(QStringLiteral("Buy stamps"), std::nullopt, std::nullopt, QString(),
                                                       std::nullopt, std::nullopt);
    QVERIFY(!noList);
    // The two refusals differ: a given list that cannot be written yields 6, no usable list yields
    // 1. The check after them makes sure that neither attempt stored a reminder.
    QCOMPARE(noList.error().codeValue(), 1);
    QVERIFY(waitForTask(gateway.service.allReminders()).isEmpty());
}

void ServiceWritesTest::remindersFollowTheirEdits()
{
    Gateway gateway;
    const StoreCalendar errands = gateway.tree.addCalendar(QStringLiteral("Errands"), EntityType::Reminder);
    const ReminderPtr reminder = *gateway.service.createReminder(QStringLiteral("Buy stamps"), std::nullopt, std::nullopt,
                                                                 QString(), std::nullopt, std::nullopt);
    gateway.diagnostics.ran();

    // The due date is 10:30:45, but only hour and minute are kept. The second is left unset, not
    // stored as zero.
    QVERIFY(gateway.service.setReminderDueDate(reminder, berlin(2025, 3, 5, 10, 30).addingSeconds(45)));
    QCOMPARE(reminder->dueDateComponents()->hour, 10);
    QCOMPARE(reminder->dueDateComponents()->minute, 30);
    QVERIFY(!reminder->dueDateComponents()->second);
    QVERIFY(gateway.service.setReminderCompleted(reminder, true));
    QVERIFY(reminder->isCompleted());
    QVERIFY(gateway.service.moveReminder(reminder, errands));
    // The service updates the object it was given, so the caller sees the new list without
    // fetching the reminder again.
    QCOMPARE(reminder->calendar()->identifier, errands.identifier);
    QVERIFY(gateway.service.setReminderDueDate(reminder, std::nullopt));
    QVERIFY(!reminder->dueDateComponents());
    reminder->setTitle(QStringLiteral("Buy envelopes"));
    QVERIFY(gateway.service.saveReminder(reminder));
    QVERIFY(gateway.service.removeReminder(reminder));
    QVERIFY(waitForTask(gateway.service.allReminders()).isEmpty());
    // Six writes leave five entries. Setting or clearing the due date counts as scheduling,
    // completing and moving as editing, and the plain saveReminder() before the removal adds none.
    QCOMPARE(gateway.diagnostics.ran(), (QStringList{
                                            QStringLiteral("feature reminders/schedule_item/success"),
                                            QStringLiteral("feature reminders/edit_item/success"),
                                            QStringLiteral("feature reminders/edit_item/success"),
                                            QStringLiteral("feature reminders/schedule_item/success"),
                                            QStringLiteral("feature reminders/delete_item/success"),
                                        }));
    // Removing the same reminder twice is an error and is recorded as a failure, not quietly
    // accepted.
    QVERIFY(!gateway.service.removeReminder(reminder));
    QCOMPARE(gateway.diagnostics.ran(), QStringList{QStringLiteral("failure reminders/delete_item") + failure});
}

void ServiceWritesTest::alarmsAreReplacedWithoutSaving()
{
    Gateway gateway;
    const ReminderPtr reminder = *gateway.service.createReminder(QStringLiteral("Buy stamps"), std::nullopt, std::nullopt,
                                                                 QString(), std::nullopt, 10);
    reminder->addAlarm(Alarm::absolute(berlin(2025, 3, 5, 8)));
    // Replaces the whole list of alarms: the 10-minute alarm and the absolute one both go, and 15
    // minutes becomes -(15 * 60) = -900. Passing nullopt clears the list.
    StoreGateway::setAlarm(15, *reminder);
    QCOMPARE(reminder->alarms(), QList<Alarm>{Alarm::relative(-900)});
    StoreGateway::setAlarm(std::nullopt, *reminder);
    QVERIFY(reminder->alarms().isEmpty());
    // setAlarm() changes the object in memory only. The store still has the alarm from creation,
    // 10 minutes or -600 seconds, until the caller saves the reminder.
    const auto stored = gateway.service.store().calendarItem(reminder->calendarItemIdentifier());
    QCOMPARE(stored->alarms(), QList<Alarm>{Alarm::relative(-600)});
}

void ServiceWritesTest::reminderLists()
{
    Gateway gateway;
    const auto created = gateway.service.createReminderList(QStringLiteral("Garden"), QColor(QStringLiteral("#34C759")));
    QVERIFY(created);
    StoreCalendar list = created.value();
    QVERIFY(!list.identifier.isEmpty());
    QCOMPARE(list.source.identifier, gateway.tree.calendar(EntityType::Reminder).source.identifier);

    // The result has three states: an error, true for a saved change, and false when nothing
    // differed. An empty title or a missing colour means "keep the present one", so passing
    // neither also gives false.
    QCOMPARE(gateway.service.updateReminderList(list, QStringLiteral("Garden"), QColor(QStringLiteral("#34C759"))).value(), false);
    QCOMPARE(gateway.service.updateReminderList(list, QString(), std::nullopt).value(), false);
    QCOMPARE(gateway.service.updateReminderList(list, QStringLiteral("Balcony"), std::nullopt).value(), true);
    // Resetting first makes the title come from storage, which proves that the rename was written.
    gateway.service.resetStore();
    QCOMPARE(gateway.service.reminderList(list.identifier)->title, QStringLiteral("Balcony"));

    QVERIFY(gateway.service.removeReminderList(list));
    gateway.tree.clock().advance(1);
    gateway.service.resetStore();
    QVERIFY(!gateway.service.reminderList(list.identifier));
}

void ServiceWritesTest::reminderListNeedsAnAccount()
{
    Gateway gateway;
    // Removes the reminder list and changes the source's type before the reset, which leaves the
    // service no account in which it could create a list.
    QVERIFY(gateway.tree.store().removeCalendar(gateway.tree.calendar(EntityType::Reminder)));
    gateway.tree.setSourceType(QStringLiteral("exchange"));
    gateway.service.resetStore();
    const auto created = gateway.service.createReminderList(QStringLiteral("Garden"), std::nullopt);
    QVERIFY(!created);
    QCOMPARE(created.error().domain(), QStringLiteral("Talvor"));
    QCOMPARE(created.error().code(), 1);
    // The refused creation must not leave a list behind.
    QVERIFY(gateway.service.writableReminderLists().isEmpty());
}

void ServiceWritesTest::plainDeletionsAreDirect()
{
    Gateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    gateway.tree.put(calendar, QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    gateway.diagnostics.ran();

    QVERIFY(gateway.service.deleteEvent(gateway.shownEvent(QStringLiteral("weekly@example.com"), berlin(2025, 3, 10))));
    // Deleting an event of a series takes out that occurrence alone: 10 March is gone while 17
    // March is still there.
    QVERIFY(!gateway.hasEvent(QStringLiteral("weekly@example.com"), berlin(2025, 3, 10)));
    QVERIFY(gateway.hasEvent(QStringLiteral("weekly@example.com"), berlin(2025, 3, 17)));
    QCOMPARE(gateway.diagnostics.ran(), QStringList{QStringLiteral("feature calendar/delete_item/success")});
}

void ServiceWritesTest::guardedDeletionOfAnAllDayOccurrence()
{
    Gateway gateway;
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("office.ics"), GatewayFixture::allDaySeries(QStringLiteral("office@example.com")));
    // Both occurrences are fetched before either is deleted. The first deletion rewrites the
    // series, and the service must not mistake its own write for a change by another program when
    // the second one follows.
    const EventPtr plain = gateway.shownEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 10));
    const EventPtr detached = gateway.shownEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 19));
    QVERIFY(plain && detached && detached->isDetached());
    gateway.diagnostics.ran();

    QVERIFY(gateway.service.deleteEvent(plain));
    QVERIFY(gateway.service.deleteEvent(detached));
    QVERIFY(!gateway.hasEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 10)));
    QVERIFY(!gateway.hasEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 19)));
    // The later occurrence must survive, since deleting a detached occurrence could otherwise take
    // the rest of the series with it.
    QVERIFY(gateway.hasEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 24)));
    QCOMPARE(gateway.diagnostics.ran(), (QStringList{QStringLiteral("feature calendar/delete_item/success"),
                                                     QStringLiteral("feature calendar/delete_item/success")}));
}

void ServiceWritesTest::guardedDeletionRefusesAChangedOccurrence()
{
    Gateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    const QByteArray series = GatewayFixture::allDaySeries(QStringLiteral("office@example.com"));
    gateway.tree.put(calendar, QStringLiteral("office.ics"), series);
    const EventPtr shown = gateway.shownEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 10));

    // Another program renames the series after the calendar showed it.
    const QByteArray renamed = QByteArray(series).replace("SUMMARY:Office day\r\n", "SUMMARY:Home office\r\n");
    gateway.tree.put(calendar, QStringLiteral("office.ics"), renamed);
    gateway.diagnostics.ran();
    // shown still describes the old title, and no reset comes in between, so deleteEvent() must
    // compare it with the file as it is now.
    const auto deleted = gateway.service.deleteEvent(shown);
    QVERIFY(!deleted);
    QCOMPARE(deleted.error().kind, ErrorKind::EventChanged);
    QCOMPARE(deleted.error().description(), QStringLiteral("The event changed. Reopen it before deleting."));
    // The refusal comes before any write: the other program's version is still there byte for
    // byte.
    QCOMPARE(gateway.tree.read(calendar, QStringLiteral("office.ics")), renamed);
    QCOMPARE(gateway.diagnostics.ran(), QStringList{QStringLiteral("failure calendar/delete_item") + failure});

    // A detached occurrence moved within its day around the remembered start is changed too.
    gateway.tree.put(calendar, QStringLiteral("office.ics"), series);
    const EventPtr detached = gateway.shownEvent(QStringLiteral("office@example.com"), berlin(2025, 3, 19));
    // The end date of an all-day event is exclusive, so both lines move together: 19 to 20 March
    // becomes 18 to 19 March, still one day long.
    gateway.tree.put(calendar, QStringLiteral("office.ics"),
                     QByteArray(series).replace("DTSTART;VALUE=DATE:20250319", "DTSTART;VALUE=DATE:20250318")
                         .replace("DTEND;VALUE=DATE:20250320", "DTEND;VALUE=DATE:20250319"));
    QCOMPARE(gateway.service.deleteEvent(detached).error().kind, ErrorKind::EventChanged);
}

void ServiceWritesTest::guardedDeletionIsConfirmed()
{
    Gateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    gateway.tree.put(calendar, QStringLiteral("office.ics"), GatewayFixture::allDaySeries(QStringLiteral("office@example.com")));
    // A sync program left a second copy of the series in the calendar.
    gateway.tree.put(calendar, QStringLiteral("office-copy.ics"), GatewayFixture::allDaySeries(QStringLiteral("office@example.com")));
    EventPtr shown;
    // Both files carry the same external identifier, so the occurrence is picked by the file name
    // at the end of its event identifier. The slash keeps longer names with the same ending from
    // matching.
    for (const EventPtr &event : gateway.eventsOn(berlin(2025, 3, 10))) {
        if (event->eventIdentifier().endsWith(QStringLiteral("/office.ics")))
            shown = event;
    }
    QVERIFY(shown);
    gateway.diagnostics.ran();

    // The store removes the occurrence from one file, but the copy still shows it.
    const auto deleted = gateway.service.deleteEvent(shown);
    QVERIFY(!deleted);
    QCOMPARE(deleted.error().kind, ErrorKind::DeletionUnconfirmed);
    // The exception date has been written even though the call reports an error. Unlike
    // EventChanged, DeletionUnconfirmed does not mean that the file was left alone, so a caller
    // should read the store again before retrying.
    QVERIFY(gateway.tree.read(calendar, QStringLiteral("office.ics")).contains("EXDATE"));
    QCOMPARE(gateway.diagnostics.ran(), QStringList{QStringLiteral("failure calendar/delete_item") + failure});
}

// The generated .moc included below belongs to the Q_OBJECT class in this .cpp file and is needed
// for the program to link.
TALVOR_TEST_MAIN(ServiceWritesTest)
#include "tst_servicewrites.moc"
