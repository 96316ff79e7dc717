/*
 * Exercises bringing deleted events and reminders back from the copies the Undo journal keeps of
 * them. Each test builds its own OperationsFixture, puts items into calendar files, deletes them
 * through the fixture so that a copy lands in the journal, then restores with restoreLast or
 * restoreCopy. The outcome is read from several places that must agree: the item store, the
 * toasts, the journal's copies, its in-progress locks and its recreation receipts. A copy with its
 * stored item text comes back under its old UID; one without it is rebuilt from fields under a new
 * UID, and travel minutes, schedules and links must then move along. The later tests break a
 * restore at a chosen step, through a refused calendar, failing writes or an interruption, and
 * check that no copy is lost and no item is created twice.
 */
#include "tests/app/operations/OperationsFixture.h"
#include "tests/support/TestMain.h"

#include "store/gateway/DomainError.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QDir>
#include <QFile>

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Tests compare whole toast strings, so this wording and its typographic quotes must match the
// program's text exactly. The title replaces %1.
QString lockedText(const QString &title)
{
    return u"Restoring “%1” may have completed before an interruption. Check your calendar and reminders: is it "
           u"back?"_s.arg(title);
}
// Expected by refusedCopies for each row whose copy must not be restored.
const QString olderCopyText = u"This Undo copy was created by an older Talvor version and may not contain every "
                              u"field. Automatic restore was blocked to avoid creating an incomplete item."_s;

// The shared one-hour slot, 09:00 to 10:00 in Berlin. The deletions and lookups that use it pass
// no date window, whereas the weekly-series tests name the day they mean.
const Date start = berlin(2025, 3, 5, 9);
const Date end = berlin(2025, 3, 5, 10);

// What another program writes and this one does not model.
const QString foreignEventLines = u"CATEGORIES:WORK\nCLASS:PRIVATE\nSTATUS:TENTATIVE\nPRIORITY:3\n"
                                  u"ATTACH;FMTTYPE=application/pdf:https://example.com/agenda.pdf\nCOLOR:teal\n"
                                  u"X-OTHER-FLAG:1\n"_s;
// PRIORITY is absent here because the reminder test puts that line itself and checks it through
// the model.
const QString foreignTaskLines = u"RELATED-TO;RELTYPE=PARENT:Plan trip\nPERCENT-COMPLETE:40\nCATEGORIES:HOME\n"
                                 u"X-OTHER-FLAG:1\n"_s;

// Returns the lines that occur nowhere in the file, so an empty list means that nothing was lost.
// The search is for plain substrings: order and position are not checked, and a line that the
// writer folded would count as missing.
QStringList missingLines(const QByteArray &file, const QString &lines)
{
    QStringList missing;
    for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts)) {
        if (!file.contains(line.toUtf8()))
            missing.append(line);
    }
    return missing;
}

// Every item file of the calendar, one after the other.
QByteArray itemFiles(const OperationsFixture &f, const StoreCalendar &calendar)
{
    // A file that cannot be opened adds nothing, so its content shows up as missing lines in the
    // caller's check instead of as an error here.
    QByteArray all;
    const QDir folder(f.tree.folderOf(calendar));
    for (const QString &name : folder.entryList({u"*.ics"_s}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// The copy as older versions kept it, without the item's stored text.
DeletedItem withoutText(DeletedItem copy)
{
    // The parameter is a value, so the caller's copy keeps its text. Clearing it is what sends a
    // restore down the path that rebuilds the item from fields and gives it a new UID.
    copy.itemText.reset();
    return copy;
}

} // namespace

// Lets RestoreStep be a column type for QTest::addColumn and QFETCH. The macro has to stand at
// global scope, outside any namespace, and before the first use of the type in a test table.
Q_DECLARE_METATYPE(talvor::RestoreStep)

class DeletedItemRestoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The copy still holds the item's text here, so the restore can return lines the program does
    // not model as well as the fields it does. The next test takes the same event through the path
    // without text.
    void anEventComesBackWholeIntoItsCalendar()
    {
        OperationsFixture f;
        const StoreCalendar work = f.tree.addCalendar(u"Work"_s);
        f.putEvent(u"Dentist"_s, start, end,
                   u"LOCATION:Main street 1\nURL:https://example.com/visit\nDESCRIPTION:Bring the card\n"
                   u"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"_s +
                       foreignEventLines,
                   work);
        const EventPtr event = f.eventTitled(u"Dentist"_s);
        // Travel minutes are stored under the event's external identifier, not written into the
        // event's own lines, so they need a check of their own after the restore.
        QVERIFY(f.travelTimes.setMinutes(20, event->externalIdentifier()));
        // The key is taken while the event still exists, to be compared with the key of the
        // restored one.
        const QString key = EventLinkIdentity::of(*event)->encoded();
        QVERIFY(f.deleteEvent(f.shown(event)));

        QVERIFY(f.restoreLast());

        QCOMPARE(f.takeToasts(), QStringList());
        const EventPtr back = f.eventTitled(u"Dentist"_s);
        QVERIFY(back);
        // The same item: its UID and identity, so peers and links see no change.
        QCOMPARE(back->externalIdentifier(), u"Dentist"_s);
        QCOMPARE(EventLinkIdentity::of(*back)->encoded(), key);
        QCOMPARE(back->calendar()->identifier, work.identifier);
        QCOMPARE(back->startDate(), start);
        QCOMPARE(back->endDate(), end);
        QCOMPARE(back->timeZone(), u"Europe/Berlin"_s);
        QCOMPARE(back->location(), u"Main street 1"_s);
        QCOMPARE(back->url(), u"https://example.com/visit"_s);
        QCOMPARE(back->notes(), u"Bring the card"_s);
        QCOMPARE(back->alarms().size(), 1);
        const QByteArray written = itemFiles(f, work);
        // On failure the whole file content is printed, which shows what was written in place of
        // the missing line.
        QVERIFY2(missingLines(written, foreignEventLines).isEmpty(), written.constData());
        QCOMPARE(f.travelTimes.minutes(back->externalIdentifier()), 20);
        QVERIFY(f.journal->items().isEmpty());
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
        // A receipt records a change from an old identifier to a new one. Nothing changed identity
        // here, so none may appear.
        QVERIFY(f.journal->recreationReceipts().isEmpty());
        // The counter runs from the fixture's creation, so deletion and restore together may
        // account for one request and no more.
        QCOMPARE(f.syncRequests, 1);
    }

    // The modelled fields survive as in the test above, but the item is a new one to the store.
    // The receipt has to tie the old identity to the new, and the travel minutes must be found
    // under the new UID.
    void aCopyWithoutItsTextComesBackFromItsFields()
    {
        OperationsFixture f;
        const StoreCalendar work = f.tree.addCalendar(u"Work"_s);
        f.putEvent(u"Dentist"_s, start, end,
                   u"LOCATION:Main street 1\nURL:https://example.com/visit\nDESCRIPTION:Bring the card\n"
                   u"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"_s,
                   work);
        const EventPtr event = f.eventTitled(u"Dentist"_s);
        QVERIFY(f.travelTimes.setMinutes(20, event->externalIdentifier()));
        // Needed later for the receipt's old key, and it has to be read before the deletion.
        const QString oldKey = EventLinkIdentity::of(*event)->encoded();
        QVERIFY(f.deleteEvent(f.shown(event)));

        QVERIFY(f.restoreCopy(withoutText(f.journal->items().last())));

        QCOMPARE(f.takeToasts(), QStringList());
        const EventPtr back = f.eventTitled(u"Dentist"_s);
        QVERIFY(back);
        QCOMPARE(back->calendar()->identifier, work.identifier);
        QCOMPARE(back->startDate(), start);
        QCOMPARE(back->endDate(), end);
        QCOMPARE(back->timeZone(), u"Europe/Berlin"_s);
        QCOMPARE(back->location(), u"Main street 1"_s);
        QCOMPARE(back->url(), u"https://example.com/visit"_s);
        QCOMPARE(back->notes(), u"Bring the card"_s);
        QCOMPARE(back->alarms().size(), 1);
        // The title doubles as the UID for items the fixture puts, so a different identifier
        // proves that the event was created anew.
        QVERIFY(back->externalIdentifier() != u"Dentist"_s);
        QCOMPARE(f.travelTimes.minutes(back->externalIdentifier()), 20);
        QVERIFY(f.journal->items().isEmpty());
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
        QCOMPARE(f.journal->recreationReceipts().size(), 1);
        const PlanningRecreationReceipt receipt = f.journal->recreationReceipts().first();
        QCOMPARE(receipt.oldExternalID, u"Dentist"_s);
        QCOMPARE(receipt.newExternalID, back->externalIdentifier());
        QCOMPARE(receipt.calendarID, work.identifier);
        QCOMPARE(receipt.providerClass, u"local"_s);
        // The receipt carries both pairs, the external identifiers and the event link keys,
        // because links refer to events by key and not by UID.
        QCOMPARE(receipt.oldEventLinkKey, oldKey);
        QCOMPARE(receipt.newEventLinkKey, EventLinkIdentity::of(*back)->encoded());
        // The new identity asks for one rekeying run, and the restore must not ask for it twice.
        QCOMPARE(f.rekeyRuns, 1);
        QCOMPARE(f.syncRequests, 1);
    }

    void linksFollowTheRestoredItems()
    {
        OperationsFixture f;
        std::ignore = f.storeGateway.identityJournal().save({});
        f.putEvent(u"Review"_s, start, end);
        f.putReminder(u"Call Ann"_s);
        const EventPtr event = f.eventTitled(u"Review"_s);
        const QString eventKey = EventLinkIdentity::of(*event)->encoded();
        // Builds a link with a fresh identifier, so the three links below differ even where their
        // other values are alike.
        const auto link = [](LinkObjectType sourceType, QString source, LinkObjectType targetType, QString target) {
            return ObjectLink {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                               sourceType,
                               source,
                               targetType,
                               target,
                               Date(0),
                               {}};
        };
        // One link starts at the event, by its link key, and one at the reminder, by its UID. The
        // third joins a project to a list and touches neither item, so it must come through the
        // rekeying unchanged.
        QVERIFY(waitForTask(f.links.add(link(LinkObjectType::Event, eventKey, LinkObjectType::Note, u"note-1"_s))));
        QVERIFY(
            waitForTask(f.links.add(link(LinkObjectType::Reminder, u"Call Ann"_s, LinkObjectType::Contact, u"c-1"_s))));
        QVERIFY(
            waitForTask(f.links.add(link(LinkObjectType::Project, u"p-1"_s, LinkObjectType::ReminderList, u"l-1"_s))));
        QVERIFY(f.deleteEvent(f.shown(event)));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));

        // Copies of older versions come back under new identifiers; the links follow them.
        const QList<DeletedItem> copies = f.journal->items();
        // The list was taken before the first restore, since a completed restore removes its copy
        // from the journal and would shift the indexes. Copies stand in order of deletion: 0 is
        // the event, 1 the reminder. They are restored newest first.
        QVERIFY(f.restoreCopy(withoutText(copies.at(1))));
        QVERIFY(f.restoreCopy(withoutText(copies.at(0))));

        const QString newEventKey = EventLinkIdentity::of(*f.eventTitled(u"Review"_s))->encoded();
        const QString newReminderID = f.reminderTitled(u"Call Ann"_s)->externalIdentifier();
        // Guards the checks below: with an unchanged key, the same lookup would have to give both
        // one link and none.
        QVERIFY(newEventKey != eventKey);
        QCOMPARE(f.links.outgoingLinks(LinkObjectType::Event, newEventKey).size(), 1);
        QCOMPARE(f.links.outgoingLinks(LinkObjectType::Reminder, newReminderID).size(), 1);
        // Links must have been moved, not duplicated, so the old identifiers have to come up
        // empty.
        QVERIFY(f.links.outgoingLinks(LinkObjectType::Event, eventKey).isEmpty());
        QVERIFY(f.links.outgoingLinks(LinkObjectType::Reminder, u"Call Ann"_s).isEmpty());
        QCOMPARE(f.links.reminderListID(u"p-1"_s), u"l-1"_s);
    }

    // Deleting one occurrence leaves the series in place, so the restore cannot simply put the
    // series' file back. It creates a separate event at the occurrence's time instead.
    void anOccurrenceComesBackAsASingleEvent()
    {
        OperationsFixture f;
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        // The window from 10 to 11 March picks the one occurrence of that day, since every
        // occurrence shares the title.
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11)))));

        QVERIFY(f.restoreLast());

        QCOMPARE(f.takeToasts(), QStringList());
        const EventPtr back = f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11));
        QVERIFY(back);
        // Without this check, an occurrence that had returned to the series would pass as well,
        // because title and times are the same.
        QVERIFY(!back->hasRecurrenceRules());
        QCOMPARE(back->startDate(), berlin(2025, 3, 10, 10));
        QCOMPARE(back->endDate(), berlin(2025, 3, 10, 11));
        QCOMPARE(back->calendar()->identifier, f.eventCalendar().identifier);
        // The series itself is as it was without the occurrence.
        QCOMPARE(f.eventsTitled(u"Weekly planning"_s, berlin(2025, 3, 17), berlin(2025, 3, 18)).size(), 1);
    }

    // A restore must look for the item first. If it is already there, the copy is used up without
    // creating anything, for a single event as well as for an occurrence of a series.
    void anItemBackInTheStoreOnlyCompletesTheCopy()
    {
        OperationsFixture f;
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        f.putEvent(u"Review"_s, start, end);
        // Read before the deletion, so that the same bytes, and with them the same UID, can be put
        // back below.
        const QByteArray single = f.tree.read(f.eventCalendar(), u"Review.ics"_s);
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11)))));
        // Both come back by other means: the file again, and the series without its exception.
        f.tree.put(f.eventCalendar(), u"Review.ics"_s, single);
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        f.freshen();

        // Both copies are fetched up front because completing the first removes it from the
        // journal, after which index 1 would no longer exist.
        const QList<DeletedItem> copies = f.journal->items();
        QVERIFY(f.restoreCopy(copies.at(0)));
        QVERIFY(f.restoreCopy(copies.at(1)));

        QCOMPARE(f.takeToasts(), QStringList());
        // A count of 2 would mean that the restore had created a second item beside the one
        // already back.
        QCOMPARE(f.eventsTitled(u"Review"_s).size(), 1);
        QCOMPARE(f.eventsTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11)).size(), 1);
        QVERIFY(f.journal->items().isEmpty());
        QVERIFY(f.journal->recreationReceipts().isEmpty());
    }

    // Covers two kinds of schedule: one with a planned start, and one that has a duration but no
    // place on the calendar. Both must return as they were.
    void aReminderComesBackWithItsSchedule()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9),
                      u"PRIORITY:1\nDESCRIPTION:About the trip\n"_s + foreignTaskLines);
        QVERIFY(f.schedules.setSchedule(u"Call Ann"_s, berlin(2025, 3, 3, 9), 1800, true));
        f.putReminder(u"Sized"_s);
        QVERIFY(f.schedules.setDuration(u"Sized"_s, 900));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Sized"_s)));

        // restoreLast takes the newest copy, so “Sized” comes back first. Its copy then leaves the
        // journal, and the second call reaches “Call Ann”.
        QVERIFY(f.restoreLast());
        QVERIFY(f.restoreLast());

        QCOMPARE(f.takeToasts(), QStringList());
        const ReminderPtr placed = f.reminderTitled(u"Call Ann"_s);
        QVERIFY(placed);
        QCOMPARE(placed->calendar()->identifier, f.reminderList().identifier);
        QCOMPARE(placed->priority(), 1);
        QCOMPARE(placed->notes(), u"About the trip"_s);
        QCOMPARE(placed->dueDateComponents()->date(), berlin(2025, 3, 3, 9));
        const auto schedule = f.schedules.schedule(placed->externalIdentifier());
        QVERIFY(schedule);
        QCOMPARE(schedule->plannedStart(), berlin(2025, 3, 3, 9));
        QCOMPARE(schedule->duration(), 1800.0);
        QVERIFY(schedule->isOnCalendar());
        const auto sized = f.schedules.schedule(f.reminderTitled(u"Sized"_s)->externalIdentifier());
        QVERIFY(sized);
        QCOMPARE(sized->duration(), 900.0);
        // A restore that put every scheduled reminder on the calendar would go wrong here: this
        // one had its duration set and nothing else.
        QVERIFY(!sized->isOnCalendar());
        // Both under their own UIDs, with what the program does not model.
        QCOMPARE(placed->externalIdentifier(), u"Call Ann"_s);
        QCOMPARE(f.reminderTitled(u"Sized"_s)->externalIdentifier(), u"Sized"_s);
        QCOMPARE(missingLines(itemFiles(f, f.reminderList()), foreignTaskLines), QStringList());
        QVERIFY(f.journal->recreationReceipts().isEmpty());
    }

    // The reminder's counterpart to the event rebuilt from its fields: new UID, schedule moved
    // along, receipt left behind.
    void aReminderCopyWithoutItsTextLeavesAReceipt()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9), u"PRIORITY:1\n"_s);
        QVERIFY(f.schedules.setSchedule(u"Call Ann"_s, berlin(2025, 3, 3, 9), 1800, true));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));

        QVERIFY(f.restoreCopy(withoutText(f.journal->items().last())));

        const ReminderPtr placed = f.reminderTitled(u"Call Ann"_s);
        QVERIFY(placed);
        QVERIFY(placed->externalIdentifier() != u"Call Ann"_s);
        QCOMPARE(placed->priority(), 1);
        QVERIFY(f.schedules.schedule(placed->externalIdentifier()));
        QCOMPARE(f.journal->recreationReceipts().size(), 1);
        // The link key belongs to events. Reminders are linked by their external identifier, so
        // the receipt leaves the key unset instead of empty.
        QCOMPARE(f.journal->recreationReceipts().first().newEventLinkKey, std::nullopt);
    }

    void aGoneOrReadOnlyCalendarRefusesAndReleasesTheLock_data()
    {
        QTest::addColumn<bool>("removeCalendar");
        QTest::newRow("removed") << true;
        QTest::newRow("read-only") << false;
    }

    // Both cases must fail before anything is created, keep the copy and release its lock, so that
    // the same copy can be tried again later.
    void aGoneOrReadOnlyCalendarRefusesAndReleasesTheLock()
    {
        QFETCH(bool, removeCalendar);
        OperationsFixture f;
        const StoreCalendar work = f.tree.addCalendar(u"Work"_s);
        f.putEvent(u"Review"_s, start, end, {}, work);
        // The deletion has to come first: the copy must exist before its calendar is removed or
        // made read-only.
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
        if (removeCalendar)
            QVERIFY(f.tree.store().removeCalendar(work));
        else
            f.tree.setReadOnly(work);
        f.freshen();

        QVERIFY(!f.restoreLast());

        // The message for a removed calendar names its identifier, while the read-only case passes
        // on the store's own error description.
        const QString reason = removeCalendar
            ? u"The original calendar “%1” is no longer available. Restore into a different account was blocked."_s.arg(
                  work.identifier)
            : StoreError {StoreError::Code::CalendarReadOnly, {}, {}}.description();
        QCOMPARE(f.takeToasts(), QStringList {u"Couldn't restore “Review”: %1"_s.arg(reason)});
        QVERIFY(f.eventsTitled(u"Review"_s).isEmpty());
        QCOMPARE(f.journal->items().size(), 1);
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
    }

    // A floating time has no zone of its own. The restore must keep that absence and not pin the
    // event to the zone it happened to be read in.
    void aFloatingEventComesBackFloating()
    {
        OperationsFixture f;
        // DTSTART has neither a trailing Z nor a TZID, which is what makes the time floating in
        // iCalendar.
        f.tree.put(f.eventCalendar(), u"float.ics"_s,
                   GatewayFixture::calendarFile({u"BEGIN:VEVENT\nUID:float\nDTSTAMP:20250301T120000Z\n"
                                                 u"DTSTART:20250305T090000\nDTEND:20250305T100000\nSUMMARY:Floating\n"
                                                 u"END:VEVENT"_s}));
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Floating"_s))));
        // The copy records the missing zone as an unset value, which the restore has to turn back
        // into an event without a zone.
        QCOMPARE(f.journal->items().first().timeZoneIdentifier, std::nullopt);

        QVERIFY(f.restoreLast());

        const EventPtr back = f.eventTitled(u"Floating"_s);
        QCOMPARE(back->timeZone(), QString());
        // The floating 09:00 equals the Berlin 09:00 of start because the fixture reads floating
        // times in that zone.
        QCOMPARE(back->startDate(), start);
    }

    // The event is already saved when its travel minutes fail, so the restore has to delete it
    // again. Otherwise a retry from the kept copy would add a second one.
    void aFailureAfterTheSaveRemovesTheItemAgain()
    {
        OperationsFixture f;
        f.putEvent(u"Dentist"_s, start, end);
        const EventPtr event = f.eventTitled(u"Dentist"_s);
        QVERIFY(f.travelTimes.setMinutes(20, event->externalIdentifier()));
        QVERIFY(f.deleteEvent(f.shown(event)));
        // The travel minutes can no longer be written.
        QVERIFY(QFile::remove(f.folder + u"/defaults.json"_s));
        // A directory now stands where the file was, so opening that path for writing fails
        // whatever the file permissions are.
        QVERIFY(QDir().mkpath(f.folder + u"/defaults.json"_s));

        // A copy of an older version: the event comes back under a new UID, whose minutes fail.
        QVERIFY(!f.restoreCopy(withoutText(f.journal->items().first())));

        QCOMPARE(f.takeToasts(),
                 QStringList {u"Couldn't restore “Dentist”: %1"_s.arg(
                     DomainError {u"RestoreTravelMetadata"_s, 1}.description())});
        QVERIFY(f.eventsTitled(u"Dentist"_s).isEmpty());
        QCOMPARE(f.journal->items().size(), 1);
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
    }

    // The table also holds accepted copies, marked by the last column, to pin both sides of each
    // limit. Version 2 may lack its fields, while version 3 may not. An end equal to the start
    // passes, and an end 60 seconds earlier does not.
    void refusedCopies_data()
    {
        QTest::addColumn<std::optional<qint64>>("version");
        QTest::addColumn<bool>("withFields");
        QTest::addColumn<int>("endOffset");
        QTest::addColumn<bool>("restored");
        QTest::newRow("version 2 without fields") << std::optional<qint64>(2) << false << 3600 << true;
        QTest::newRow("version 3 without fields") << std::optional<qint64>(3) << false << 3600 << false;
        QTest::newRow("no version") << std::optional<qint64>() << true << 3600 << false;
        QTest::newRow("version 4 of a single event") << std::optional<qint64>(4) << true << 3600 << false;
        QTest::newRow("end equal to start") << std::optional<qint64>(3) << true << 0 << true;
        QTest::newRow("end before start") << std::optional<qint64>(3) << true << -60 << false;
    }

    void refusedCopies()
    {
        QFETCH(std::optional<qint64>, version);
        QFETCH(bool, withFields);
        QFETCH(int, endOffset);
        QFETCH(bool, restored);
        OperationsFixture f;
        // Built by hand instead of by a deletion, which allows combinations of version, fields and
        // times that the fixture's delete would not produce. No item text is set, so the fields
        // and the version decide.
        DeletedItem copy;
        copy.id = QUuid::createUuid();
        copy.deletedAt = f.tree.clock().now();
        copy.snapshotVersion = version;
        copy.kind = DeletedItem::Kind::Event;
        copy.title = u"Old copy"_s;
        copy.calendarID = f.eventCalendar().identifier;
        copy.originalExternalID = u"old-copy"_s;
        copy.start = start;
        // With start at 09:00, 3600 gives 10:00, 0 gives 09:00 again and -60 gives 08:59.
        copy.end = start.addingSeconds(endOffset);
        // An empty set of fields is enough: what counts is whether the copy has one at all.
        if (withFields)
            copy.restorableFields = RestorableFields();
        // Recorded first so that the journal's count can show the result: 0 after a restore, 1
        // after a refusal.
        QVERIFY(f.journal->record(copy));

        QCOMPARE(f.restoreCopy(copy), restored);

        QCOMPARE(f.takeToasts(), restored ? QStringList() : QStringList {olderCopyText});
        QCOMPARE(f.eventsTitled(u"Old copy"_s).size(), restored ? 1 : 0);
        QCOMPARE(f.journal->items().size(), restored ? 0 : 1);
    }

    // Before creating anything, a restore looks for the item in the store. When that search is
    // ambiguous or cannot be made, it has to stop, since going on could create a duplicate.
    void findingTheItemAgainCanFail()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s);
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        const QByteArray twice = GatewayFixture::calendarFile(
            {u"BEGIN:VTODO\nUID:Call Ann\nDTSTAMP:20250301T120000Z\nSUMMARY:Call Ann\nEND:VTODO"_s});
        // The same UID in two files of one list gives the lookup two matches, and it must not
        // choose between them.
        f.tree.put(f.reminderList(), u"one.ics"_s, twice);
        f.tree.put(f.reminderList(), u"two.ics"_s, twice);
        f.freshen();
        QVERIFY(!f.restoreLast());
        QCOMPARE(f.takeToasts(), QStringList {u"Multiple matches were found. Check recovery in your reminders app."_s});
        QCOMPARE(f.journal->items().size(), 1);

        // Two events of the copy's calendar with its identifier.
        f.putEvent(u"Review"_s, start, end);
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
        const DeletedItem eventCopy = f.journal->items().last();
        f.putEvent(u"Review"_s, start, end);
        // The event was put again as Review.ics, and this second file repeats its bytes, so the
        // calendar holds the UID twice.
        f.tree.put(f.eventCalendar(), u"again.ics"_s, f.tree.read(f.eventCalendar(), u"Review.ics"_s));
        f.freshen();
        QVERIFY(!f.restoreCopy(eventCopy));
        QCOMPARE(f.takeToasts(), QStringList {u"Multiple matches were found. Check recovery in your calendar app."_s});
        // The reminder's copy from the first half is still there beside the event's, as neither
        // restore was completed.
        QCOMPARE(f.journal->items().size(), 2);

        f.tree.grant(AuthorizationStatus::Denied);
        f.storeGateway.refreshAccess();
        // The first copy is the reminder's, hence a message about reminders. Without access, an
        // empty search result must not be taken to mean that the item is gone.
        QVERIFY(!f.restoreCopy(f.journal->items().first()));
        QCOMPARE(f.takeToasts(),
                 QStringList {u"The reminders couldn't be read, so nothing was restored. Check Talvor's access to "
                              u"your reminders and try again."_s});
        QCOMPARE(f.journal->items().size(), 2);
        // Checked once at the end, this covers the three refusals above: a lock left by any of
        // them would still be listed.
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
    }

    void aRestoreThatCannotBeRecordedIsRolledBack_data()
    {
        QTest::addColumn<bool>("endRestoreFails");
        QTest::addColumn<QString>("toast");
        QTest::newRow("lock released") << false
                                       << u"Restore was rolled back because the Undo journal couldn't be saved. The "
                                          u"copy put back in your calendars or reminders was deleted; retry after "
                                          u"repairing storage."_s;
        QTest::newRow("lock kept") << true
                                   << u"The copy put back in your calendars or reminders was deleted, but the safety "
                                      u"lock couldn't be cleared. Check local storage."_s;
    }

    // The item is back in the store, but the journal cannot note it. Leaving both would let the
    // copy be restored a second time, so the created item is deleted again and the toast tells
    // whether the lock could be released too.
    void aRestoreThatCannotBeRecordedIsRolledBack()
    {
        QFETCH(bool, endRestoreFails);
        QFETCH(QString, toast);
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9));
        QVERIFY(f.schedules.setSchedule(u"Call Ann"_s, berlin(2025, 3, 3, 9), 1800, true));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        // The journal's writes fail from the completion on: once, or also when the lock is released.
        f.onStep = [&f, endRestoreFails](RestoreStep step) {
            if (step == RestoreStep::Locked) {
                f.journalWriteFailures = 1;
                f.journalWritesFail = endRestoreFails;
            }
        };

        QVERIFY(!f.restoreLast());

        QCOMPARE(f.takeToasts(), QStringList {toast});
        QVERIFY(f.remindersTitled(u"Call Ann"_s).isEmpty());
        // Only the deleted reminder's own row is left.
        QCOMPARE(f.schedules.syncRecords().value().size(), 1);
        QCOMPARE(f.journal->items().size(), 1);
        // A lock that could not be cleared stays listed and keeps the copy held, which is the
        // state the second toast reports.
        QCOMPARE(f.journal->restoreInProgressIDs().isEmpty(), !endRestoreFails);
    }

    void anInterruptedRestoreNeitherLosesTheCopyNorCreatesTwice_data()
    {
        QTest::addColumn<RestoreStep>("step");
        QTest::newRow("after the lock") << RestoreStep::Locked;
        QTest::newRow("after the creation") << RestoreStep::Created;
        QTest::newRow("after the completion") << RestoreStep::Completed;
    }

    // Stops a restore after each of its recorded steps and then starts the program anew. Whatever
    // the step, the reminder must exist exactly once in the end, with no copy and no lock left
    // over.
    void anInterruptedRestoreNeitherLosesTheCopyNorCreatesTwice()
    {
        QFETCH(RestoreStep, step);
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9));
        QVERIFY(f.schedules.setSchedule(u"Call Ann"_s, berlin(2025, 3, 3, 9), 1800, true));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        const DeletedItem copy = f.journal->items().first();
        // At the lock nothing has been written to the store yet. After the creation or the
        // completion, the reminder is there and the next start must leave it alone.
        const int createdBefore = step == RestoreStep::Locked ? 0 : 1;

        // Makes the restore end after this step, as if the program had been cut off there. It is
        // cleared before the next start, so that the recovery itself can run through.
        f.stopAfter = step;
        QVERIFY(!f.restoreLast());
        f.stopAfter = std::nullopt;
        // The next start finishes or undoes the restore: no copy stays held.
        f.start();
        QCOMPARE(f.remindersTitled(u"Call Ann"_s).size(), createdBefore);
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
        QCOMPARE(f.takeToasts(), QStringList());

        if (step == RestoreStep::Locked) {
            // Not created: the copy is free again, and Ctrl+Z brings the item back.
            QCOMPARE(f.journal->items(), QList<DeletedItem> {copy});
            QVERIFY(f.restoreLast());
        } else {
            // Back under its own UID: the copy is completed.
            QVERIFY(f.journal->items().isEmpty());
            // The journal is empty by now, so there is nothing left to restore and the call
            // reports false.
            QVERIFY(!f.restoreLast());
        }
        QCOMPARE(f.remindersTitled(u"Call Ann"_s).size(), 1);
        QVERIFY(f.journal->items().isEmpty());
        QCOMPARE(f.schedules.syncRecords().value().size(), 1);
    }

    void aHeldCopyHidesNoOlderOneAndIsSettledFromItsToast_data()
    {
        QTest::addColumn<bool>("itCameBack");
        QTest::newRow("it came back") << true;
        QTest::newRow("try again") << false;
    }

    // A copy whose restore was interrupted may or may not have produced an item. It must not block
    // older copies, and the user's answer in the toast decides what becomes of it.
    void aHeldCopyHidesNoOlderOneAndIsSettledFromItsToast()
    {
        QFETCH(bool, itCameBack);
        OperationsFixture f;
        f.putEvent(u"Review"_s, start, end);
        f.putReminder(u"Call Ann"_s);
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        // The newest copy is one of an older version, re-created under a new UID: a start
        // cannot tell whether its interrupted restore created it.
        QList<DeletedItem> copies = f.journal->items();
        copies.last() = withoutText(copies.last());
        // The altered list is written back to the journal, because restoreLast reads its copy from
        // there and not from this variable.
        QVERIFY(f.journal->persist(copies, {}, true, std::nullopt));
        // The restore of the newest copy was interrupted after its lock.
        f.stopAfter = RestoreStep::Locked;
        QVERIFY(!f.restoreLast());
        f.stopAfter = std::nullopt;
        f.start();
        f.takeToasts();

        // Ctrl+Z goes to the older copy, which nothing holds.
        QVERIFY(f.restoreLast());
        QVERIFY(f.eventTitled(u"Review"_s));
        QCOMPARE(f.takeToasts(), QStringList());

        // Then the held one comes up with its two answers.
        QVERIFY(!f.restoreLast());
        QCOMPARE(f.takeToasts(), QStringList {lockedText(u"Call Ann"_s)});
        // Read before the answer is given, since the restore started by it may raise the counter
        // at any time afterwards.
        const int passesAsked = f.syncRequests;
        // Action 0 says that the item is back, action 1 asks for another try.
        f.toastCenter.trigger(itCameBack ? 0 : 1);
        if (itCameBack) {
            QCOMPARE(f.takeToasts(), QStringList {u"The copy was marked as already restored."_s});
            // The answer is taken at its word: the copy is dropped without creating the reminder,
            // even though none exists here.
            QVERIFY(f.remindersTitled(u"Call Ann"_s).isEmpty());
        } else {
            // The restore runs on its own; it has ended when it asks for a planning pass.
            QTRY_COMPARE(f.syncRequests, passesAsked + 1);
            QCOMPARE(f.remindersTitled(u"Call Ann"_s).size(), 1);
        }
        QVERIFY(f.journal->items().isEmpty());
        QVERIFY(f.journal->restoreInProgressIDs().isEmpty());
    }

    // If the lock cannot be written, nothing may be created, because an interruption would then
    // leave no trace of the attempt.
    void aLockedCopyWithoutAJournalCannotBeBegun()
    {
        OperationsFixture f;
        f.putEvent(u"Review"_s, start, end);
        QVERIFY(f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
        f.journalWritesFail = true;
        QVERIFY(!f.restoreLast());
        QCOMPARE(f.takeToasts(),
                 QStringList {u"Couldn't persist the restore safety state. The action was cancelled."_s});
        // Marking a copy as restored needs a journal write as well, so it reports its own failure
        // while writes are still blocked.
        f.restore->toggleRestoredMark(f.journal->items().first(), true);
        QCOMPARE(f.takeToasts(), QStringList {u"Couldn't update the Undo journal."_s});
        QVERIFY(f.eventsTitled(u"Review"_s).isEmpty());
        // A new fixture has an empty journal, and a restore with nothing to take returns false.
        QVERIFY(!OperationsFixture().restoreLast());
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output has to be included here, after the
// class, for its slots to be found and linked.
TALVOR_TEST_MAIN(DeletedItemRestoreTest)
#include "tst_deleteditemrestore.moc"
