/*
 * Runs saveEdit() and createEvent() of the calendar model against a fixture store and checks what
 * each attempt leaves behind. A test puts an item into the tree, takes an EditTarget as the
 * editor's copy, changes fields and waits for the task; its answer is true only when all went
 * through. The effects are then read back from the written file, the toasts, the notification
 * calls, the reload tick, the schedules and the identity journal. The copy carries the revision it
 * was taken from, so its order relative to other writes decides whether a save is a conflict. The
 * journal is a file on disk shared by the tests, so it is removed before each of them.
 */
#include "planning/edittarget/EditTarget.h"
#include "localization/Localization.h"
#include "store/gateway/StoreEditorRevision.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Conflict = CalendarViewModel::EditorConflict;
using RecurrenceFreq = EditTarget::RecurrenceFreq;

const QString conflictToast = QStringLiteral("The item changed in another app. Choose in the editor which version to keep.");

// The day is part of the text, so a moment that slips over midnight does not pass for the right
// time.
QString clock(Date date)
{
    return date.toDateTime().toLocalTime().toString(QStringLiteral("dd HH:mm"));
}

// Must name the same file the store gateway uses for its journal. The tests remove it here, write
// a blocking one to it and look whether it exists.
QString journalPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("event-identity-edits-v1.json"));
}

// A timed event with what the editor cannot show: categories, a property of another
// program, an attachment and an alarm with a sound.
QString richEvent(const QString &uid, const QString &moreLines = {}, const QString &title = QStringLiteral("Planning"))
{
    // The extra lines go in just before END:VEVENT, so each must end with a line break. One arg()
    // call with all three texts replaces the markers in a single pass, which leaves any percent
    // sign inside the inserted lines alone.
    return QStringLiteral("BEGIN:VEVENT\nUID:%1\nDTSTAMP:20250301T120000Z\n"
                          "DTSTART;TZID=Europe/Berlin:20250305T090000\nDTEND;TZID=Europe/Berlin:20250305T100000\n"
                          "SUMMARY:%3\nLOCATION:Room 1\nCATEGORIES:WORK,TEAM\nX-OTHER-APP-COLOR:teal\n"
                          "ATTACH:https://example.org/agenda.pdf\n%2END:VEVENT")
        .arg(uid, moreLines, title);
}

// The text ends with a line break, as richEvent() needs it.
const QString soundAlarm = QStringLiteral("BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT15M\nATTACH:Basso\nEND:VALARM\n");

} // namespace

// Private slots are the tests. Qt Test calls init() before each test and before each row of a
// table.
class EditSavingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The toasts are compared with English texts, so the language must not depend on the
        // system.
        Localization::shared().setLanguage(Localization::Language::English);
        // The journal restores a file it cannot read from its backup: both go.
        QFile::remove(journalPath());
        QFile::remove(journalPath() + u".backup"_qs);
    }

    void anEditKeepsWhatTheEditorCannotShow();
    void aNewerVersionIsNotOverwrittenUnlessAsked();
    void aDeletedItemIsAConflict();
    void keepMineSavesACopyWithoutRevision();
    void lossyEditsAreRefused_data();
    void lossyEditsAreRefused();
    void anUnchangedAlertKeepsEveryAlarm();
    void thisEventAndFutureEvents();
    void recurrenceChangesSplitTheSeries();
    void theRuleDayIsReadInTheUsersZone_data();
    void theRuleDayIsReadInTheUsersZone();
    void identityChangesAreJournalled();
    void aBlockedJournalStopsTheSave();
    void calendarThatIsNoLongerWritable();

    void reminderEdits();
    void clearingTheDueDateTakesTheReminderOffTheCalendar();
    void reminderRefusalsAndFailures();

    void newEvents();
    void newEventsWhereNoCalendarTakesThem();


private:
    // The copy is a picture of the item at the moment of the call. Tests that let the store change
    // afterwards depend on taking it first. The sources point into the screen, so that has to stay
    // alive during the call.
    static EditTarget editorCopy(CalendarScreen &screen, const PlannedItem &item)
    {
        EditTargetSources sources;
        sources.storeGateway = &screen.storeGateway;
        sources.travelTimes = &screen.travelTimes;
        sources.calendar = screen.model.calendar();
        return EditTarget::of(item, sources);
    }
    // The result of the search is dereferenced, so an event with this title must exist on that
    // day.
    static EditTarget eventCopy(CalendarScreen &screen, const QString &title, Date day)
    {
        return editorCopy(screen, *screen.eventItem(title, day));
    }
};

void EditSavingTest::anEditKeepsWhatTheEditorCannotShow()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"plan.ics"_qs, GatewayFixture::calendarFile({richEvent(u"plan"_qs, soundAlarm)}));
    EditTarget target = eventCopy(screen, u"Planning"_qs, local(2025, 3, 5));
    // Read from the alarm's trigger of -PT15M. The test leaves it alone, so the sound alarm must
    // come through the save.
    QCOMPARE(target.alertMinutes, std::optional(15));
    target.title = u"Planning with the team"_qs;
    target.start = local(2025, 3, 5, 11);
    target.end = local(2025, 3, 5, 12, 30);
    target.travelMinutes = 20;
    // A conflict left from an earlier attempt is set by hand, so the check after the save proves
    // that success clears it.
    screen.model.setEditorConflict(Conflict::Changed);

    QVERIFY(waitForTask(screen.model.saveEdit(target, false)));
    const QByteArray file = screen.tree.read(screen.tree.calendar(), u"plan.ics"_qs);
    // The first three texts are the changes, the others what must survive. The file was put in
    // with WORK and TEAM on one line; after the save TEAM is looked for on a line of its own.
    for (const char *kept : {"SUMMARY:Planning with the team", "DTSTART;TZID=Europe/Berlin:20250305T110000",
                             "DTEND;TZID=Europe/Berlin:20250305T123000", "LOCATION:Room 1", "CATEGORIES:WORK",
                             "CATEGORIES:TEAM",
                             "X-OTHER-APP-COLOR:teal", "ATTACH:https://example.org/agenda.pdf", "ACTION:AUDIO",
                             "ATTACH:Basso"})
        QVERIFY2(file.contains(kept), kept);
    QCOMPARE(screen.model.editorConflict(), std::nullopt);
    // The travel time is kept outside the event file, under the event's uid.
    QCOMPARE(screen.travelTimes.minutes(u"plan"_qs), std::optional<qint64>(20));
    QVERIFY(screen.toasts.isEmpty());
    // The alert the copy shows is set: the permission is asked before the refresh.
    QCOMPARE(screen.notificationCalls, (QStringList{u"permission"_qs, u"refresh"_qs}));
    QVERIFY(screen.diagnostics.ran().contains(u"feature calendar/edit_item/success"_qs));
    // A title change alone gives the event no new identity.
    QVERIFY(!QFile::exists(journalPath()) || screen.storeGateway.identityJournal().load()->receipts.isEmpty());
}

void EditSavingTest::aNewerVersionIsNotOverwrittenUnlessAsked()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget target = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    target.title = u"Dentist (Dr. Roth)"_qs;

    // Another program renames it meanwhile.
    screen.tree.clock().advance(60);
    // The other program's version carries a later DTSTAMP and a LAST-MODIFIED line, so it can be
    // told from the one the copy was taken from. The replaced text has to match the fixture's
    // stamp exactly, or the two versions would differ in the title alone.
    screen.tree.put(screen.tree.calendar(), u"dentist.ics"_qs,
                    GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist, bring the X-ray"_qs)
                        .replace("DTSTAMP:20250301T120000Z", "DTSTAMP:20250301T130000Z\r\nLAST-MODIFIED:20250301T130000Z"));
    // Kept as raw bytes: the refused save must leave the file exactly so, not just with the same
    // title.
    const QByteArray theirs = screen.tree.read(screen.tree.calendar(), u"dentist.ics"_qs);
    QSignalSpy conflicts(&screen.model, &CalendarViewModel::editorConflictChanged);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.model.editorConflict(), std::optional(Conflict::Changed));
    QCOMPARE(screen.toasts, QStringList{conflictToast});
    QCOMPARE(screen.tree.read(screen.tree.calendar(), u"dentist.ics"_qs), theirs);
    // The refused save still asks for a reload, so the calendar shows the other version.
    QCOMPARE(ticks.count(), 1);

    // Saving again without choosing: the same conflict, shown again, not announced again.
    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    // The toast comes with each refused attempt, but the change signal does not: the conflict was
    // already Changed, so its count stays at one.
    QCOMPARE(screen.toasts.size(), 2);
    QCOMPARE(conflicts.count(), 1);

    // Keeping my version writes it over theirs.
    QVERIFY(waitForTask(screen.model.saveEdit(target, true)));
    QCOMPARE(screen.model.editorConflict(), std::nullopt);
    QVERIFY(screen.tree.read(screen.tree.calendar(), u"dentist.ics"_qs).contains("SUMMARY:Dentist (Dr. Roth)"));
}

void EditSavingTest::aDeletedItemIsAConflict()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget target = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    target.title = u"Dentist moved"_qs;
    screen.tree.remove(screen.tree.calendar(), u"dentist.ics"_qs);

    // Overwriting makes no difference here, as there is no version left to write over. Both
    // attempts must end in Deleted and must not create the event anew.
    for (const bool overwrite : {false, true}) {
        QVERIFY(!waitForTask(screen.model.saveEdit(target, overwrite)));
        QCOMPARE(screen.model.editorConflict(), std::optional(Conflict::Deleted));
        QCOMPARE(screen.toasts.last(), conflictToast);
    }
    QVERIFY(screen.eventsOn(local(2025, 3, 5)).isEmpty());
    // Without an item there is nothing to save.
    EditTarget fresh;
    // A target that was never taken from an item is turned down without a toast: the count stays
    // at the two from the loop.
    QVERIFY(!waitForTask(screen.model.saveEdit(fresh, true)));
    QCOMPARE(screen.toasts.size(), 2);
}

void EditSavingTest::keepMineSavesACopyWithoutRevision()
{
    CalendarScreen screen;
    screen.putReminder(u"Errand"_qs, local(2025, 3, 5, 9));
    EditTarget target = editorCopy(screen, *screen.reminderItem(u"Errand"_qs));
    // Without a revision the save cannot show that the stored item is still the one that was
    // copied, so it is treated as changed although nobody touched it. Only the choice to overwrite
    // lets it through.
    target.revision.reset();
    target.title = u"Errand in town"_qs;

    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.model.editorConflict(), std::optional(Conflict::Changed));
    QVERIFY(waitForTask(screen.model.saveEdit(target, true)));
    QCOMPARE(screen.model.editorConflict(), std::nullopt);
    // The reminder is still found under its first name after the title has changed, so the lookup
    // goes by the identifier and not by the title.
    QCOMPARE(screen.reminderNamed(u"Errand"_qs)->title(), u"Errand in town"_qs);
}

void EditSavingTest::lossyEditsAreRefused_data()
{
    // The two flags choose what the test changes besides the title. With both false a plain rename
    // must already be refused; with one true that change is the reason for the refusal.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("changeAlert");
    QTest::addColumn<bool>("changeRecurrence");
    QTest::addColumn<QString>("refusal");

    // These texts are compared in full, after the common "Couldn't save the change: ", so a change
    // of wording must be made here as well.
    const QString guests = u"An event with guests can't be edited safely in Talvor without exact server invitation "
                           u"state. Edit it in your calendar app."_qs;
    const QString alerts = u"This event has multiple or absolute alerts. Talvor preserved them unchanged; edit its "
                           u"alerts in your calendar app."_qs;
    const QString recurrence = u"An existing recurrence rule can't be safely replaced by Talvor's simpler rule. "
                               u"Edit recurrence in your calendar app."_qs;
    // Ends with a line break, so two of them can be joined into an event with two alarms.
    const QString alarm = u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Soon\nTRIGGER:-PT10M\nEND:VALARM\n"_qs;
    QTest::newRow("an attendee") << u"ATTENDEE:mailto:ana@example.org\n"_qs << false << false << guests;
    QTest::newRow("an organizer") << u"ORGANIZER:mailto:boss@example.org\n"_qs << false << false << guests;
    // No attendee is listed here: the slot-id line in the notes is enough for the event to count
    // as a meeting. The doubled backslashes put the file format's own escaped line breaks into the
    // description.
    QTest::newRow("a booked meeting's marker")
        << u"DESCRIPTION:Agenda\\n\\nslot-id:6F9619FF-8B86-D011-B42D-00C04FC964FF\n"_qs << false << false << guests;
    QTest::newRow("a structured location")
        << u"GEO:48.137;11.575\n"_qs << false << false
        << u"This event has a structured location that Talvor can't edit losslessly yet. Edit it in your calendar app."_qs;
    QTest::newRow("two alarms, the alert changed") << alarm + alarm << true << false << alerts;
    QTest::newRow("an absolute alarm, the alert changed")
        << u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Soon\nTRIGGER;VALUE=DATE-TIME:20250305T070000Z\nEND:VALARM\n"_qs
        << true << false << alerts;
    // This is a single alarm with a relative trigger, yet its alert cannot be changed, because it
    // plays a sound. The alert left alone is the case of anEditKeepsWhatTheEditorCannotShow().
    QTest::newRow("a sound alarm, the alert changed") << soundAlarm << true << false << alerts;
    // The second Monday of a month and a week with two days are more than a plain frequency can
    // say. Replacing such a rule would lose that part, so the change is refused.
    QTest::newRow("every second Monday of the month, the repeat changed")
        << u"RRULE:FREQ=MONTHLY;BYDAY=2MO\n"_qs << false << true << recurrence;
    QTest::newRow("a weekly rule on two days, the repeat changed")
        << u"RRULE:FREQ=WEEKLY;BYDAY=MO,WE\n"_qs << false << true << recurrence;
}

void EditSavingTest::lossyEditsAreRefused()
{
    QFETCH(QString, lines);
    QFETCH(bool, changeAlert);
    QFETCH(bool, changeRecurrence);
    QFETCH(QString, refusal);

    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"plan.ics"_qs, GatewayFixture::calendarFile({richEvent(u"plan"_qs, lines)}));
    // The title is changed in each row, so a save that wrote the harmless part and dropped the
    // rest would show up against these bytes.
    const QByteArray before = screen.tree.read(screen.tree.calendar(), u"plan.ics"_qs);
    EditTarget target = eventCopy(screen, u"Planning"_qs, local(2025, 3, 5));
    target.title = u"Renamed"_qs;
    if (changeAlert)
        target.alertMinutes = 30;
    if (changeRecurrence)
        target.recurrence = RecurrenceFreq::Daily;
    // Moves the clock on so that the reset made by the refused save has a time of its own. An
    // earlier reset would be five seconds off and fail the comparison with now.
    screen.tree.clock().advance(5);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);

    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.toasts, QStringList{u"Couldn't save the change: "_qs + refusal});
    QCOMPARE(screen.tree.read(screen.tree.calendar(), u"plan.ics"_qs), before);
    // A refusal of this kind asks for no reload, unlike a conflict: the stored event has not
    // changed, and the editor's view of it still holds.
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(screen.storeGateway.lastReset(), screen.tree.clock().now());
    QVERIFY(screen.notificationCalls.isEmpty());
}

void EditSavingTest::anUnchangedAlertKeepsEveryAlarm()
{
    CalendarScreen screen;
    const QString alarms = u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:A\nTRIGGER:-PT10M\nEND:VALARM\n"
                           u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:B\nTRIGGER;VALUE=DATE-TIME:20250305T070000Z\n"
                           u"END:VALARM\n"_qs;
    screen.tree.put(screen.tree.calendar(), u"plan.ics"_qs, GatewayFixture::calendarFile({richEvent(u"plan"_qs, alarms)}));
    EditTarget target = eventCopy(screen, u"Planning"_qs, local(2025, 3, 5));
    // An edit that has nothing to do with alerts. The event has two alarms, one of them absolute,
    // which would be refused if the alert itself were changed.
    target.location.clear();
    QVERIFY(waitForTask(screen.model.saveEdit(target, false)));
    const QByteArray file = screen.tree.read(screen.tree.calendar(), u"plan.ics"_qs);
    QCOMPARE(file.count("BEGIN:VALARM"), 2);
    // Clearing the place must remove the whole line, not leave an empty LOCATION behind.
    QVERIFY(!file.contains("LOCATION"));

    // Clearing the alert of an event with one relative alarm removes it.
    screen.tree.put(screen.tree.calendar(), u"other.ics"_qs,
                    GatewayFixture::calendarFile({richEvent(u"other"_qs,
                                                            u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:A\n"
                                                            u"TRIGGER:-PT5M\nEND:VALARM\n"_qs,
                                                            u"Other"_qs)}));
    // Both events fill the same hour, so the title is what tells them apart.
    EditTarget other = eventCopy(screen, u"Other"_qs, local(2025, 3, 5));
    QCOMPARE(other.alertMinutes, std::optional(5));
    // An empty value means no alert. With one relative display alarm this can be done without
    // loss, so the save removes it.
    other.alertMinutes.reset();
    QVERIFY(waitForTask(screen.model.saveEdit(other, false)));
    QVERIFY(!screen.tree.read(screen.tree.calendar(), u"other.ics"_qs).contains("BEGIN:VALARM"));
}

void EditSavingTest::thisEventAndFutureEvents()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"weekly.ics"_qs, GatewayFixture::weeklySeries(u"weekly"_qs));
    // Takes the first event of the day, which is enough because the series has one occurrence a
    // day at most. A day without events gives an empty text.
    const auto titleOn = [&screen](Date day) {
        const QList<EventPtr> events = screen.eventsOn(day);
        return events.isEmpty() ? QString() : events.first()->title();
    };

    // The span is left as the copy sets it, and the result shows that it covers this occurrence
    // only: the weeks before and after keep the old title.
    EditTarget one = eventCopy(screen, u"Weekly planning"_qs, local(2025, 3, 10));
    QVERIFY(one.isRecurring);
    one.title = u"Planning, short"_qs;
    QVERIFY(waitForTask(screen.model.saveEdit(one, false)));
    QCOMPARE(titleOn(local(2025, 3, 3)), u"Weekly planning"_qs);
    QCOMPARE(titleOn(local(2025, 3, 10)), u"Planning, short"_qs);
    QCOMPARE(titleOn(local(2025, 3, 17)), u"Weekly planning"_qs);

    // The copy is taken after the first save, from the occurrence on the 17th that still has the
    // old title.
    EditTarget future = eventCopy(screen, u"Weekly planning"_qs, local(2025, 3, 17));
    future.title = u"Planning (new room)"_qs;
    future.span = Span::FutureEvents;
    QVERIFY(waitForTask(screen.model.saveEdit(future, false)));
    QCOMPARE(titleOn(local(2025, 3, 3)), u"Weekly planning"_qs);
    // The 10th was changed by itself before the series was split on the 17th. It lies before the
    // split and must keep its own title.
    QCOMPARE(titleOn(local(2025, 3, 10)), u"Planning, short"_qs);
    QCOMPARE(titleOn(local(2025, 3, 17)), u"Planning (new room)"_qs);
    QCOMPARE(titleOn(local(2025, 3, 31)), u"Planning (new room)"_qs);
    // Two weeks beyond the date checked before, to show that the new title belongs to the rest of
    // the series and not to a few occurrences.
    QCOMPARE(titleOn(local(2025, 4, 14)), u"Planning (new room)"_qs);
    QVERIFY(screen.toasts.isEmpty());
}

void EditSavingTest::recurrenceChangesSplitTheSeries()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"weekly.ics"_qs,
                    GatewayFixture::calendarFile({u"BEGIN:VEVENT\nUID:weekly\nDTSTAMP:20250301T120000Z\n"
                                                  u"DTSTART;TZID=Europe/Berlin:20250303T100000\n"
                                                  u"DTEND;TZID=Europe/Berlin:20250303T110000\n"
                                                  u"RRULE:FREQ=WEEKLY;BYDAY=MO\nSUMMARY:Weekly planning\nEND:VEVENT"_qs}));
    // Adds up the events day by day, with calendar days as steps so that a clock change cannot
    // shift one. An event over several days would count more than once; those here last an hour.
    const auto countIn = [&screen](Date from, int days) {
        int count = 0;
        for (int i = 0; i < days; ++i)
            count += int(screen.eventsOn(*screen.model.calendar().addingDays(from, i)).size());
        return count;
    };

    // Any repeat change on a series is saved for this and the future occurrences, whatever the
    // editor chose: daily from the 17th, weekly before.
    EditTarget daily = eventCopy(screen, u"Weekly planning"_qs, local(2025, 3, 17));
    QCOMPARE(daily.recurrence, RecurrenceFreq::Weekly);
    daily.recurrence = RecurrenceFreq::Daily;
    daily.span = Span::ThisEvent;
    QVERIFY(waitForTask(screen.model.saveEdit(daily, false)));
    // 3 to 16 March holds the Mondays 3 and 10, untouched by the change.
    QCOMPARE(countIn(local(2025, 3, 3), 14), 2);
    // 17 to 23 March, one event each day. A second one on the 17th would mean that the old weekly
    // series had not been ended.
    QCOMPARE(countIn(local(2025, 3, 17), 7), 7);

    // Turning the repeat off ends the series with the edited occurrence.
    EditTarget off = eventCopy(screen, u"Weekly planning"_qs, local(2025, 3, 19));
    // This copy comes from the daily series made by the first save. Without a repeat, the 19th
    // stays as its last day: 17, 18 and 19 March remain and the following weeks are empty.
    off.recurrence = RecurrenceFreq::None;
    QVERIFY(waitForTask(screen.model.saveEdit(off, false)));
    QCOMPARE(countIn(local(2025, 3, 17), 7), 3);
    QCOMPARE(countIn(local(2025, 3, 24), 14), 0);
    QCOMPARE(countIn(local(2025, 3, 3), 14), 2);

    // Both edits could change the identity of what followed: both were journalled and completed.
    const EventIdentityJournal::State journal = *screen.storeGateway.identityJournal().load();
    // One receipt for each of the two saves.
    QCOMPARE(journal.receipts.size(), 2);
    for (const EventIdentityJournal::Receipt &receipt : journal.receipts) {
        // The state after the save is filled in only once the save is complete; a receipt without
        // it would be a save that stopped half way.
        QVERIFY(receipt.after);
        QCOMPARE(receipt.before.provider, u"local"_qs);
        QCOMPARE(receipt.before.title, std::optional(u"Weekly planning"_qs));
    }
    QVERIFY(screen.toasts.isEmpty());
}

void EditSavingTest::theRuleDayIsReadInTheUsersZone_data()
{
    // The day in March the occurrence of the 11th is moved to, the starts expected from 10 to 19
    // March, and the number of journal receipts left.
    QTest::addColumn<int>("day");
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<qsizetype>("receipts");

    // Tuesday 07:00 in Tokyo is still Monday in Berlin, the system's zone; 09:00 is Tuesday in
    // both, and Monday 09:00 in Tokyo is Monday in both.
    QTest::newRow("later on the same day: this occurrence only")
        << 11 << QStringList {u"11 09:00"_qs, u"18 07:00"_qs} << qsizetype(0);
    // Moving from Tuesday to Monday no longer fits the weekly rule on Tuesdays, so the 17th
    // follows. Berlin would see Monday both before and after and would move this occurrence alone.
    QTest::newRow("to the day before: the series follows")
        << 10 << QStringList {u"10 09:00"_qs, u"17 09:00"_qs} << qsizetype(1);
}

void EditSavingTest::theRuleDayIsReadInTheUsersZone()
{
    QFETCH(int, day);
    QFETCH(QStringList, starts);
    QFETCH(qsizetype, receipts);

    CalendarScreen screen;
    // The user's calendar is in Tokyo while the system's zone stays Berlin. The two have to
    // differ, or the test could not tell which one the save reads.
    const CivilCalendar tokyo = *CivilCalendar::inTimeZone(u"Asia/Tokyo"_qs, QLocale(u"de_DE"_qs));
    // A second model over the same store, settings and schedules. The screen's own model has a
    // different calendar, so it is not used for the save; toasts still end up in the screen's
    // list.
    CalendarViewModel model {screen.storeGateway,
                             screen.schedules,
                             screen.settings,
                             screen.tree.clock(),
                             tokyo,
                             [&screen](const QString &message) { screen.toasts.append(message); },
                             screen.services()};
    screen.tree.put(screen.tree.calendar(), u"standup.ics"_qs,
                    GatewayFixture::calendarFile({u"BEGIN:VEVENT\nUID:standup\nDTSTAMP:20250301T120000Z\n"
                                                  u"DTSTART;TZID=Asia/Tokyo:20250304T070000\n"
                                                  u"DTEND;TZID=Asia/Tokyo:20250304T073000\n"
                                                  u"RRULE:FREQ=WEEKLY;BYDAY=TU\nSUMMARY:Standup\nEND:VEVENT"_qs}));
    // Reads the days in Tokyo, whose midnight is 16:00 of the day before in Berlin. The end of the
    // range is the start of the 20th.
    const auto startsInTokyo = [&] {
        screen.storeGateway.store().reset();
        QStringList result;
        for (const EventPtr &event : screen.storeGateway.events(*tokyo.date(2025, 3, 10), *tokyo.date(2025, 3, 20)))
            result.append(
                event->startDate()->toDateTime().toTimeZone(QTimeZone("Asia/Tokyo")).toString(u"dd HH:mm"_qs));
        // The texts begin with the day in two digits, so within one month sorting them as text
        // puts them in order of time.
        result.sort();
        return result;
    };

    EditTargetSources sources;
    sources.storeGateway = &screen.storeGateway;
    sources.calendar = tokyo;
    // The occurrence at 7:00 on 11 March in Tokyo is 23:00 on the 10th in Berlin. The screen looks
    // it up by Berlin days, hence the 10th.
    EditTarget target = EditTarget::of(*screen.eventItem(u"Standup"_qs, local(2025, 3, 10)), sources);
    QCOMPARE(target.recurrence, RecurrenceFreq::Weekly);
    QVERIFY(target.recurrenceEditable);
    target.start = *tokyo.date(2025, 3, day, 9);
    target.end = *tokyo.date(2025, 3, day, 9, 30);
    QVERIFY(waitForTask(model.saveEdit(target, false)));
    QCOMPARE(startsInTokyo(), starts);
    // Moving one occurrence leaves no receipt; taking the rest of the series along leaves one.
    QCOMPARE(screen.storeGateway.identityJournal().load()->receipts.size(), receipts);
    QVERIFY(screen.toasts.isEmpty());
}

void EditSavingTest::identityChangesAreJournalled()
{
    CalendarScreen screen;
    const StoreCalendar work = screen.tree.addCalendar(u"Work"_qs);
    screen.tree.put(screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget target = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    // Has to be read before the save, since the event has another calendar afterwards.
    const EventLinkIdentity before = *EventLinkIdentity::of(*target.item->asEvent()->event);
    target.calendarID = work.identifier;
    QVERIFY(waitForTask(screen.model.saveEdit(target, false)));

    const QList<EventPtr> moved = screen.eventsOn(local(2025, 3, 5));
    // One event, now in the other calendar: the old one must be gone, or the day would hold two.
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first()->calendar()->identifier, work.identifier);
    const EventIdentityJournal::State journal = *screen.storeGateway.identityJournal().load();
    QCOMPARE(journal.receipts.size(), 1);
    // The receipt links both sides of the move. The calendar differs and the external id stays,
    // which lets links to the event be carried over.
    QCOMPARE(journal.receipts.first().before.identity, before);
    QCOMPARE(journal.receipts.first().after->identity.calendarID, work.identifier);
    QCOMPARE(journal.receipts.first().after->identity.externalID, before.externalID);

    // All-day on: another identity again.
    EditTarget allDay = editorCopy(screen, PlannedItem::event(moved.first()));
    // The all-day end is the midnight after the last day, so 5 to 6 March is a single day.
    allDay.isAllDay = true;
    allDay.start = local(2025, 3, 5);
    allDay.end = local(2025, 3, 6);
    QVERIFY(waitForTask(screen.model.saveEdit(allDay, false)));
    // A single event keeps its identity across the switch: that receipt is dropped again.
    QCOMPARE(screen.storeGateway.identityJournal().load()->receipts.size(), 1);
    // The file has kept its name in the new calendar. An all-day start is written as a bare date
    // without a zone.
    QVERIFY(screen.tree.read(work, u"dentist.ics"_qs).contains("DTSTART;VALUE=DATE:20250305"));

    // And back to a timed event: it gets the user's zone instead of floating.
    EditTarget timed = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    // An all-day event has no zone that could be taken over, so the save has to supply one.
    timed.isAllDay = false;
    timed.start = local(2025, 3, 5, 15);
    timed.end = local(2025, 3, 5, 16);
    QVERIFY(waitForTask(screen.model.saveEdit(timed, false)));
    QVERIFY(screen.tree.read(work, u"dentist.ics"_qs).contains("DTSTART;TZID=Europe/Berlin:20250305T150000"));
}

void EditSavingTest::aBlockedJournalStopsTheSave()
{
    CalendarScreen screen;
    const StoreCalendar work = screen.tree.addCalendar(u"Work"_qs);
    screen.tree.put(screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    // A journal of another version blocks identity edits until it is repaired.
    QFile blocked(journalPath());
    QVERIFY(blocked.open(QIODevice::WriteOnly));
    blocked.write(R"({"receipts":[],"version":2})");
    // Closing writes the text out, so the file is complete when the save reads it.
    blocked.close();
    const QByteArray before = screen.tree.read(screen.tree.calendar(), u"dentist.ics"_qs);

    EditTarget target = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    // The change of calendar is what makes the journal necessary. It must be written first, so
    // when it cannot be, the event may not be moved either.
    target.calendarID = work.identifier;
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.toasts.size(), 1);
    QVERIFY(screen.toasts.first().startsWith(u"Couldn't save the change: The event identity journal file is damaged"_qs));
    QCOMPARE(screen.tree.read(screen.tree.calendar(), u"dentist.ics"_qs), before);
    // The save fails before the event is written and still asks for a reload, in contrast to a
    // refused lossy edit.
    QCOMPARE(ticks.count(), 1);

    // A title change needs no journal.
    EditTarget renamed = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    // The journal is still blocked at this point. The rename passes because the event keeps its
    // identity.
    renamed.title = u"Dentist at nine"_qs;
    QVERIFY(waitForTask(screen.model.saveEdit(renamed, false)));
}

void EditSavingTest::calendarThatIsNoLongerWritable()
{
    CalendarScreen screen;
    const StoreCalendar shared = screen.tree.addCalendar(u"Shared"_qs);
    screen.tree.put(screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget target = eventCopy(screen, u"Dentist"_qs, local(2025, 3, 5));
    target.calendarID = shared.identifier;
    // The calendar becomes read-only after the user has chosen it, so the choice has to be checked
    // again at the time of the save.
    screen.tree.setReadOnly(shared);
    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.toasts, QStringList{u"Couldn't save the change: The selected calendar is no longer writable."_qs});
    // The check comes before the journal: a refused target must leave no receipt. The file need
    // not exist, and load() is called only if it does.
    QVERIFY(!QFile::exists(journalPath()) || screen.storeGateway.identityJournal().load()->receipts.isEmpty());
}

void EditSavingTest::reminderEdits()
{
    CalendarScreen screen;
    // The priority and the two other lines are nothing the test changes; they are there to be
    // found again after the save.
    screen.putReminder(u"Report"_qs, local(2025, 3, 5, 9), std::nullopt, false,
                       u"PRIORITY:1\nCATEGORIES:FINANCE\nX-OTHER-APP-FLAG:yes\n"_qs);
    EditTarget target = editorCopy(screen, *screen.reminderItem(u"Report"_qs));
    target.title = u"Quarterly report"_qs;
    target.notes = u"Numbers from Ana"_qs;
    target.start = local(2025, 3, 6, 14);
    // Start and end set the planned time. The due date in the reminder file takes the start, while
    // the length of 90 minutes goes to the schedule row as 5400 seconds.
    target.end = local(2025, 3, 6, 15, 30);

    QVERIFY(waitForTask(screen.model.saveEdit(target, false)));
    const ReminderPtr saved = screen.reminderNamed(u"Report"_qs);
    QCOMPARE(saved->title(), u"Quarterly report"_qs);
    QCOMPARE(clock(*saved->dueDateComponents()->date()), u"06 14:00"_qs);
    QCOMPARE(saved->priority(), 1);
    const QByteArray file = screen.reminderFile(u"Report"_qs);
    QVERIFY(file.contains("CATEGORIES:FINANCE"));
    QVERIFY(file.contains("X-OTHER-APP-FLAG:yes"));
    // The row is kept under the reminder's identifier, which stays Report although the title is
    // new. The test made no row itself, so this one comes from the save.
    const std::shared_ptr<ReminderSchedule> row = screen.schedules.schedule(u"Report"_qs);
    QCOMPARE(row->plannedStart(), std::optional(local(2025, 3, 6, 14)));
    QCOMPARE(row->duration(), 5400.0);
    QVERIFY(row->isOnCalendar());
    QVERIFY(screen.diagnostics.ran().contains(u"feature reminders/edit_item/success"_qs));
    // No permission is asked, because the reminder has no alert; the refresh alone is due.
    QCOMPARE(screen.notificationCalls, QStringList{u"refresh"_qs});
}

void EditSavingTest::clearingTheDueDateTakesTheReminderOffTheCalendar()
{
    CalendarScreen screen;
    screen.putReminder(u"Report"_qs, local(2025, 3, 5, 9));
    // The reminder starts with a row that is on the calendar, so the check at the end shows a
    // change made by the save.
    QVERIFY(screen.schedules.setSchedule(u"Report"_qs, local(2025, 3, 5, 9), 1800, true).hasValue());
    EditTarget target = editorCopy(screen, *screen.reminderItem(u"Report"_qs));
    // The date is held twice in the copy, as components and as a moment, and both are cleared so
    // that they agree.
    target.dueComponents.reset();
    target.dueDate.reset();

    QVERIFY(waitForTask(screen.model.saveEdit(target, false)));
    QVERIFY(!screen.reminderNamed(u"Report"_qs)->dueDateComponents());
    // The row itself is still there, as the pointer is followed here; the reminder is only taken
    // off the calendar.
    QVERIFY(!screen.schedules.schedule(u"Report"_qs)->isOnCalendar());
}

void EditSavingTest::reminderRefusalsAndFailures()
{
    CalendarScreen screen;
    const StoreCalendar errands = screen.tree.addCalendar(u"Errands"_qs, EntityType::Reminder);
    // Two alarms, so the alert shown by the editor cannot stand for all of them.
    screen.putReminder(u"Task"_qs, local(2025, 3, 5, 9), std::nullopt, false,
                       u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:A\nTRIGGER:-PT10M\nEND:VALARM\n"
                       u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:B\nTRIGGER:-PT60M\nEND:VALARM\n"_qs);
    const QByteArray before = screen.reminderFile(u"Task"_qs);
    EditTarget target = editorCopy(screen, *screen.reminderItem(u"Task"_qs));
    target.title = u"Renamed"_qs;

    // Each attempt works on its own copy of the target, so the changed alert and the changed list
    // do not mix. Both carry the new title, which must not reach the file either.
    EditTarget alert = target;
    alert.alertMinutes = 5;
    QVERIFY(!waitForTask(screen.model.saveEdit(alert, false)));
    EditTarget moved = target;
    moved.calendarID = errands.identifier;
    // The list turns read-only after it was chosen, as in calendarThatIsNoLongerWritable(), but
    // the message speaks of a reminder list.
    screen.tree.setReadOnly(errands);
    QVERIFY(!waitForTask(screen.model.saveEdit(moved, false)));
    QCOMPARE(screen.toasts,
             (QStringList{u"Couldn't save the change: This reminder has multiple or absolute alerts. Talvor preserved "
                          u"them unchanged; edit its alerts in your reminders app."_qs,
                          u"Couldn't save the change: The selected reminder list is no longer writable."_qs}));
    QCOMPARE(screen.reminderFile(u"Task"_qs), before);

    // The schedule store loading: nothing is written, and the calendar reloads.
    screen.toasts.clear();
    // The schedule must be writable before the reminder is touched, as the two belong together.
    // With the store still loading the save stops before its first write.
    screen.setScheduleMode(PersistenceStoreStatus::Mode::Loading);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.toasts,
             QStringList{u"Couldn't save the change: The schedule database is loading. Wait a moment and try again."_qs});
    QCOMPARE(screen.reminderFile(u"Task"_qs), before);
    QCOMPARE(ticks.count(), 1);

    // Metadata that cannot follow: the reminder is saved, the save answers false.
    screen.toasts.clear();
    screen.notificationCalls.clear();
    screen.setScheduleMode(PersistenceStoreStatus::Mode::Primary);
    // Makes the planning step fail after the reminder itself can be written. This is the half-done
    // case: the earlier failures left the file alone, this one does not.
    screen.schedules.setPlanningJournal([](const auto &, const auto &) -> Result<ScheduleStore::JournalCompletion, QString> {
        return Failure{u"Journal locked."_qs};
    });
    // The copy from the beginning is still good, because none of the attempts before wrote the
    // reminder and its revision still matches.
    QVERIFY(!waitForTask(screen.model.saveEdit(target, false)));
    QCOMPARE(screen.reminderNamed(u"Task"_qs)->title(), u"Renamed"_qs);
    QCOMPARE(screen.toasts.size(), 1);
    QVERIFY(screen.toasts.first().startsWith(u"The change was saved in your reminders"_qs));
    // The reminder did change, so its notifications are brought up to date although the answer is
    // false.
    QCOMPARE(screen.notificationCalls, (QStringList{u"permission"_qs, u"refresh"_qs}));
}

void EditSavingTest::newEvents()
{
    CalendarScreen screen;
    // No calendar is chosen, so the save has to find one that takes the event.
    EditTarget timed;
    timed.title = u"Kickoff"_qs;
    timed.start = local(2025, 3, 7, 10);
    timed.end = local(2025, 3, 7, 11);
    timed.location = u"Room 2"_qs;
    // Text that is no usable address must not stop the event from being created; the address is
    // left empty instead.
    timed.url = u"not a url with spaces"_qs;
    timed.notes = u"Bring slides"_qs;
    // The marker is added to the notes after an empty line. An event with such a line counts as a
    // booked meeting later on, and lossyEditsAreRefused() shows that it can no longer be edited
    // here.
    timed.slotMarker = u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs;
    timed.availability = Availability::Free;
    timed.travelMinutes = 15;
    QVERIFY(waitForTask(screen.model.createEvent(timed)));
    // Without an alert there is nothing to schedule: neither the permission nor a refresh is asked
    // for.
    QVERIFY(screen.notificationCalls.isEmpty());

    const QList<EventPtr> created = screen.eventsOn(local(2025, 3, 7));
    QCOMPARE(created.size(), 1);
    const EventPtr event = created.first();
    QCOMPARE(event->timeZone(), u"Europe/Berlin"_qs);
    QCOMPARE(event->location(), std::optional(u"Room 2"_qs));
    QVERIFY(event->url().isEmpty());
    QCOMPARE(event->notes(), std::optional(u"Bring slides\n\nslot-id:6F9619FF-8B86-D011-B42D-00C04FC964FF"_qs));
    QCOMPARE(event->availability(), Availability::Free);
    // The identifier exists only once the event is saved, so the travel time can be stored under
    // it only after that.
    QCOMPARE(screen.travelTimes.minutes(event->externalIdentifier()), std::optional<qint64>(15));
    QVERIFY(screen.diagnostics.ran().contains(u"feature calendar/create_item/success"_qs));

    // All-day events float; a daily repeat and an alert, which asks for permission.
    EditTarget allDay;
    allDay.title = u"Offsite"_qs;
    allDay.isAllDay = true;
    allDay.start = local(2025, 3, 10);
    // The end is excluded: each occurrence lasts one day, which is why the 11th holds one event
    // and not the tail of the day before as well.
    allDay.end = local(2025, 3, 11);
    allDay.recurrence = RecurrenceFreq::Daily;
    // The repeat ends on the 12th, so the 13th must be empty.
    allDay.recurrenceEnd = local(2025, 3, 12);
    allDay.alertMinutes = 60;
    QVERIFY(waitForTask(screen.model.createEvent(allDay)));
    // Exactly one pair of calls, both from this save, since the first event caused none.
    QCOMPARE(screen.notificationCalls, (QStringList{u"permission"_qs, u"refresh"_qs}));
    const QList<EventPtr> offsite = screen.eventsOn(local(2025, 3, 11));
    QCOMPARE(offsite.size(), 1);
    QVERIFY(offsite.first()->isAllDay());
    QVERIFY(offsite.first()->timeZone().isEmpty());
    QCOMPARE(offsite.first()->alarms().size(), 1);
    QVERIFY(screen.eventsOn(local(2025, 3, 13)).isEmpty());
    QVERIFY(screen.toasts.isEmpty());
}

void EditSavingTest::newEventsWhereNoCalendarTakesThem()
{
    CalendarScreen screen;
    EditTarget target;
    target.title = u"Kickoff"_qs;
    target.start = local(2025, 3, 7, 10);
    target.end = local(2025, 3, 7, 11);
    // A calendar that was chosen but cannot be found is refused with the message for a read-only
    // one. The event must not slip into another calendar without the user knowing.
    target.calendarID = u"gone"_qs;
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    QVERIFY(!waitForTask(screen.model.createEvent(target)));
    QCOMPARE(screen.toasts, QStringList{u"Couldn't save the change: The selected calendar is no longer writable."_qs});
    QCOMPARE(ticks.count(), 0);

    // With no calendar chosen the store looks for one itself. Now the error comes from the store,
    // so the text is built from its own description.
    target.calendarID.reset();
    screen.tree.setReadOnly(screen.tree.calendar());
    screen.storeGateway.store().refreshSources();
    QVERIFY(!waitForTask(screen.model.createEvent(target)));
    QCOMPARE(screen.toasts.size(), 2);
    QCOMPARE(screen.toasts.last(),
             u"Couldn't save the change: "_qs + (StoreError{StoreError::Code::CalendarReadOnly, {}, {}}).description());
    // The spy has counted since before the first attempt: the missing calendar caused no reload,
    // the store's error one.
    QCOMPARE(ticks.count(), 1);
    QVERIFY(screen.eventsOn(local(2025, 3, 7)).isEmpty());
}

TALVOR_TEST_MAIN(EditSavingTest)
#include "tst_editsaving.moc"
