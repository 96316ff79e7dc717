/*
 * Checks how restorable fields are taken from a calendar item with of() and put back with
 * applyTo(). Some tests save through a store in a fresh tree and read the item again, so they
 * compare what was kept and not what was set. The failure tests work on a bare Event, because they
 * look at what applyTo() leaves behind when it stops halfway. The last test covers
 * alarmsAreRestorable(), which tells whether the alarms of an item fit into such fields at all.
 */
#include "store/deleted/RestorableFields.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace talvor;
using namespace talvor::test;

namespace {

// Due components at a time of day, floating or in a zone.
DateComponents dueAt(int day, int hour, std::optional<QString> zone = std::nullopt)
{
    DateComponents components = DateComponents::dateOnly(2025, 3, day);
    components.hour = hour;
    components.minute = 0;
    components.timeZoneIdentifier = std::move(zone);
    return components;
}

// Saves a new reminder and returns it as looked up again by its identifier. The fill function runs
// before the save, so whatever it sets goes through the store.
ReminderPtr savedReminder(GatewayFixture &tree, const std::function<void(Reminder &)> &fill)
{
    ReminderPtr reminder = tree.store().newReminder();
    reminder->setTitle(QStringLiteral("Pay rent"));
    reminder->setCalendar(tree.calendar(EntityType::Reminder));
    fill(*reminder);
    // QVERIFY leaves the function with a plain return, which does not suit one that returns a
    // pointer, so a failed save ends the run.
    if (!tree.store().saveReminder(reminder))
        qFatal("cannot save the reminder");
    // A null result stays null through the cast, so callers can still check for it.
    return std::static_pointer_cast<Reminder>(tree.store().calendarItem(reminder->calendarItemIdentifier()));
}

// Sets the reminder fields as well as those an event shares, with one alarm of each form. Tests
// that need less reset what they do not expect.
RestorableFields reminderFields()
{
    RestorableFields fields;
    fields.url = QStringLiteral("https://example.com/invoice");
    fields.location = QStringLiteral("Bank");
    fields.timeZoneIdentifier = QStringLiteral("Europe/Berlin");
    fields.alarms = {DeletedItemAlarm{std::nullopt, -900}, DeletedItemAlarm{berlin(2025, 3, 5, 8), 0}};
    fields.priority = 1;
    fields.startComponents = DateComponents::dateOnly(2025, 3, 1);
    fields.isCompleted = true;
    fields.completionDate = berlin(2025, 3, 4, 18);
    return fields;
}

} // namespace

class RestorableFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void capturesWhatTheStoreHolds();
    void reCreatedReminderTakesEveryField();
    void eventIgnoresReminderFields();
    void firstMisfitStopsAndKeepsWhatWasWritten_data();
    void firstMisfitStopsAndKeepsWhatWasWritten();
    void onlyPlainTimeAlarmsAreRestorable();
};

void RestorableFieldsTest::capturesWhatTheStoreHolds()
{
    GatewayFixture tree;
    const ReminderPtr reminder = savedReminder(tree, [](Reminder &r) {
        r.setUrl(QStringLiteral("https://example.com/invoice"));
        // No time zone is set on the reminder itself; the one expected below comes from these due
        // components.
        r.setDueDateComponents(dueAt(5, 9, QStringLiteral("Europe/Berlin")));
        r.setAlarms({Alarm::relative(-600)});
        r.setPriority(5);
    });
    const RestorableFields fields = RestorableFields::of(*reminder);
    QCOMPARE(fields.url, QStringLiteral("https://example.com/invoice"));
    // What the reminder lacks stays unset, while isCompleted is captured as false.
    QVERIFY(!fields.location);
    QCOMPARE(fields.timeZoneIdentifier, QStringLiteral("Europe/Berlin"));
    QCOMPARE(fields.alarms, (QList<DeletedItemAlarm>{{std::nullopt, -600}}));
    QCOMPARE(fields.priority, 5);
    QCOMPARE(fields.isCompleted, false);
    QVERIFY(!fields.completionDate);
    QVERIFY(!fields.startComponents);

    // Writes the file behind the store's back, so this event comes from parsed text and was not
    // saved through the store.
    tree.put(tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    // The range covers the whole of 5 March in Berlin, and the event runs from 9:00 to 10:00.
    // value(0) gives a null pointer for an empty list, which the next check catches.
    const EventPtr event = tree.store().events(berlin(2025, 3, 5), berlin(2025, 3, 6)).value(0);
    QVERIFY(event);
    const RestorableFields eventFields = RestorableFields::of(*event);
    QCOMPARE(eventFields.timeZoneIdentifier, QStringLiteral("Europe/Berlin"));
    QVERIFY(eventFields.alarms.isEmpty());
    QVERIFY(!eventFields.priority && !eventFields.isCompleted && !eventFields.startComponents && !eventFields.completionDate);
}

void RestorableFieldsTest::reCreatedReminderTakesEveryField()
{
    GatewayFixture tree;
    const RestorableFields fields = reminderFields();
    const ReminderPtr restored = savedReminder(tree, [&fields](Reminder &r) {
        // These due components are floating, so the time zone is left for applyTo() to supply.
        r.setDueDateComponents(dueAt(5, 9));
        // A failure here returns from the lambda alone: the test is marked as failed, but the save
        // still goes ahead.
        QVERIFY(fields.applyTo(r));
    });
    QVERIFY(restored);
    QCOMPARE(RestorableFields::of(*restored), fields);
}

void RestorableFieldsTest::eventIgnoresReminderFields()
{
    GatewayFixture tree;
    EventPtr event = tree.store().newEvent();
    event->setTitle(QStringLiteral("Standup"));
    event->setCalendar(tree.calendar());
    event->setStartDate(berlin(2025, 3, 5, 9));
    event->setEndDate(berlin(2025, 3, 5, 10));
    // Fields that an event has no place for are passed over without an error.
    QVERIFY(reminderFields().applyTo(*event));
    QVERIFY(tree.store().saveEvent(event, Span::ThisEvent));

    // The four fields that belong to reminders must read back as unset; the rest, alarms included,
    // must match.
    RestorableFields expected = reminderFields();
    expected.priority.reset();
    expected.startComponents.reset();
    expected.isCompleted.reset();
    expected.completionDate.reset();
    QCOMPARE(RestorableFields::of(*tree.store().event(event->eventIdentifier())), expected);
}

// The two flags show how far applyTo() got. A bad URL stops it before anything is written, a bad
// zone after URL and location, and a bad alarm after the zone.
void RestorableFieldsTest::firstMisfitStopsAndKeepsWhatWasWritten_data()
{
    QTest::addColumn<RestorableFields>("fields");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("urlWritten");
    QTest::addColumn<bool>("zoneWritten");

    RestorableFields badUrl = reminderFields();
    badUrl.url = QStringLiteral("http://exa mple.com/");
    QTest::newRow("URL that does not parse") << badUrl << QStringLiteral("InvalidRestoreURL") << false << false;

    RestorableFields badZone = reminderFields();
    badZone.timeZoneIdentifier = QStringLiteral("Mars/Olympus_Mons");
    QTest::newRow("unknown time zone") << badZone << QStringLiteral("InvalidRestoreDate") << true << false;

    RestorableFields badOffset = reminderFields();
    // Appended behind two good alarms, so the failure comes when part of the list has already been
    // handled.
    badOffset.alarms.append(DeletedItemAlarm{std::nullopt, std::numeric_limits<double>::infinity()});
    QTest::newRow("offset not finite") << badOffset << QStringLiteral("InvalidRestoreAlarm") << true << true;

    // A bad alarm date is reported in the same domain as an unknown time zone, not in that of a
    // bad offset.
    RestorableFields badDate = reminderFields();
    badDate.alarms.append(DeletedItemAlarm{Date(std::numeric_limits<double>::quiet_NaN()), 0});
    QTest::newRow("alarm date not finite") << badDate << QStringLiteral("InvalidRestoreDate") << true << true;
}

void RestorableFieldsTest::firstMisfitStopsAndKeepsWhatWasWritten()
{
    QFETCH(RestorableFields, fields);
    QFETCH(QString, domain);
    QFETCH(bool, urlWritten);
    QFETCH(bool, zoneWritten);

    // Starts with a zone and an alarm that differ from those in the fields, so a value that was
    // left alone can be told from one that was written.
    Event event;
    event.setTimeZone(QStringLiteral("UTC"));
    event.setAlarms({Alarm::relative(-60)});
    const auto applied = fields.applyTo(event);
    QVERIFY(!applied);
    QCOMPARE(applied.error().domain, domain);
    QCOMPARE(applied.error().code, 1);
    QCOMPARE(event.url(), urlWritten ? *fields.url : QString());
    // The location shares the URL's flag: it is missing after a bad URL and present in the other
    // rows.
    QCOMPARE(event.location(), urlWritten ? fields.location : std::nullopt);
    QCOMPARE(event.timeZone(), zoneWritten ? *fields.timeZoneIdentifier : QStringLiteral("UTC"));
    // The alarms are replaced only once every one of them was built.
    QCOMPARE(event.alarms(), QList<Alarm>{Alarm::relative(-60)});
}

void RestorableFieldsTest::onlyPlainTimeAlarmsAreRestorable()
{
    Event event;
    // An item without alarms has nothing that could be lost, so it counts as restorable.
    QVERIFY(alarmsAreRestorable(event));
    event.setAlarms({Alarm::relative(-300), Alarm::absolute(Date(762840000))});
    QVERIFY(alarmsAreRestorable(event));

    // The fields keep a date and an offset for an alarm, so one with a sound of its own would come
    // back changed. The plain alarm before it does not help: one misfit rules out the whole list.
    Alarm withSound = Alarm::relative(-300);
    withSound.soundName = QStringLiteral("Basso");
    event.setAlarms({Alarm::relative(-300), withSound});
    QVERIFY(!alarmsAreRestorable(event));

    // The offset is the same as in the plain alarm, but it counts from the end of the item.
    Alarm fromTheEnd = Alarm::relative(-300);
    fromTheEnd.relativeToEnd = true;
    event.setAlarms({fromTheEnd});
    QVERIFY(!alarmsAreRestorable(event));

    Alarm byEmail = Alarm::relative(-300);
    byEmail.type = AlarmType::Email;
    event.setAlarms({byEmail});
    QVERIFY(!alarmsAreRestorable(event));
}

TALVOR_TEST_MAIN(RestorableFieldsTest)
#include "tst_restorablefields.moc"
