/*
 * Runs the event editor session against a fresh calendar tree and checks what saving, overwriting,
 * reloading, deleting and returning a reminder do to the editor, the conflict state and the stored
 * files. A typical test stores an item, takes an editor copy of it, lets another program rewrite
 * or remove the file, and then sends the copy through the session. The copy has to be taken before
 * that outside change, because a copy taken later would match the file and cause no conflict.
 * Requests are coroutines that waitForTask() runs to their end. The fixture's hooks record what
 * they were asked and return a preset answer, so a deletion they accept leaves the file in the
 * tree.
 */
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Conflict = CalendarViewModel::EditorConflict;

// Compared word for word with the toast in deletions(), which works because init() sets the
// language to English.
const QString changedElsewhere = u"This item changed or was deleted in another app. Talvor didn't overwrite the newer "
                                 u"version. Close the editor, reopen the item, and apply your changes again."_qs;

// The dentist's appointment as another program rewrites it: another title and a property of
// its own.
QByteArray theirVersion()
{
    // The extra property goes in on a line of its own in front of the title. The editor has no
    // field for it, so finding it after an overwrite shows that the newer file was edited and not
    // replaced by the old copy.
    return GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist, bring the X-ray"_qs)
        .replace("SUMMARY:", "X-THEIRS:kept\r\nSUMMARY:");
}

// Applies one field group of the inspector to a copy.
void edit(const QString &group, EditTarget &target)
{
    // The names have to match the rows of overwriteKeepsEveryFieldGroup_data(), since an unknown
    // name leaves the copy as it was. Each branch touches one group, so a group lost in the
    // overwrite fails under its own row.
    if (group == u"title and times") {
        target.title = u"Dentist (Dr. Roth)"_qs;
        target.start = local(2025, 3, 5, 11);
        target.end = local(2025, 3, 5, 12, 30);
    } else if (group == u"notes") {
        target.notes = u"Bring the insurance card"_qs;
    } else if (group == u"location") {
        target.location = u"Praxis Roth"_qs;
    } else if (group == u"url") {
        target.url = u"https://example.org/booking"_qs;
    } else if (group == u"alert") {
        target.alertMinutes = 30;
    } else if (group == u"travel") {
        target.travelMinutes = 45;
    } else if (group == u"availability") {
        target.availability = Availability::Free;
    } else if (group == u"repeat") {
        target.recurrence = EditTarget::RecurrenceFreq::Weekly;
        target.recurrenceEnd = local(2025, 6, 5, 23, 59, 59);
    } else if (group == u"all-day") {
        // The times move to midnight together with the switch, so the appointment's clock times do
        // not remain in the copy.
        target.isAllDay = true;
        target.start = local(2025, 3, 5);
        target.end = local(2025, 3, 6);
    }
}

} // namespace

// Lets the outcome travel through the test table as a column type. The macro belongs outside any
// namespace and before the first use of the type in a table.
Q_DECLARE_METATYPE(talvor::InviteOutcome)

class EventEditorSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a language set earlier
    // does not carry over.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void overwriteKeepsEveryFieldGroup_data();
    void overwriteKeepsEveryFieldGroup();
    void aConflictBelongsToItsCopy();
    void loadNewerVersionRebuildsTheCopy();
    void recreateWithMine();
    void aRepeatingReminderIsNotRecreated();
    void saves();
    void aMeetingWithGuestsIsSentFirst_data();
    void aMeetingWithGuestsIsSentFirst();
    void aSecondRequestWhileOneRunsIsIgnored();
    void deletions();
    void returnToList();
};

// The second column lists text that the file must contain after the overwrite. The values are
// those set by edit(): 11:00 local time becomes 110000 with the Berlin zone, and 30 minutes become
// -PT30M.
void EventEditorSessionTest::overwriteKeepsEveryFieldGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("title and times") << u"title and times"_qs
                                     << QStringList {u"SUMMARY:Dentist (Dr. Roth)"_qs,
                                                     u"DTSTART;TZID=Europe/Berlin:20250305T110000"_qs,
                                                     u"DTEND;TZID=Europe/Berlin:20250305T123000"_qs};
    QTest::newRow("notes") << u"notes"_qs << QStringList {u"DESCRIPTION:Bring the insurance card"_qs};
    QTest::newRow("location") << u"location"_qs << QStringList {u"LOCATION:Praxis Roth"_qs};
    QTest::newRow("url") << u"url"_qs << QStringList {u"https://example.org/booking"_qs};
    QTest::newRow("alert") << u"alert"_qs << QStringList {u"TRIGGER:-PT30M"_qs};
    // No line is expected in the file: the travel time is kept in a store of its own, which the
    // test asks separately.
    QTest::newRow("travel") << u"travel"_qs << QStringList {};
    QTest::newRow("availability") << u"availability"_qs << QStringList {u"TRANSP:TRANSPARENT"_qs};
    // The text stops after UNTIL=, so the row proves that an end is written but not which one.
    QTest::newRow("repeat") << u"repeat"_qs << QStringList {u"RRULE:FREQ=WEEKLY;UNTIL="_qs};
    QTest::newRow("all-day") << u"all-day"_qs << QStringList {u"DTSTART;VALUE=DATE:20250305"_qs};
}

void EventEditorSessionTest::overwriteKeepsEveryFieldGroup()
{
    QFETCH(QString, group);
    QFETCH(QStringList, lines);

    EditorFixture fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget edited = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    edit(group, edited);
    // From here on the open copy is older than the file.
    fx.rewriteBehind(u"dentist.ics"_qs, theirVersion());

    // The save finds their version: nothing is written, the editor keeps the whole edit.
    waitForTask(fx.session.saveEventEditor(edited));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));
    QVERIFY(fx.session.eventEditor());
    // The same id means that the editor still holds this very copy and not one rebuilt from the
    // file.
    QCOMPARE(fx.session.eventEditor()->id, edited.id);
    QVERIFY(fx.screen.eventFile(u"dentist"_qs).contains("SUMMARY:Dentist, bring the X-ray"));

    // The same edit that was just refused is now written over their version, and success closes
    // the editor.
    waitForTask(fx.session.keepEventEditorChanges());
    QVERIFY(!fx.session.eventEditor());
    QCOMPARE(fx.session.conflict(), std::nullopt);
    // Session and model each report a conflict, and both have to be cleared, or the next item
    // would start with an old one.
    QCOMPARE(fx.screen.model.editorConflict(), std::nullopt);
    QVERIFY(!fx.session.eventEditorSaving());
    const QByteArray file = fx.screen.eventFile(u"dentist"_qs);
    for (const QString &line : lines)
        QVERIFY2(file.contains(line.toUtf8()), qPrintable(line + u"\n"_qs + QString::fromUtf8(file)));
    QVERIFY(file.contains("X-THEIRS:kept"));
    if (group == u"travel")
        QCOMPARE(fx.screen.travelTimes.minutes(u"dentist"_qs), std::optional<qint64>(45));
    // Two requests were made, the save that ended in a conflict and the overwrite, and the count
    // covers both.
    QCOMPARE(fx.syncs, 2);
}

void EventEditorSessionTest::aConflictBelongsToItsCopy()
{
    EditorFixture fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    fx.screen.tree.put(fx.screen.tree.calendar(), u"gym.ics"_qs, GatewayFixture::singleEvent(u"gym"_qs, u"Gym"_qs));
    EditTarget dentist = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    dentist.title = u"Mine"_qs;
    fx.rewriteBehind(u"dentist.ics"_qs, theirVersion());
    waitForTask(fx.session.saveEventEditor(dentist));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));

    // A change of the same copy keeps its conflict.
    QSignalSpy conflicts(&fx.session, &EventEditorSession::conflictChanged);
    // The id is unchanged, so for the session this is further typing in the same copy.
    dentist.notes = u"more"_qs;
    fx.session.setEventEditor(dentist);
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));
    QCOMPARE(conflicts.count(), 0);

    // Another item opens: the conflict does not follow, and "keep mine" cannot skip the
    // revision check of that item.
    const EditTarget gym = fx.open(u"Gym"_qs, local(2025, 3, 5));
    QCOMPARE(fx.session.conflict(), std::nullopt);
    QCOMPARE(fx.screen.model.editorConflict(), std::nullopt);
    // The number of signals while switching is left open; at least one is needed for a view to
    // drop the conflict.
    QVERIFY(conflicts.count() >= 1);
    fx.rewriteBehind(u"gym.ics"_qs, GatewayFixture::singleEvent(u"gym"_qs, u"Gym at 8"_qs));
    // Read after the outside rewrite, so equal bytes further down prove that the next call wrote
    // nothing.
    const QByteArray theirs = fx.screen.eventFile(u"gym"_qs);
    // There is no conflict to answer at this point. The request must not act as an overwrite,
    // although the gym copy is in fact out of date.
    waitForTask(fx.session.keepEventEditorChanges());
    QCOMPARE(fx.screen.eventFile(u"gym"_qs), theirs);
    QCOMPARE(fx.session.eventEditor()->id, gym.id);

    // A conflict of its own, then the editor closes: gone as well.
    waitForTask(fx.session.saveEventEditor(gym));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));
    fx.session.setEventEditor(std::nullopt);
    QCOMPARE(fx.screen.model.editorConflict(), std::nullopt);
}

void EventEditorSessionTest::loadNewerVersionRebuildsTheCopy()
{
    EditorFixture fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget edited = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    edited.notes = u"my notes"_qs;
    fx.rewriteBehind(u"dentist.ics"_qs, theirVersion());
    waitForTask(fx.session.saveEventEditor(edited));

    QSignalSpy changes(&fx.session, &EventEditorSession::eventEditorChanged);
    fx.session.reloadEventEditor();
    // Exactly one signal: the old copy is swapped for the new one in a single step, without
    // closing the editor in between.
    QCOMPARE(changes.count(), 1);
    QVERIFY(fx.session.eventEditor());
    // The event is the same but the copy is new. Conflicts are tied to the id of the copy, so the
    // old one does not apply to it.
    QVERIFY(fx.session.eventEditor()->id != edited.id);
    QCOMPARE(fx.session.eventEditor()->title, u"Dentist, bring the X-ray"_qs);
    // The rebuilt copy comes from the file alone; the notes typed before are dropped.
    QCOMPARE(fx.session.eventEditor()->notes, QString());
    QCOMPARE(fx.session.conflict(), std::nullopt);

    // The newer copy saves with its own revision.
    EditTarget newer = *fx.session.eventEditor();
    newer.notes = u"again"_qs;
    waitForTask(fx.session.saveEventEditor(newer));
    QVERIFY(!fx.session.eventEditor());
    QVERIFY(fx.screen.eventFile(u"dentist"_qs).contains("DESCRIPTION:again"));

    // Loading the newer version of an item another program deleted closes the editor.
    EditTarget gone = fx.open(u"Dentist, bring the X-ray"_qs, local(2025, 3, 5));
    fx.screen.tree.remove(fx.screen.tree.calendar(), u"dentist.ics"_qs);
    waitForTask(fx.session.saveEventEditor(gone));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Deleted));
    // With the file gone there is nothing to rebuild a copy from, so the editor closes and the
    // conflict goes with it.
    fx.session.reloadEventEditor();
    QVERIFY(!fx.session.eventEditor());
    QCOMPARE(fx.screen.model.editorConflict(), std::nullopt);
}

void EventEditorSessionTest::recreateWithMine()
{
    EditorFixture fx;
    // An event deleted by another program comes back from the copy.
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget event = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    // Place and alert exist nowhere but in this copy, so finding them on the new event later shows
    // where it was built from.
    event.location = u"Praxis Roth"_qs;
    event.alertMinutes = 15;
    fx.screen.tree.remove(fx.screen.tree.calendar(), u"dentist.ics"_qs);
    waitForTask(fx.session.saveEventEditor(event));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Deleted));
    QVERIFY(fx.session.canRecreate());
    waitForTask(fx.session.keepEventEditorChanges());
    QVERIFY(!fx.session.eventEditor());
    const std::optional<PlannedItem> recreated = fx.screen.eventItem(u"Dentist"_qs, local(2025, 3, 5));
    QVERIFY(recreated);
    QCOMPARE(recreated->asEvent()->event->location(), std::optional(u"Praxis Roth"_qs));
    QCOMPARE(recreated->asEvent()->event->alarms().size(), 1);

    // A placed reminder keeps its alert, its due date as stored (floating) and its place.
    fx.screen.putReminder(u"Errand"_qs, local(2025, 3, 5, 9), std::nullopt, false,
                          u"BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Errand\nTRIGGER:-PT15M\nEND:VALARM\n"_qs);
    // The fixture's open() looks up events by title, so a reminder is copied and handed to the
    // session by hand.
    EditTarget errand = fx.copyOf(*fx.screen.reminderItem(u"Errand"_qs));
    fx.session.setEventEditor(errand);
    // The session still holds the old title; the save works with the copy it is given.
    errand.title = u"Errand in town"_qs;
    fx.screen.tree.remove(fx.screen.tree.calendar(EntityType::Reminder), u"Errand.ics"_qs);
    waitForTask(fx.session.saveEventEditor(errand));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Deleted));
    // Its place could not be kept while the schedule store takes no writes: nothing is created.
    fx.screen.setScheduleMode(PersistenceStoreStatus::Mode::Loading);
    waitForTask(fx.session.keepEventEditorChanges());
    // The failed attempt keeps the editor and the conflict, which is what makes the second attempt
    // below possible.
    QVERIFY(fx.session.eventEditor());
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Deleted));
    fx.screen.storeGateway.store().reset();
    QVERIFY(waitForTask(fx.screen.storeGateway.allReminders()).isEmpty());
    fx.screen.setScheduleMode(PersistenceStoreStatus::Mode::Primary);
    // The same request as before, with nothing prepared again; just the schedule store has changed
    // its mode.
    waitForTask(fx.session.keepEventEditorChanges());
    QVERIFY(!fx.session.eventEditor());
    fx.screen.storeGateway.store().reset();
    ReminderPtr mine;
    for (const ReminderPtr &reminder : waitForTask(fx.screen.storeGateway.allReminders())) {
        if (reminder->title() == u"Errand in town")
            mine = reminder;
    }
    QVERIFY(mine);
    // Compared as date components and not as a moment in time, so a zone added to the floating due
    // date would show up.
    QCOMPARE(mine->dueDateComponents(), errand.dueComponents);
    QCOMPARE(mine->alarms().size(), 1);
    // Fifteen minutes before the due time, in seconds: -15 * 60 = -900.
    QCOMPARE(mine->alarms().first().relativeOffset, -900.0);
    // The place on the calendar is not part of the reminder itself. It is looked up in the
    // schedule store under the identifier of the newly created reminder.
    const auto schedule = fx.screen.schedules.schedule(mine->externalIdentifier());
    QVERIFY(schedule);
    QVERIFY(schedule->isOnCalendar());
}

// The counterpart to recreateWithMine(): the reminder is deleted in the same way, but its repeat
// rule makes canRecreate() false. The request to keep the changes then creates nothing and leaves
// the editor open, so the text in it is not lost.
void EventEditorSessionTest::aRepeatingReminderIsNotRecreated()
{
    EditorFixture fx;
    fx.screen.putReminder(u"Water plants"_qs, local(2025, 3, 5, 9), std::nullopt, false, u"RRULE:FREQ=DAILY\n"_qs);
    const EditTarget plants = fx.copyOf(*fx.screen.reminderItem(u"Water plants"_qs));
    fx.session.setEventEditor(plants);
    fx.screen.tree.remove(fx.screen.tree.calendar(EntityType::Reminder), u"Water plants.ics"_qs);
    // The copy was not edited at all, and the save still notices that the item is gone.
    waitForTask(fx.session.saveEventEditor(plants));
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Deleted));
    QVERIFY(!fx.session.canRecreate());
    waitForTask(fx.session.keepEventEditorChanges());
    QVERIFY(fx.session.eventEditor());
    fx.screen.storeGateway.store().reset();
    QVERIFY(waitForTask(fx.screen.storeGateway.allReminders()).isEmpty());
}

void EventEditorSessionTest::saves()
{
    EditorFixture fx;
    // A default EditTarget stands for an event that is not stored yet, so there is no earlier
    // revision to compare with.
    EditTarget fresh;
    fresh.title = u"Lunch with Ana"_qs;
    fresh.start = local(2025, 3, 6, 12);
    fresh.end = local(2025, 3, 6, 13);
    fx.session.setEventEditor(fresh);
    waitForTask(fx.session.saveEventEditor(fresh));
    QVERIFY(!fx.session.eventEditor());
    QVERIFY(fx.screen.eventItem(u"Lunch with Ana"_qs, local(2025, 3, 6)));
    QCOMPARE(fx.rekeys, 1);
    QCOMPARE(fx.syncs, 1);
    QVERIFY(fx.toasts.isEmpty());

    // A refused save leaves the editor open with the edit.
    fx.screen.putEvent(u"Review"_qs, local(2025, 3, 5, 14), local(2025, 3, 5, 15), std::nullopt,
                       u"ATTENDEE:mailto:ana@example.org\n"_qs);
    EditTarget review = fx.open(u"Review"_qs, local(2025, 3, 5));
    review.title = u"Review (moved)"_qs;
    waitForTask(fx.session.saveEventEditor(review));
    QCOMPARE(fx.session.eventEditor()->title, u"Review (moved)"_qs);
    // A refusal is not a conflict: nobody else changed the file, so there is no newer version to
    // load or overwrite.
    QCOMPARE(fx.session.conflict(), std::nullopt);
    QVERIFY(!fx.session.eventEditorSaving());

    // Without an invitation account a save that is refused keeps no outcome to show.
    review.invitees.append({u"ben@example.org"_qs, EditTarget::Invitee::Status::Pending});
    review.sendInvitations = true;
    // The hook is asked first and answers that an account is needed, so the session falls back to
    // its own save. That save is refused like the one before, and the outcome is dropped: one
    // recorded call, but nothing to show.
    waitForTask(fx.session.saveEventEditor(review));
    QCOMPARE(fx.invited.size(), 1);
    QVERIFY(fx.session.eventEditor());
    QVERIFY(!fx.session.inviteOutcome());
}

// Each row gives the hook's answer, whether the editor closes, and whether the event ends up in
// the local tree. In the "sent" row the editor closes without a local event, because the hook
// merely answers and the session leaves the writing to the send. The three unclear or failed
// results keep the editor open.
void EventEditorSessionTest::aMeetingWithGuestsIsSentFirst_data()
{
    QTest::addColumn<InviteOutcome>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("savedHere");
    QTest::newRow("sent") << InviteOutcome::sent(1, u"CalDAV"_qs) << true << false;
    QTest::newRow("failed") << InviteOutcome::failed(u"No exact CalDAV calendar"_qs) << false << false;
    QTest::newRow("uncertain") << InviteOutcome::uncertain(u"Not confirmed"_qs) << false << false;
    QTest::newRow("partly sent") << InviteOutcome::partialSuccess(u"Sent, not kept"_qs) << false << false;
    QTest::newRow("no account") << InviteOutcome::needsAccount() << true << true;
}

// The send decides the save: only without an account does the editor write the event itself,
// and every result stays for the view to show.
void EventEditorSessionTest::aMeetingWithGuestsIsSentFirst()
{
    QFETCH(InviteOutcome, answer);
    QFETCH(bool, closes);
    QFETCH(bool, savedHere);
    EditorFixture fx;
    fx.inviteAnswer = answer;
    QSignalSpy outcomes(&fx.session, &EventEditorSession::inviteOutcomeChanged);
    EditTarget meeting;
    meeting.title = u"Kick-off"_qs;
    meeting.start = local(2025, 3, 7, 10);
    meeting.end = local(2025, 3, 7, 11);
    meeting.invitees = {{u"ana@example.org"_qs, EditTarget::Invitee::Status::Pending}};
    meeting.sendInvitations = true;
    fx.session.setEventEditor(meeting);
    waitForTask(fx.session.saveEventEditor(meeting));

    // One call for one save, whatever the answer was.
    QCOMPARE(fx.invited, QStringList {u"Kick-off"_qs});
    QCOMPARE(bool(fx.session.eventEditor()), !closes);
    QCOMPARE(bool(fx.screen.eventItem(u"Kick-off"_qs, local(2025, 3, 7))), savedHere);
    QCOMPARE(outcomes.count(), 1);
    QCOMPARE(fx.session.inviteOutcome()->identity(), answer.identity());
    QVERIFY(fx.toasts.isEmpty());
    // Rekeying and syncing happen once in all five rows, also when the send failed or its result
    // is unknown.
    QCOMPARE(fx.rekeys, 1);
    QCOMPARE(fx.syncs, 1);
    QVERIFY(!fx.session.eventEditorSaving());

    // Without guests, or with sending switched off, nothing is sent.
    meeting.sendInvitations = false;
    meeting.title = u"Kick-off, no invitations"_qs;
    // The guest is still on the list, so the switch alone must hold the invitation back. The count
    // stays at the one from the first save.
    waitForTask(fx.session.saveEventEditor(meeting));
    QCOMPARE(fx.invited.size(), 1);
}

void EventEditorSessionTest::aSecondRequestWhileOneRunsIsIgnored()
{
    EditorFixture fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    EditTarget target = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QObject gate;
    // Makes the deletion hook wait after it has recorded the title, which keeps the first request
    // running for as long as the test needs.
    fx.deletionGate = &gate;

    QSignalSpy saving(&fx.session, &EventEditorSession::eventEditorSavingChanged);
    // A QCoro task starts at once and runs to its first real wait, so the saving flag is already
    // set when the call returns. The task is kept to be awaited at the end.
    QCoro::Task<> deleting = fx.session.deleteFromEventEditor(target);
    QVERIFY(fx.session.eventEditorSaving());
    target.title = u"Renamed"_qs;
    // Both requests return without doing anything. A second deletion that got through would wait
    // at the closed gate, and waitForTask() would not come back.
    waitForTask(fx.session.saveEventEditor(target));
    waitForTask(fx.session.deleteFromEventEditor(target));
    // One entry with the old title: neither the repeated deletion nor the new name reached the
    // hook.
    QCOMPARE(fx.deletedEvents, QStringList {u"Dentist"_qs});
    QVERIFY(fx.screen.eventFile(u"dentist"_qs).contains("SUMMARY:Dentist\r\n"));

    // A changed object name emits the signal that the hook waits for, so the first deletion goes
    // on.
    gate.setObjectName(u"go"_qs);
    waitForTask(deleting);
    QVERIFY(!fx.session.eventEditorSaving());
    QVERIFY(!fx.session.eventEditor());
    // Once to true and once back to false; the two ignored requests did not touch the flag.
    QCOMPARE(saving.count(), 2);
}

void EventEditorSessionTest::deletions()
{
    EditorFixture fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));

    // Changed behind the editor: nothing is deleted, the editor stays.
    const EditTarget stale = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    // The title is the same as before. It is the rewrite that makes the copy stale, not a
    // difference the user could see.
    fx.rewriteBehind(u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    waitForTask(fx.session.deleteFromEventEditor(stale));
    QVERIFY(fx.deletedEvents.isEmpty());
    QCOMPARE(fx.toasts, QStringList {changedElsewhere});
    QVERIFY(fx.session.eventEditor());

    // As built: the event goes through the deletion that keeps an undo copy.
    const EditTarget current = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    // The hook is reached but reports that nothing was deleted, and the editor has to stay. The
    // same copy can be used for the next attempt because the file has not changed.
    fx.deletionAnswer = false;
    waitForTask(fx.session.deleteFromEventEditor(current));
    QCOMPARE(fx.deletedEvents, QStringList {u"Dentist"_qs});
    QVERIFY(fx.session.eventEditor());
    fx.deletionAnswer = true;
    waitForTask(fx.session.deleteFromEventEditor(current));
    QVERIFY(!fx.session.eventEditor());

    // A new event deletes nothing.
    EditTarget fresh;
    fx.session.setEventEditor(fresh);
    waitForTask(fx.session.deleteFromEventEditor(fresh));
    QVERIFY(fx.session.eventEditor());
    QVERIFY(!fx.session.eventEditorSaving());
    // Still the two calls for the dentist, one declined and one accepted.
    QCOMPARE(fx.deletedEvents.size(), 2);

    // A placed reminder goes through the reminder deletion.
    fx.screen.putReminder(u"Errand"_qs, local(2025, 3, 5, 9));
    const EditTarget errand = fx.copyOf(*fx.screen.reminderItem(u"Errand"_qs));
    fx.session.setEventEditor(errand);
    waitForTask(fx.session.deleteFromEventEditor(errand));
    QCOMPARE(fx.deletedReminders, QStringList {u"Errand"_qs});
    QVERIFY(!fx.session.eventEditor());
}

// Returning a reminder to the list clears its due date and keeps the reminder. The first attempt
// runs while the schedule store is loading and must leave the date alone, so that reminder and
// schedule do not drift apart. The second one uses the same copy and succeeds.
void EventEditorSessionTest::returnToList()
{
    EditorFixture fx;
    fx.screen.putReminder(u"Errand"_qs, local(2025, 3, 5, 9));
    const EditTarget errand = fx.copyOf(*fx.screen.reminderItem(u"Errand"_qs));
    fx.session.setEventEditor(errand);
    // While the schedule store takes no writes nothing is written and the editor stays.
    fx.screen.setScheduleMode(PersistenceStoreStatus::Mode::Loading);
    waitForTask(fx.session.returnReminderToList(errand));
    QVERIFY(fx.session.eventEditor());
    QVERIFY(fx.screen.reminderNamed(u"Errand"_qs)->dueDateComponents());
    // The user is told why nothing happened, since the editor looks the same as before.
    QVERIFY(!fx.toasts.isEmpty());
    fx.screen.setScheduleMode(PersistenceStoreStatus::Mode::Primary);
    waitForTask(fx.session.returnReminderToList(errand));
    QVERIFY(!fx.session.eventEditor());
    QVERIFY(!fx.screen.reminderNamed(u"Errand"_qs)->dueDateComponents());
    // The reminder left the calendar without passing through the deletion hook.
    QVERIFY(fx.deletedReminders.isEmpty());
}

TALVOR_TEST_MAIN(EventEditorSessionTest)
#include "tst_eventeditorsession.moc"
