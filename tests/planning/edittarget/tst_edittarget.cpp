/*
 * Checks the copy of an event or reminder that an editor works on: what is loaded into it, and
 * what is written back. Most tests put calendar files into a temporary tree, open an item through
 * a gateway service, change fields of the copy and let the writer apply them to an event or
 * reminder, which some then save and read again. The copy keeps loaded values beside the edited
 * ones, and the writer uses the difference to leave alone what was not touched. Tables cover the
 * smaller conversions of guests, alerts and repetition rules, mostly on items made in memory.
 * Dates are Berlin time.
 */
#include "planning/edittarget/EditTarget.h"
#include "planning/edittarget/EditTargetWriter.h"
#include "core/DurableFile.h"
#include "core/async/BlockingWait.h"
#include "planning/store/TravelTimeStore.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Freq = EditTarget::RecurrenceFreq;
using Invitee = EditTarget::Invitee;
using Choice = EditTarget::RecurrenceChoice;

// Stands in the notes of the test events as a marker, which loading must move out of the notes
// into slotMarker.
const QString slotID = QStringLiteral("6F0A8C1E-3B2D-4E5F-9A7B-1C2D3E4F5A6B");

// A meeting on 5 March 2025 with everything an editor shows, and more it does not.
QByteArray meeting()
{
    // The raw string keeps \n as two characters, which is how iCalendar writes a line break inside
    // a text. The last two attendees have no usable mail address, and the second alarm has a fixed
    // date instead of an offset, so loading has something to skip in both lists.
    return GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:meeting@example.com
DTSTAMP:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250305T090000
DTEND;TZID=Europe/Berlin:20250305T103000
SUMMARY:Budget review
LOCATION:Room 4
URL:https://example.com/agenda
DESCRIPTION:Bring the numbers\n\nslot-id:%1
TRANSP:TRANSPARENT
ORGANIZER:mailto:me@example.com
ATTENDEE;PARTSTAT=ACCEPTED:MAILTO:anna@example.com
ATTENDEE;PARTSTAT=DECLINED:mailto:bob@example.com
ATTENDEE;PARTSTAT=TENTATIVE:mailto:carl@example.com
ATTENDEE;PARTSTAT=DELEGATED:mailto:dora@example.com
ATTENDEE;PARTSTAT=ACCEPTED:mailto:me@example.com
ATTENDEE:urn:uuid:00000000-0000-0000-0000-000000000001
ATTENDEE:mailto:eve,mallory@example.com
X-OTHER-PROGRAM:kept as it is
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT15M
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER;VALUE=DATE-TIME:20250305T070000Z
END:VALARM
END:VEVENT)").arg(slotID)});
}

// A single appointment without guests.
QByteArray appointment()
{
    // Two alarms, 15 minutes and one hour before. The editor has room for one, so the second shows
    // whether saving drops what is not shown.
    return GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:dentist@example.com
DTSTAMP:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250306T090000
DTEND;TZID=Europe/Berlin:20250306T100000
SUMMARY:Dentist
LOCATION:Main street 1
URL:https://example.com/dentist
DESCRIPTION:Bring the card
X-OTHER-PROGRAM:kept as it is
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT15M
END:VALARM
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT1H
END:VALARM
END:VEVENT)")});
}

// The due date is a day without a time. A save that turned it into a moment would change the
// reminder, which several tests look for.
QByteArray rentReminder()
{
    return GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VTODO
UID:rent@example.com
DTSTAMP:20250301T120000Z
SUMMARY:Pay rent
DESCRIPTION:before the 5th
DUE;VALUE=DATE:20250305
PRIORITY:5
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT30M
END:VALARM
END:VTODO)")});
}

// A tree with a service over it and a travel-time table.
struct Editor {
    // Members are built in this order and depend on it: the service takes its options from the
    // tree and reports to the diagnostics, the defaults lie in the folder, and the travel times
    // use the defaults.
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service{diagnostics, tree.options()};
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    TravelTimeStore travel{defaults};
    // The user's calendar: the system's zone, Berlin.
    CivilCalendar calendar;

    Editor()
    {
        service.refreshAccess();
        // The account's own address makes "me" the current user.
        const QString source = QFileInfo(tree.folderOf(tree.calendar())).absolutePath() + QStringLiteral("/source.json");
        // The source file is read, extended and written back, so whatever else it holds stays as
        // it was.
        const auto bytes = readWholeFile(source);
        QJsonObject json = QJsonDocument::fromJson(bytes.value()).object();
        json.insert(QStringLiteral("addresses"), QJsonArray{QStringLiteral("me@example.com")});
        (void)writeFileDurably(source, QJsonDocument(json).toJson());
        // Tests save through the service's store and read back through the tree's. Both have to
        // learn of the new address.
        tree.store().refreshSources();
        service.store().refreshSources();
    }

    // Finds the occurrence of an item on one day, or null if there is none. 86400 seconds make a
    // full day for the dates used with it, as none of them is the day on which Berlin changes its
    // clocks.
    EventPtr shown(const QString &uid, Date day)
    {
        for (const EventPtr &event : service.events(day, day.addingSeconds(86400))) {
            if (event->externalIdentifier() == uid)
                return event;
        }
        return nullptr;
    }

    // The service answers with a task, so the test blocks here until it is done.
    ReminderPtr reminder(const QString &uid) { return waitForTask(service.reminder(uid)); }

    // Opens a copy with the service and the travel times at hand. The guest and alert tests call
    // EditTarget::of() without them.
    EditTarget open(const PlannedItem &item) { return EditTarget::of(item, {&service, &travel, CivilCalendar()}); }
};

// What the store holds of an event, read afresh.
ItemFields reread(EventStore &store, const QString &uid, Date day)
{
    // Goes through the store it is given, so a test can look past the objects it has just edited.
    // If the event is not found, empty fields come back and the comparisons that follow fail.
    for (const EventPtr &event : store.events(day, day.addingSeconds(86400))) {
        if (event->externalIdentifier() == uid)
            return event->fields();
    }
    return {};
}

} // namespace

// These types are columns in the tables below, and Qt needs them declared at global scope, outside
// the anonymous namespace.
Q_DECLARE_METATYPE(QList<talvor::Attendee>)
Q_DECLARE_METATYPE(QList<talvor::Alarm>)
Q_DECLARE_METATYPE(QList<talvor::RecurrenceRule>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<talvor::Date>)
Q_DECLARE_METATYPE(std::optional<talvor::RecurrenceRule>)
Q_DECLARE_METATYPE(talvor::EditTarget::RecurrenceChoice)
Q_DECLARE_METATYPE(talvor::EditTarget::RecurrenceFreq)

class EditTargetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eventLoadsEveryField();
    void unchangedCopyWritesNothing();
    void editedEventKeepsWhatTheEditorCannotShow();
    void reminderLoadsAndMapsBack();
    void reminderDueFollowsOnlyAMovedStart();
    void reminderWithoutDueGetsNoRule();
    void turningRepeatOffEndsTheSeries();
    void aStartOffTheRuleDayRewritesTheRule();
    void occurrencesOfSeries();
    void guests_data();
    void guests();
    void alertMinutes_data();
    void alertMinutes();
    void rulesToChoices_data();
    void rulesToChoices();
    void choicesToRules_data();
    void choicesToRules();
    void simpleRecurrence_data();
    void simpleRecurrence();
};

// The event has a value for nearly every field, so a field that is not loaded shows up as a
// default. Fields that belong to reminders or to repetition must keep their defaults.
void EditTargetTest::eventLoadsEveryField()
{
    Editor editor;
    editor.tree.put(editor.tree.calendar(), QStringLiteral("meeting.ics"), meeting());
    // Travel time is not part of the calendar file; it is kept in its own table under the event's
    // identifier.
    QVERIFY(editor.travel.setMinutes(20, QStringLiteral("meeting@example.com")));
    const EventPtr shown = editor.shown(QStringLiteral("meeting@example.com"), berlin(2025, 3, 5));
    QVERIFY(shown);

    const EditTarget target = editor.open(PlannedItem::event(shown));
    const EventPtr opened = target.item->asEvent()->event;
    // The copy holds an event object of its own, so edits do not reach the one that is on display.
    QVERIFY(opened != shown);
    QCOMPARE(target.title, QStringLiteral("Budget review"));
    QCOMPARE(target.start, berlin(2025, 3, 5, 9));
    QCOMPARE(target.end, berlin(2025, 3, 5, 10, 30));
    // The loaded start is kept beside the editable one; a later difference between the two tells
    // that the user moved the item.
    QCOMPARE(target.loadedStart, target.start);
    QCOMPARE(target.calendarID, editor.tree.calendar().identifier);
    QVERIFY(!target.isAllDay);
    QCOMPARE(target.availability, Availability::Free);
    QCOMPARE(target.loadedAvailability, Availability::Free);
    QCOMPARE(target.location, QStringLiteral("Room 4"));
    QCOMPARE(target.url, QStringLiteral("https://example.com/agenda"));
    // The file has the slot line after a blank line. Both are gone from the notes, and the
    // identifier is in slotMarker instead.
    QCOMPARE(target.notes, QStringLiteral("Bring the numbers"));
    QCOMPARE(target.slotMarker, slotID);
    // Taken from the first alarm, -PT15M; the second has a fixed date and does not count here.
    QCOMPARE(target.alertMinutes, 15);
    QCOMPARE(target.loadedAlertMinutes, 15);
    QCOMPARE(target.travelMinutes, 20);
    // Of eight attendees four remain, in file order. The current user, the URN and the address
    // with a comma are left out, and DELEGATED, for which the editor has no status, becomes
    // Pending.
    QCOMPARE(target.invitees, (QList<Invitee>{{QStringLiteral("anna@example.com"), Invitee::Status::Accepted},
                                              {QStringLiteral("bob@example.com"), Invitee::Status::Declined},
                                              {QStringLiteral("carl@example.com"), Invitee::Status::Tentative},
                                              {QStringLiteral("dora@example.com"), Invitee::Status::Pending}}));
    QCOMPARE(target.recurrence, Freq::None);
    // 2 is the interval of a copy without a rule, not a value from the file.
    QCOMPARE(target.recurrenceInterval, 2);
    QVERIFY(!target.recurrenceEnd);
    QVERIFY(!target.recurrenceChanged(editor.calendar));
    QVERIFY(!target.isRecurring && !target.isDetached);
    QVERIFY(target.recurrenceEditable);
    QVERIFY(!target.dueComponents && !target.dueDate);
    QVERIFY(!target.sendInvitations);
    QCOMPARE(target.span, Span::ThisEvent);
    QVERIFY(target.revision);
    // The revision is that of the event object inside the copy, so the copy can be checked later
    // against what the store then holds.
    QCOMPARE(target.revision, StoreEditorRevision::eventRevision(*opened));
    QCOMPARE(editor.service.checkRevision(target.revision).outcome, StoreGateway::RevisionCheck::Outcome::Unchanged);

    // Every copy is its own.
    QVERIFY(editor.open(PlannedItem::event(shown)).id != target.id);
}

// Opening an item and saving it without an edit must not touch it. Placeholders, split notes and
// shortened alarm lists in the copy must therefore not find their way back into the item.
void EditTargetTest::unchangedCopyWritesNothing()
{
    Editor editor;
    editor.tree.put(editor.tree.calendar(), QStringLiteral("meeting.ics"), meeting());
    // An event without a summary: a placeholder title shown by the editor must not be stored as a
    // real one.
    editor.tree.put(editor.tree.calendar(), QStringLiteral("untitled.ics"),
                    GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:untitled@example.com
DTSTAMP:20250301T120000Z
DTSTART:20250305T120000Z
DTEND:20250305T130000Z
END:VEVENT)")}));
    editor.tree.put(editor.tree.calendar(EntityType::Reminder), QStringLiteral("rent.ics"), rentReminder());

    for (const QString &uid : {QStringLiteral("meeting@example.com"), QStringLiteral("untitled@example.com")}) {
        const EditTarget target = editor.open(PlannedItem::event(editor.shown(uid, berlin(2025, 3, 5))));
        const EventPtr event = target.item->asEvent()->event;
        // The calendar passed is the one the event is already in, so it must not count as a move.
        QCOMPARE(EditTargetWriter::write(target, event, editor.tree.calendar(), editor.calendar), Span::ThisEvent);
        QVERIFY2(!event->hasChanges(), qPrintable(uid));
    }

    // Availability, alert and repetition as loaded are not written over what the store holds now.
    const EditTarget loaded = editor.open(PlannedItem::event(editor.shown(QStringLiteral("meeting@example.com"), berlin(2025, 3, 5))));
    // A second copy of the same event plays the newer state of the store, while loaded keeps the
    // older values.
    const EventPtr current = editor.shown(QStringLiteral("meeting@example.com"), berlin(2025, 3, 5));
    current->setAvailability(Availability::Busy);
    current->setAlarms({});
    current->setRecurrenceRules({RecurrenceRule::simple(RecurrenceFrequency::Daily, 1)});
    const ItemFields newer = current->fields();
    // In loaded the three values equal their loaded counterparts, so they count as untouched and
    // the newer ones survive. Writing all fields blindly would undo somebody else's change.
    EditTargetWriter::write(loaded, current, std::nullopt, editor.calendar);
    QCOMPARE(current->fields(), newer);

    const ReminderPtr reminder = editor.reminder(QStringLiteral("rent@example.com"));
    // The reminder is planned at 14:00 but due on the day as a whole. The start was not moved
    // after loading, so the due date must stay as it is.
    const EditTarget target = editor.open(PlannedItem::reminder(reminder, berlin(2025, 3, 5, 14), 1800));
    EditTargetWriter::write(target, reminder, editor.tree.calendar(EntityType::Reminder));
    QVERIFY(!reminder->hasChanges());
}

void EditTargetTest::editedEventKeepsWhatTheEditorCannotShow()
{
    Editor editor;
    editor.tree.put(editor.tree.calendar(), QStringLiteral("dentist.ics"), appointment());
    EditTarget target = editor.open(PlannedItem::event(editor.shown(QStringLiteral("dentist@example.com"), berlin(2025, 3, 6))));
    const ItemFields before = target.item->asEvent()->event->fields();
    QCOMPARE(target.alertMinutes, 15);

    target.title = QStringLiteral("Dentist, second visit");
    target.start = berlin(2025, 3, 6, 11);
    target.end = berlin(2025, 3, 6, 12);
    target.location.clear();
    // A text that is no URL is not kept; the event ends up without one, as the check after saving
    // shows.
    target.url = QStringLiteral("not a url");
    target.notes = QStringLiteral("Bring the card and the bill");
    target.availability = Availability::Tentative;
    // The event is the copy's own object, so the writer changes it in place and the store then
    // saves it.
    EventPtr event = target.item->asEvent()->event;
    const Span span = EditTargetWriter::write(target, event, std::nullopt, editor.calendar);
    QVERIFY(editor.service.store().saveEvent(event, span));

    // Read through the tree's store and not the one that saved, so the values have to come from
    // the file.
    ItemFields after = reread(editor.tree.store(), QStringLiteral("dentist@example.com"), berlin(2025, 3, 6));
    QCOMPARE(after.title, target.title);
    QCOMPARE(after.start, target.start);
    QCOMPARE(after.end, target.end);
    // A cleared location becomes no location at all, not an empty text.
    QVERIFY(!after.location);
    QVERIFY(after.url.isEmpty());
    QCOMPARE(after.notes, target.notes);
    QCOMPARE(after.availability, Availability::Tentative);
    // Both alarms, the zone and the other program's property stay.
    QCOMPARE(after.alarms, before.alarms);
    // The new start was given as a moment. Writing it must not replace the zone in which the event
    // was entered.
    QCOMPARE(after.timeZone, QStringLiteral("Europe/Berlin"));
    QVERIFY(editor.tree.read(editor.tree.calendar(), QStringLiteral("dentist.ics")).contains("X-OTHER-PROGRAM:kept as it is"));

    // A changed alert replaces them by one.
    target = editor.open(PlannedItem::event(editor.shown(QStringLiteral("dentist@example.com"), berlin(2025, 3, 6))));
    // 10 differs from the loaded 15, so the alarms are now written: one at 10 * 60 = 600 seconds
    // before the start. The one-hour alarm goes too, since the editor speaks for the whole list
    // once it is changed.
    target.alertMinutes = 10;
    event = target.item->asEvent()->event;
    QVERIFY(
        editor.service.store().saveEvent(event, EditTargetWriter::write(target, event, std::nullopt, editor.calendar)));
    after = reread(editor.tree.store(), QStringLiteral("dentist@example.com"), berlin(2025, 3, 6));
    QCOMPARE(after.alarms, QList<Alarm>{Alarm::relative(-600)});
    // The second save comes from a freshly opened copy and must keep what the first one wrote.
    QCOMPARE(after.title, QStringLiteral("Dentist, second visit"));
}

void EditTargetTest::reminderLoadsAndMapsBack()
{
    Editor editor;
    const StoreCalendar list = editor.tree.calendar(EntityType::Reminder);
    editor.tree.put(list, QStringLiteral("rent.ics"), rentReminder());
    const ReminderPtr reminder = editor.reminder(QStringLiteral("rent@example.com"));
    QVERIFY(reminder);

    // A planned length of 0 would give an empty slot, so the copy gets one hour: 14:00 to 15:00.
    const EditTarget target = editor.open(PlannedItem::reminder(reminder, berlin(2025, 3, 5, 14), 0));
    QCOMPARE(target.title, QStringLiteral("Pay rent"));
    QCOMPARE(target.start, berlin(2025, 3, 5, 14));
    QCOMPARE(target.end, berlin(2025, 3, 5, 15));
    QCOMPARE(target.calendarID, list.identifier);
    QCOMPARE(target.notes, QStringLiteral("before the 5th"));
    // The components keep the fact that no time was given, while dueDate is the matching moment,
    // midnight in Berlin. Both are needed: one to write back, the other to compare with a start.
    QCOMPARE(target.dueComponents, DateComponents::dateOnly(2025, 3, 5));
    QCOMPARE(target.dueDate, berlin(2025, 3, 5));
    QCOMPARE(target.alertMinutes, 30);
    QCOMPARE(target.loadedAlertMinutes, 30);
    QCOMPARE(target.revision, StoreEditorRevision::reminderRevision(*reminder));
    // A reminder's own location, URL, guests, travel time and repetition are never loaded.
    QVERIFY(target.location.isEmpty() && target.url.isEmpty() && target.invitees.isEmpty());
    QVERIFY(!target.travelMinutes && !target.slotMarker);
    QCOMPARE(target.recurrence, Freq::None);

    // Saving only a new title keeps the date-only due date and everything else.
    EditTarget edited = target;
    edited.title = QStringLiteral("Pay rent today");
    const ItemFields before = reminder->fields();
    // The start is still the loaded one, so only the title differs. The expected fields are
    // therefore the old ones with that one value exchanged.
    EditTargetWriter::write(edited, reminder, std::nullopt);
    QVERIFY(editor.service.saveReminder(reminder));
    const ReminderPtr saved = editor.reminder(QStringLiteral("rent@example.com"));
    ItemFields expected = before;
    expected.title = edited.title;
    QCOMPARE(saved->fields(), expected);
    // Checked in the file itself, as a due date turned into midnight would be a different entry
    // even though it names the same moment.
    QVERIFY(editor.tree.read(list, QStringLiteral("rent.ics")).contains("DUE;VALUE=DATE:20250305"));

    // A reminder without a title shows "Untitled" and keeps having none.
    editor.tree.put(list, QStringLiteral("bare.ics"), GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VTODO
UID:bare@example.com
DTSTAMP:20250301T120000Z
END:VTODO)")}));
    const ReminderPtr bare = editor.reminder(QStringLiteral("bare@example.com"));
    const EditTarget untitled = editor.open(PlannedItem::reminder(bare, berlin(2025, 3, 5, 14), 0));
    QCOMPARE(untitled.title, QStringLiteral("Untitled"));
    QVERIFY(!untitled.dueComponents && !untitled.dueDate);
    EditTargetWriter::write(untitled, bare, std::nullopt);
    QVERIFY(!bare->hasChanges());
}

// The due date of a reminder follows the start only if the user moved it. A planned slot often
// lies elsewhere than the due date, and a plain save must not turn the one into the other.
void EditTargetTest::reminderDueFollowsOnlyAMovedStart()
{
    const CivilCalendar calendar;
    EditTarget target;
    target.item = PlannedItem::reminder(std::make_shared<Reminder>(), berlin(2025, 3, 5, 14), 1800);
    target.start = berlin(2025, 3, 5, 14);
    target.loadedStart = target.start;
    // A due date at 09:00 without a zone. Components built anew from a moment would carry one, so
    // getting these back proves that they are the loaded ones.
    DateComponents floating = DateComponents::dateOnly(2025, 3, 5);
    floating.hour = 9;
    floating.minute = 0;
    target.dueComponents = floating;
    target.dueDate = berlin(2025, 3, 5, 9);

    // The planned start differs from the due date, but it was not moved.
    QCOMPARE(target.reminderDueComponents(calendar), floating);

    // Now the start differs from loadedStart, so new components are made from it. They name the
    // calendar and the zone and go down to the minute, with no seconds set.
    target.start = berlin(2025, 3, 6, 10, 45);
    DateComponents moved;
    moved.calendarIdentifier = QStringLiteral("gregorian");
    moved.timeZoneIdentifier = QStringLiteral("Europe/Berlin");
    moved.year = 2025;
    moved.month = 3;
    moved.day = 6;
    moved.hour = 10;
    moved.minute = 45;
    QCOMPARE(target.reminderDueComponents(calendar), moved);

    // Moved onto its due date: the loaded components again.
    target.start = target.dueDate.value();
    QCOMPARE(target.reminderDueComponents(calendar), floating);
}

// A reminder's repetition needs a due date to count from. As long as there is none, a chosen
// repetition gives no rule; moving the start supplies the date.
void EditTargetTest::reminderWithoutDueGetsNoRule()
{
    EditTarget target;
    target.item = PlannedItem::reminder(std::make_shared<Reminder>(), berlin(2025, 3, 5, 14), 1800);
    target.start = berlin(2025, 3, 5, 14);
    target.loadedStart = target.start;
    target.recurrence = Freq::Weekly;
    QVERIFY(!target.reminderDueComponents());
    QVERIFY(!target.makeRecurrenceRule());

    // Once the start moves the reminder gets a due date, and the rule with it.
    target.start = berlin(2025, 3, 6, 14);
    QVERIFY(target.reminderDueComponents());
    QCOMPARE(target.makeRecurrenceRule(), RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1));

    // A new event repeats without any due date.
    EditTarget event;
    // This copy has no item at all, and only reminders are bound to a due date, so the rule is
    // made at once.
    event.recurrence = Freq::Daily;
    QCOMPARE(event.makeRecurrenceRule(), RecurrenceRule::simple(RecurrenceFrequency::Daily, 1));
}

// Turning repetition off in the middle of a series must keep the occurrences before it. The rule
// is ended at the opened occurrence instead of being removed, and the change applies from there
// on.
void EditTargetTest::turningRepeatOffEndsTheSeries()
{
    Editor editor;
    editor.tree.put(editor.tree.calendar(), QStringLiteral("weekly.ics"), GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:weekly@example.com
DTSTAMP:20250301T120000Z
DTSTART;TZID=Europe/Berlin:20250303T100000
DTEND;TZID=Europe/Berlin:20250303T110000
RRULE:FREQ=WEEKLY;BYDAY=MO
SUMMARY:Weekly planning
END:VEVENT)")}));
    // The series starts on Monday 3 March; this opens its second occurrence, on the 10th.
    EditTarget target = editor.open(PlannedItem::event(editor.shown(QStringLiteral("weekly@example.com"), berlin(2025, 3, 10))));
    QCOMPARE(target.recurrence, Freq::Weekly);
    QVERIFY(target.isRecurring && !target.isDetached && target.recurrenceEditable);

    target.recurrence = Freq::None;
    EventPtr event = target.item->asEvent()->event;
    const Span span = EditTargetWriter::write(target, event, std::nullopt, editor.calendar);
    QCOMPARE(span, Span::FutureEvents);
    QCOMPARE(event->recurrenceRules().size(), 1);
    // The end is the occurrence's own start, 10:00 on 10 March. An end date in a repetition rule
    // is inclusive, so this occurrence stays and the one on the 17th is the first to go.
    QCOMPARE(event->recurrenceRules().first().end, RecurrenceEnd::byDate(berlin(2025, 3, 10, 10)));
    QCOMPARE(event->recurrenceRules().first().daysOfTheWeek, (QList<RecurrenceDay>{{Weekday::Monday, 0}}));
    QVERIFY(editor.service.store().saveEvent(event, span));

    // The part split off from this occurrence on holds just this occurrence.
    const auto countOn = [&editor](Date day) { return editor.service.events(day, day.addingSeconds(86400)).size(); };
    // The 3rd still belongs to the earlier part of the series, the 10th is the single occurrence
    // of the later part.
    QCOMPARE(countOn(berlin(2025, 3, 3)), 1);
    QCOMPARE(countOn(berlin(2025, 3, 10)), 1);
    QCOMPARE(countOn(berlin(2025, 3, 17)), 0);
    QCOMPARE(countOn(berlin(2025, 3, 31)), 0);

    // A new choice on a series replaces its rule from this occurrence on, keeping its end.
    target = editor.open(PlannedItem::event(editor.shown(QStringLiteral("weekly@example.com"), berlin(2025, 3, 3))));
    // Splitting has ended the earlier part before the occurrence of 10 March, and that end is
    // loaded into the copy.
    QVERIFY(target.recurrenceEnd && *target.recurrenceEnd < berlin(2025, 3, 10, 10));
    // Every third day is stored as a daily rule with interval 3. The weekday of the old rule goes,
    // and the end is taken over from the copy.
    target.recurrence = Freq::EveryN;
    target.recurrenceInterval = 3;
    event = target.item->asEvent()->event;
    QCOMPARE(EditTargetWriter::write(target, event, std::nullopt, editor.calendar), Span::FutureEvents);
    QCOMPARE(event->recurrenceRules(),
             QList<RecurrenceRule>{RecurrenceRule::simple(RecurrenceFrequency::Daily, 3, RecurrenceEnd::byDate(*target.recurrenceEnd))});
}

// A rule that names a weekday or a day of the month works against a start moved to another day.
// Such a move counts as a change of the rule, although the user never touched the repetition.
void EditTargetTest::aStartOffTheRuleDayRewritesTheRule()
{
    Editor editor;
    // The three series differ only in their rule; each starts on Monday 3 March at 10:00.
    const auto series = [](const QString &uid, const QString &rule) {
        return GatewayFixture::calendarFile({QStringLiteral("BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\n"
                                                            "DTSTART;TZID=Europe/Berlin:20250303T100000\n"
                                                            "DTEND;TZID=Europe/Berlin:20250303T110000\n"
                                                            "RRULE:%2\nSUMMARY:Planning\nEND:VEVENT")
                                                 .arg(uid, rule)});
    };
    editor.tree.put(editor.tree.calendar(), QStringLiteral("byday.ics"), series(QStringLiteral("byday"), QStringLiteral("FREQ=WEEKLY;BYDAY=MO")));
    editor.tree.put(editor.tree.calendar(), QStringLiteral("plain.ics"), series(QStringLiteral("plain"), QStringLiteral("FREQ=WEEKLY")));
    editor.tree.put(editor.tree.calendar(), QStringLiteral("monthly.ics"),
                    series(QStringLiteral("monthly"), QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=3")));

    // Monday 3 March moved to Tuesday: the rule's Monday would keep the series on Mondays.
    EditTarget byDay = editor.open(PlannedItem::event(editor.shown(QStringLiteral("byday"), berlin(2025, 3, 3))));
    QCOMPARE(byDay.recurrence, Freq::Weekly);
    // Two hours later is still Monday, so the rule fits and stays.
    byDay.start = berlin(2025, 3, 3, 12);
    QVERIFY(!byDay.recurrenceChanged(editor.calendar));
    byDay.start = berlin(2025, 3, 4, 10);
    byDay.end = berlin(2025, 3, 4, 11);
    QVERIFY(byDay.recurrenceChanged(editor.calendar));
    EventPtr event = byDay.item->asEvent()->event;
    QCOMPARE(EditTargetWriter::write(byDay, event, std::nullopt, editor.calendar), Span::FutureEvents);
    // The new rule names no weekday, so it takes Tuesday from the start.
    QCOMPARE(event->recurrenceRules(), QList<RecurrenceRule>{RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1)});

    // A rule without a weekday follows the start by itself.
    EditTarget plain = editor.open(PlannedItem::event(editor.shown(QStringLiteral("plain"), berlin(2025, 3, 3))));
    // The same move as above, yet no change: with no weekday in the rule there is nothing to
    // contradict the new start.
    plain.start = berlin(2025, 3, 4, 10);
    QVERIFY(!plain.recurrenceChanged(editor.calendar));

    EditTarget monthly = editor.open(PlannedItem::event(editor.shown(QStringLiteral("monthly"), berlin(2025, 3, 3))));
    QCOMPARE(monthly.recurrence, Freq::Monthly);
    monthly.start = berlin(2025, 3, 3, 15);
    QVERIFY(!monthly.recurrenceChanged(editor.calendar));
    // The rule says day 3 and the start is now on day 5.
    monthly.start = berlin(2025, 3, 5, 10);
    QVERIFY(monthly.recurrenceChanged(editor.calendar));
}

void EditTargetTest::occurrencesOfSeries()
{
    Editor editor;
    editor.tree.put(editor.tree.calendar(), QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    // The fixture's series has one occurrence that was changed by itself; it is the one found on
    // 25 March.
    const EditTarget moved = editor.open(PlannedItem::event(editor.shown(QStringLiteral("weekly@example.com"), berlin(2025, 3, 25))));
    QCOMPARE(moved.title, QStringLiteral("Weekly planning (moved)"));
    QVERIFY(moved.isDetached && moved.isRecurring);
    // A changed occurrence stands apart from the rule of its series, so the repetition cannot be
    // edited from it.
    QVERIFY(!moved.recurrenceEditable);

    // An all-day event: the end date in the file is the first day after it, so the event covers 7
    // March only.
    editor.tree.put(editor.tree.calendar(), QStringLiteral("birthday.ics"), GatewayFixture::calendarFile({QStringLiteral(R"(BEGIN:VEVENT
UID:birthday@example.com
DTSTAMP:20250301T120000Z
DTSTART;VALUE=DATE:20250307
DTEND;VALUE=DATE:20250308
RRULE:FREQ=YEARLY
SUMMARY:Anna's birthday
END:VEVENT)")}));
    const EditTarget yearly = editor.open(PlannedItem::event(editor.shown(QStringLiteral("birthday@example.com"), berlin(2025, 3, 7))));
    QVERIFY(yearly.isAllDay && yearly.isRecurring);
    // The editor has no choice for yearly, so None is shown. The copy still counts as recurring
    // and locks the choice, which keeps None from being taken for a wish to end the series.
    QCOMPARE(yearly.recurrence, Freq::None);
    QVERIFY(!yearly.recurrenceEditable);
}

// Guests come from the attendees. Only an event whose attendee list is empty falls back on the
// addresses that a marker in the notes carries.
void EditTargetTest::guests_data()
{
    QTest::addColumn<QList<Attendee>>("attendees");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QStringList>("guests");

    const auto attendee = [](const QString &url, bool currentUser = false) {
        Attendee person;
        person.url = url;
        person.isCurrentUser = currentUser;
        return person;
    };
    // The marker is a heading, a line of addresses and a line with the slot identifier, below the
    // user's own text. The middle address contains a semicolon and is expected to be dropped, as
    // such attendees are.
    const QString marker = QStringLiteral("Agenda\n\u23AF Slot \u00B7 участники \u23AF\nanna@example.com, bad;address@example.com, bob@example.com\nuid:%1").arg(slotID);

    QTest::newRow("scheme in any case")
        << QList<Attendee>{attendee(QStringLiteral("MAILTO:anna@example.com")), attendee(QStringLiteral("MailTo:bob@example.com"))}
        << QString() << QStringList{QStringLiteral("anna@example.com"), QStringLiteral("bob@example.com")};
    QTest::newRow("the current user is no guest")
        << QList<Attendee>{attendee(QStringLiteral("mailto:me@example.com"), true), attendee(QStringLiteral("mailto:anna@example.com"))}
        << QString() << QStringList{QStringLiteral("anna@example.com")};
    // In turn: another scheme, two @ signs, a scheme left over once the first is removed, a line
    // break, and angle brackets. Only the last address is plain, so one guest remains, and a bad
    // entry does not spoil the others.
    QTest::newRow("addresses that are not guest addresses")
        << QList<Attendee>{attendee(QStringLiteral("urn:uuid:1234")), attendee(QStringLiteral("mailto:a@b@example.com")),
                           attendee(QStringLiteral("mailto:mailto:anna@example.com")), attendee(QStringLiteral("mailto:anna@example.com\r\nX-INJECTED:1")),
                           attendee(QStringLiteral("mailto:<anna@example.com>")), attendee(QStringLiteral("mailto:carl@example.com"))}
        << QString() << QStringList{QStringLiteral("carl@example.com")};
    QTest::newRow("no attendees: the marker's addresses")
        << QList<Attendee>() << marker << QStringList{QStringLiteral("anna@example.com"), QStringLiteral("bob@example.com")};
    // There is an attendee, though he is no guest, so the list was not empty and the marker's
    // addresses must not stand in for it.
    QTest::newRow("attendees all skipped: not the marker's")
        << QList<Attendee>{attendee(QStringLiteral("mailto:me@example.com"), true)} << marker << QStringList();
}

void EditTargetTest::guests()
{
    QFETCH(QList<Attendee>, attendees);
    QFETCH(QString, notes);
    QFETCH(QStringList, guests);

    const EventPtr event = std::make_shared<Event>();
    event->setStartDate(berlin(2025, 3, 5, 9));
    event->setEndDate(berlin(2025, 3, 5, 10));
    event->setAttendees(attendees);
    event->setNotes(notes);
    // The event lives in memory only, and no service or travel table is passed: guests and notes
    // are loaded without them.
    const EditTarget target = EditTarget::of(PlannedItem::event(event));
    QStringList addresses;
    for (const Invitee &invitee : target.invitees) {
        addresses.append(invitee.email);
        // No row gives an attendee a status and the marker has none to give, so each guest is
        // pending.
        QCOMPARE(invitee.status, Invitee::Status::Pending);
    }
    QCOMPARE(addresses, guests);
    // The marker leaves the notes in both rows that have one, also where its addresses are not
    // used.
    if (!notes.isEmpty()) {
        QCOMPARE(target.notes, QStringLiteral("Agenda"));
        QCOMPARE(target.slotMarker, slotID);
    }
}

// Alarms count in seconds, negative before the start; the editor counts whole minutes before it.
// The table fixes how odd values are fitted into that.
void EditTargetTest::alertMinutes_data()
{
    QTest::addColumn<QList<Alarm>>("alarms");
    QTest::addColumn<std::optional<int>>("minutes");

    QTest::newRow("none") << QList<Alarm>() << std::optional<int>();
    QTest::newRow("15 minutes before") << QList<Alarm>{Alarm::relative(-900)} << std::optional<int>(15);
    // 90 / 60 is 1.5, and the half minute is dropped; 59 seconds in the next row therefore give 0.
    QTest::newRow("90 seconds before") << QList<Alarm>{Alarm::relative(-90)} << std::optional<int>(1);
    QTest::newRow("59 seconds before") << QList<Alarm>{Alarm::relative(-59)} << std::optional<int>(0);
    // The editor cannot show an alert after the start, so it becomes one at the start. It is still
    // different from no alert, which has no value.
    QTest::newRow("5 minutes after") << QList<Alarm>{Alarm::relative(300)} << std::optional<int>(0);
    // The first in the list counts, not the one nearest to the start, which would be 15.
    QTest::newRow("the first of two") << QList<Alarm>{Alarm::relative(-3600), Alarm::relative(-900)} << std::optional<int>(60);
    // One hour before this event's start, but a fixed date has no offset to convert, so it shows
    // as 0.
    QTest::newRow("an absolute date") << QList<Alarm>{Alarm::absolute(berlin(2025, 3, 5, 8))} << std::optional<int>(0);
    // 10^18 seconds are about 1.7 * 10^16 minutes, far more than an int holds. The value is
    // clamped, because converting such a double to int is undefined.
    QTest::newRow("beyond an int") << QList<Alarm>{Alarm::relative(-1e18)} << std::optional<int>(std::numeric_limits<int>::max());
}

void EditTargetTest::alertMinutes()
{
    QFETCH(QList<Alarm>, alarms);
    QFETCH(std::optional<int>, minutes);
    const EventPtr event = std::make_shared<Event>();
    event->setStartDate(berlin(2025, 3, 5, 9));
    event->setEndDate(berlin(2025, 3, 5, 10));
    event->setAlarms(alarms);
    const EditTarget target = EditTarget::of(PlannedItem::event(event));
    QCOMPARE(target.alertMinutes, minutes);
    // Both values are set alike on loading; that equality later tells the writer that the alert
    // was not changed.
    QCOMPARE(target.loadedAlertMinutes, minutes);
}

// The editor knows fewer repetitions than a rule can express, so this direction may lose detail.
// The interval only matters for "every N days"; the other choices carry the default 2.
void EditTargetTest::rulesToChoices_data()
{
    QTest::addColumn<std::optional<RecurrenceRule>>("rule");
    QTest::addColumn<Choice>("choice");

    const Date until = berlin(2025, 6, 1);
    QTest::newRow("none") << std::optional<RecurrenceRule>() << Choice{Freq::None, 2, std::nullopt};
    QTest::newRow("daily") << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Daily, 1)) << Choice{Freq::Daily, 2, std::nullopt};
    // A daily rule with an interval above 1 turns into the choice "every N", here with 3, and its
    // end date comes along.
    QTest::newRow("every 3 days until June")
        << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Daily, 3, RecurrenceEnd::byDate(until)))
        << Choice{Freq::EveryN, 3, until};
    QTest::newRow("every other week") << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Weekly, 2)) << Choice{Freq::Weekly, 2, std::nullopt};
    // An end after a number of times has no place in the choice and is left out. The interval
    // reads 2 although the rule has 1, since it is just the default.
    QTest::newRow("monthly, 10 times")
        << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Monthly, 1, RecurrenceEnd::byCount(10)))
        << Choice{Freq::Monthly, 2, std::nullopt};
    QTest::newRow("yearly") << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Yearly, 1)) << Choice{Freq::None, 2, std::nullopt};
    QTest::newRow("hourly") << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Hourly, 1)) << Choice{Freq::None, 2, std::nullopt};
}

void EditTargetTest::rulesToChoices()
{
    QFETCH(std::optional<RecurrenceRule>, rule);
    QFETCH(Choice, choice);
    QCOMPARE(EditTarget::parseRecurrenceRule(rule), choice);
}

// The way back from the editor's choice to a rule. The odd intervals of 5 show that the number is
// ignored wherever the choice is not "every N days".
void EditTargetTest::choicesToRules_data()
{
    QTest::addColumn<Freq>("recurrence");
    QTest::addColumn<int>("interval");
    QTest::addColumn<std::optional<Date>>("end");
    QTest::addColumn<std::optional<RecurrenceRule>>("rule");

    const Date until = berlin(2025, 6, 1);
    // None gives no rule, even with an interval and an end left over from an earlier choice.
    QTest::newRow("none") << Freq::None << 5 << std::optional(until) << std::optional<RecurrenceRule>();
    QTest::newRow("daily") << Freq::Daily << 5 << std::optional<Date>()
                           << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Daily, 1));
    // An interval of 1 is raised to 2, as every single day is already the choice Daily.
    QTest::newRow("every 1 day") << Freq::EveryN << 1 << std::optional<Date>()
                                 << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Daily, 2));
    QTest::newRow("every 9 days until June") << Freq::EveryN << 9 << std::optional(until)
                                             << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Daily, 9, RecurrenceEnd::byDate(until)));
    QTest::newRow("weekly") << Freq::Weekly << 5 << std::optional<Date>()
                            << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Weekly, 1));
    QTest::newRow("monthly until June") << Freq::Monthly << 2 << std::optional(until)
                                        << std::optional(RecurrenceRule::simple(RecurrenceFrequency::Monthly, 1, RecurrenceEnd::byDate(until)));
}

void EditTargetTest::choicesToRules()
{
    QFETCH(Freq, recurrence);
    QFETCH(int, interval);
    QFETCH(std::optional<Date>, end);
    QFETCH(std::optional<RecurrenceRule>, rule);

    EditTarget target;
    target.recurrence = recurrence;
    target.recurrenceInterval = interval;
    target.recurrenceEnd = end;
    QCOMPARE(target.makeRecurrenceRule(), rule);
    // Only the end, set where there was none, is a change too.
    const CivilCalendar calendar;
    // A fresh copy has None, 2 and no end as its loaded values. No row of the table equals that,
    // so each must count as a change, even None with a different interval and end.
    QVERIFY(target.recurrenceChanged(calendar) || (recurrence == Freq::None && interval == 2 && !end));
    // Taking the current values over as the loaded ones makes the copy look freshly opened, so the
    // change has to vanish.
    target.loadedRecurrence = recurrence;
    target.loadedRecurrenceInterval = interval;
    target.loadedRecurrenceEnd = end;
    QVERIFY(!target.recurrenceChanged(calendar));
    // An end is taken away where there was one and set where there was none. All else stays equal,
    // so the end alone makes the difference.
    target.recurrenceEnd = end ? std::nullopt : std::optional(berlin(2025, 7, 1));
    QVERIFY(target.recurrenceChanged(calendar));
}

// A rule is simple if the editor can show it without losing anything. The table goes through each
// part of a rule that could carry more than the editor has room for.
void EditTargetTest::simpleRecurrence_data()
{
    QTest::addColumn<QList<RecurrenceRule>>("rules");
    QTest::addColumn<bool>("simple");

    // The item starts on Sunday 30 March 2025.
    const auto rule = [](RecurrenceFrequency frequency, int interval, const std::function<void(RecurrenceRule &)> &change = {}) {
        RecurrenceRule made = RecurrenceRule::simple(frequency, interval);
        if (change)
            change(made);
        return QList<RecurrenceRule>{made};
    };
    using F = RecurrenceFrequency;
    QTest::newRow("no rule") << QList<RecurrenceRule>() << true;
    QTest::newRow("two rules") << (rule(F::Daily, 1) + rule(F::Weekly, 1)) << false;
    // 60 days is the longest interval that counts as simple; the next row is one day past it.
    QTest::newRow("daily every 60 days") << rule(F::Daily, 60) << true;
    QTest::newRow("daily every 61 days") << rule(F::Daily, 61) << false;
    QTest::newRow("daily, ends on a date") << rule(F::Daily, 1, [](auto &r) { r.end = RecurrenceEnd::byDate(berlin(2025, 6, 1)); }) << true;
    // rulesToChoices drops an end by count, so such a rule could not be written back unchanged. An
    // end date could.
    QTest::newRow("daily, ends after 10") << rule(F::Daily, 1, [](auto &r) { r.end = RecurrenceEnd::byCount(10); }) << false;
    QTest::newRow("daily on weekdays") << rule(F::Daily, 1, [](auto &r) { r.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Monday, 0}}; }) << false;
    // The list is present but empty, which restricts nothing, so it has to be treated like a
    // missing one.
    QTest::newRow("an empty list is no list") << rule(F::Daily, 1, [](auto &r) { r.setPositions = QList<int>(); }) << true;
    QTest::newRow("set positions") << rule(F::Monthly, 1, [](auto &r) { r.setPositions = QList<int>{-1}; }) << false;
    QTest::newRow("months of the year") << rule(F::Daily, 1, [](auto &r) { r.monthsOfTheYear = QList<int>{3}; }) << false;
    QTest::newRow("weekly") << rule(F::Weekly, 1) << true;
    // Unlike "every N days", the weekly choice has no interval of its own: it is always written as
    // every week.
    QTest::newRow("weekly every 2 weeks") << rule(F::Weekly, 2) << false;
    // Naming the weekday on which the item starts anyway adds nothing to the rule. The 0 means no
    // particular week; the 2 some rows below picks the second Sunday and is not simple.
    QTest::newRow("weekly on the start's weekday") << rule(F::Weekly, 1, [](auto &r) { r.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Sunday, 0}}; }) << true;
    QTest::newRow("weekly on another weekday") << rule(F::Weekly, 1, [](auto &r) { r.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Tuesday, 0}}; }) << false;
    QTest::newRow("weekly on two weekdays")
        << rule(F::Weekly, 1, [](auto &r) { r.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Sunday, 0}, {Weekday::Monday, 0}}; }) << false;
    QTest::newRow("weekly on the second Sunday") << rule(F::Weekly, 1, [](auto &r) { r.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Sunday, 2}}; }) << false;
    QTest::newRow("monthly") << rule(F::Monthly, 1) << true;
    // The start is on the 30th, so day 30 says the same as a plain monthly rule, while the 31st in
    // the next row is another day.
    QTest::newRow("monthly on the 30th") << rule(F::Monthly, 1, [](auto &r) { r.daysOfTheMonth = QList<int>{30}; }) << true;
    QTest::newRow("monthly on the 31st") << rule(F::Monthly, 1, [](auto &r) { r.daysOfTheMonth = QList<int>{31}; }) << false;
    // Sunday is the start's weekday and would be fine for a weekly rule, but a monthly rule with
    // it falls on every Sunday of the month.
    QTest::newRow("monthly with a weekday") << rule(F::Monthly, 1, [](auto &r) { r.daysOfTheWeek = QList<RecurrenceDay>{{Weekday::Sunday, 0}}; }) << false;
    QTest::newRow("every other month") << rule(F::Monthly, 2) << false;
    QTest::newRow("yearly") << rule(F::Yearly, 1) << false;
}

void EditTargetTest::simpleRecurrence()
{
    // At this start Berlin is one hour ahead of UTC, as the clocks change only later that night,
    // so UTC has 23:30 of the day before. Taken in UTC, the rows for Sunday and for the 30th would
    // come out as not simple.
    QFETCH(QList<RecurrenceRule>, rules);
    QFETCH(bool, simple);
    // 00:30 in Berlin is still Saturday the 29th in UTC: weekday and day come from the user's zone.
    QCOMPARE(recurrenceIsSimple(rules, berlin(2025, 3, 30, 0, 30), CivilCalendar()), simple);
}

TALVOR_TEST_MAIN(EditTargetTest)
#include "tst_edittarget.moc"
