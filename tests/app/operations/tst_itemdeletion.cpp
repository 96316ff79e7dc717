/*
 * Checks that deleting an event or reminder either leaves a restorable copy in the journal or is
 * refused with a toast, the item staying where it was. The fixture writes items as calendar text,
 * runs the deletion, and exposes the store, the journal and the toasts to look at afterwards.
 * Hooks and flags on it play the user's answer, a change made while the question is open, and a
 * journal that cannot be written. An occurrence of a series is treated apart: it needs a
 * confirmation, and its copy outlives a failed deletion.
 */
#include "tests/app/operations/OperationsFixture.h"
#include "tests/support/TestMain.h"

#include "core/UuidText.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The messages are spelled out here and compared in full, so a change of wording in the
// application has to be repeated in these constants.
const QString eventRefusal =
    u"Deletion was cancelled because Talvor couldn't losslessly restore this event's guests, recurrence, alarm, "
    u"mapped location, travel time, or links. Delete it in your calendar app."_s;
const QString reminderRefusal =
    u"Deletion was cancelled because Talvor couldn't losslessly restore all fields, scheduling metadata, or links "
    u"for this reminder. Delete it in your reminders app."_s;
const QString seriesRefusal = u"This occurrence has links to other items. Remove the links first: restoring a "
                              u"separate copy will not rejoin the original series."_s;
const QString copyNotSaved = u"Deletion was cancelled because the Undo copy couldn't be saved"_s;
const QString eventChanged = u"The event changed. Reopen it before deleting."_s;

const Date dentistStart = berlin(2025, 3, 5, 9);
const Date dentistEnd = berlin(2025, 3, 5, 10);

// The key is passed as text because an event end can hold either an external identifier or an
// encoded link identity. Both forms are used below.
ObjectLink linkTo(const QString &eventKey)
{
    return ObjectLink {
        newUuidText(), LinkObjectType::Reminder, u"task-1"_s, LinkObjectType::Event, eventKey, Date(0), {}};
}

} // namespace

class ItemDeletionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deletingAnEventKeepsAFullCopyFirst()
    {
        OperationsFixture f;
        // The extra lines become part of the event, and the copy is checked for each of them. A
        // display alarm can be kept, unlike the sound alarm among the refusals.
        f.putEvent(u"Dentist"_s, dentistStart, dentistEnd,
                   u"LOCATION:Main street 1\nURL:https://example.com/visit\nDESCRIPTION:Bring the card\n"
                   u"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nEND:VALARM\n"_s);
        const EventPtr event = f.eventTitled(u"Dentist"_s);
        // Travel time is kept outside the event, under its external identifier. It is set before
        // the deletion so that the copy can be seen to pick it up.
        QVERIFY(f.travelTimes.setMinutes(20, event->externalIdentifier()));
        // Taken while the event still exists, to be compared with the key stored in the copy.
        const QString linkKey = EventLinkIdentity::of(*event)->encoded();

        QVERIFY(f.deleteEvent(f.shown(event)));

        QCOMPARE(f.takeToasts(), QStringList());
        QVERIFY(!f.eventTitled(u"Dentist"_s));
        QCOMPARE(f.journal->items().size(), 1);
        const DeletedItem copy = f.journal->items().first();
        QCOMPARE(copy.kind, DeletedItem::Kind::Event);
        // A plain event gets version 3, while the copy of a single occurrence further down gets
        // version 4.
        QCOMPARE(copy.snapshotVersion, 3);
        QCOMPARE(copy.calendarID, f.eventCalendar().identifier);
        QCOMPARE(copy.originalExternalID, u"Dentist"_s);
        QCOMPARE(copy.start, dentistStart);
        QCOMPARE(copy.end, dentistEnd);
        QCOMPARE(copy.timeZoneIdentifier, u"Europe/Berlin"_s);
        QCOMPARE(copy.location, u"Main street 1"_s);
        QCOMPARE(copy.url, u"https://example.com/visit"_s);
        QCOMPARE(copy.notes, u"Bring the card"_s);
        QCOMPARE(copy.travelMinutes, 20);
        QCOMPARE(copy.originalEventLinkKey, linkKey);
        // The flag is left unset for a plain event, which is not the same as false. The occurrence
        // test expects true.
        QCOMPARE(copy.restoredAsStandaloneOccurrence, std::nullopt);
        QCOMPARE(copy.restorableFields->alarms.size(), 1);
        QVERIFY(copy.isRestorable());
    }

    void eventRefusals_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("toast");
        QTest::newRow("guest") << u"ATTENDEE;CN=Ann:mailto:ann@example.com\n"_s << eventRefusal;
        QTest::newRow("organizer") << u"ORGANIZER;CN=Bob:mailto:bob@example.com\n"_s << eventRefusal;
        // The doubled backslash puts iCalendar's escaped line break into the text, so the marker
        // ends up on its own line inside the description, after a blank one.
        QTest::newRow("slot marker") << u"DESCRIPTION:Agenda\\n\\nslot-id:0E9AB1C2-1111-4222-8333-944455556666\n"_s
                                     << eventRefusal;
        // A display alarm is accepted in the test above, so it is the AUDIO action that leads to
        // the refusal.
        QTest::newRow("sound alarm") << u"BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT5M\nEND:VALARM\n"_s << eventRefusal;
        // A plain LOCATION is copied without trouble in the first test. The structured line with
        // coordinates is what cannot be restored.
        QTest::newRow("mapped location")
            << u"LOCATION:Office\nX-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-TITLE=Office:geo:52.5,13.4\n"_s
            << eventRefusal;
    }

    void eventRefusals()
    {
        QFETCH(QString, lines);
        QFETCH(QString, toast);
        OperationsFixture f;
        f.putEvent(u"Review"_s, dentistStart, dentistEnd, lines);
        const EventPtr event = f.eventTitled(u"Review"_s);

        QVERIFY(!f.deleteEvent(f.shown(event)));

        QCOMPARE(f.takeToasts(), QStringList {toast});
        // A refusal must leave both sides alone: the event is still found and no copy was written.
        QVERIFY(f.eventTitled(u"Review"_s));
        QVERIFY(f.journal->items().isEmpty());
    }

    void noDeletionWithoutUsableLinksOrJournal()
    {
        {
            OperationsFixture f;
            f.putEvent(u"Review"_s, dentistStart, dentistEnd);
            // This model is never reloaded. The copies are built around it by hand, so the reason
            // can be asked for without starting a deletion.
            LinksViewModel unloaded {std::make_unique<LinkStore>(f.folder + u"/other-links.json"_s, f.tree.clock())};
            UndoCopies copies {{f.storeGateway.store(), unloaded, f.schedules, f.travelTimes, f.tree.clock()}};
            QCOMPARE(copies.deletionCancellationReason(f.shown(f.eventTitled(u"Review"_s))), eventRefusal);
            // Marks the fixture's own links as damaged. The deletion then stops with the message
            // about link storage, not with the general refusal seen just above.
            f.links.setStorageIssue(LocalStoreIssue {u"damaged"_s, std::nullopt, true});
            QVERIFY(!f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
            QCOMPARE(f.takeToasts(),
                     QStringList {u"Deletion was cancelled because local link storage is unavailable, so Talvor can't "
                                  u"prove that Undo would be complete."_s});
        }
        // A new fixture, since the links of the one above are marked as damaged and would stop the
        // deletion before the journal matters.
        OperationsFixture f;
        f.putEvent(u"Review"_s, dentistStart, dentistEnd);
        // With no copy saved the event must not be deleted, which is why the copy has to be
        // written first.
        f.journalWritesFail = true;
        QVERIFY(!f.deleteEvent(f.shown(f.eventTitled(u"Review"_s))));
        QCOMPARE(f.takeToasts(), QStringList {copyNotSaved});
        QVERIFY(f.eventTitled(u"Review"_s));
    }

    void anEventChangedSinceShownIsNotDeleted()
    {
        OperationsFixture f;
        f.putEvent(u"Review"_s, dentistStart, dentistEnd);
        // Holds the event as it was shown. The second putEvent replaces it with one that has a
        // location, so the item no longer matches the store.
        const PlannedItem item = f.shown(f.eventTitled(u"Review"_s));
        f.putEvent(u"Review"_s, dentistStart, dentistEnd, u"LOCATION:Room 2\n"_s);

        QVERIFY(!f.deleteEvent(item));

        QCOMPARE(f.takeToasts(), QStringList {eventChanged});
        QVERIFY(f.eventTitled(u"Review"_s));
        QVERIFY(f.journal->items().isEmpty());
    }

    void anOccurrenceIsDeletedOnlyWhenTheUserConfirms()
    {
        OperationsFixture f;
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        // Looks the occurrence up again on each call, because the deletion changes the result. The
        // one-day window picks a single occurrence of the weekly series.
        const auto occurrence = [&f] {
            return f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11));
        };

        // Declining is not an error: the question was asked once, no toast appears and no copy is
        // written.
        f.confirmOccurrence = false;
        QVERIFY(!f.deleteEvent(f.shown(occurrence())));
        QCOMPARE(f.questionsAsked, 1);
        QCOMPARE(f.takeToasts(), QStringList());
        QVERIFY(occurrence());
        QVERIFY(f.journal->items().isEmpty());

        f.confirmOccurrence = true;
        QVERIFY(f.deleteEvent(f.shown(occurrence())));
        QCOMPARE(f.takeToasts(), QStringList());
        QVERIFY(!occurrence());
        // The occurrence a week later has to survive, which shows that one occurrence was deleted
        // and not the series.
        QCOMPARE(f.eventsTitled(u"Weekly planning"_s, berlin(2025, 3, 17), berlin(2025, 3, 18)).size(), 1);
        const DeletedItem copy = f.journal->items().first();
        QCOMPARE(copy.snapshotVersion, 4);
        QCOMPARE(copy.restoredAsStandaloneOccurrence, true);
        // The window searched starts at midnight, but the copy holds the occurrence's own start at
        // 10:00.
        QCOMPARE(copy.start, berlin(2025, 3, 10, 10));
        QVERIFY(copy.isRestorable());
    }

    void anOccurrenceChangedWhileAskingIsNotDeleted()
    {
        OperationsFixture f;
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        const EventPtr occurrence = f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11));
        // Runs while the question is open, after the item was handed over. The deletion therefore
        // has to compare the event again once the user has agreed.
        f.whileAsking = [&f] {
            QByteArray series = GatewayFixture::weeklySeries(u"weekly"_s);
            // The text has to match the series exactly, line ends included. Otherwise nothing is
            // replaced and the event would count as unchanged.
            series.replace("SUMMARY:Weekly planning\r\n", "SUMMARY:Weekly planning\r\nLOCATION:Room 4\r\n");
            f.tree.put(f.eventCalendar(), u"weekly.ics"_s, series);
            f.tree.clock().advance(1);
        };

        QVERIFY(!f.deleteEvent(f.shown(occurrence)));

        QCOMPARE(f.takeToasts(), QStringList {eventChanged});
        QVERIFY(f.journal->items().isEmpty());
    }

    void aLinkedOccurrenceIsNotDeleted_data()
    {
        // A link may name the occurrence in either form, and a lookup that knew just one of them
        // would delete a linked occurrence.
        QTest::addColumn<bool>("byIdentity");
        QTest::newRow("by external identifier") << false;
        QTest::newRow("by link identity") << true;
    }

    void aLinkedOccurrenceIsNotDeleted()
    {
        QFETCH(bool, byIdentity);
        OperationsFixture f;
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        const EventPtr occurrence = f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11));
        QVERIFY(waitForTask(f.links.add(
            linkTo(byIdentity ? EventLinkIdentity::of(*occurrence)->encoded() : occurrence->externalIdentifier()))));

        QVERIFY(!f.deleteEvent(f.shown(occurrence)));

        QCOMPARE(f.takeToasts(), QStringList {seriesRefusal});
        // Links are checked before the question, so the user is not asked to confirm a deletion
        // that would be refused anyway.
        QCOMPARE(f.questionsAsked, 0);
    }

    void aFailedDeletionWithdrawsTheCopyExceptForAnOccurrence()
    {
        OperationsFixture f;
        f.putEvent(u"Review"_s, dentistStart, dentistEnd);
        f.tree.put(f.eventCalendar(), u"weekly.ics"_s, GatewayFixture::weeklySeries(u"weekly"_s));
        // Both items are taken while the calendar can still be written. It turns read-only
        // afterwards.
        const PlannedItem single = f.shown(f.eventTitled(u"Review"_s));
        const PlannedItem occurrence =
            f.shown(f.eventTitled(u"Weekly planning"_s, berlin(2025, 3, 10), berlin(2025, 3, 11)));
        f.tree.setReadOnly(f.eventCalendar());
        f.freshen();

        // The event is still there after the failure, so its copy is withdrawn and the journal
        // ends up empty.
        QVERIFY(!f.deleteEvent(single));
        QCOMPARE(f.takeToasts().size(), 1);
        QVERIFY(f.journal->items().isEmpty());

        // Here the outcome counts as unconfirmed, so the copy is kept in case the occurrence is
        // gone after all.
        QVERIFY(!f.deleteEvent(occurrence));
        QCOMPARE(f.takeToasts().last(), u"Deletion could not be confirmed. The recovery copy was kept."_s);
        QCOMPARE(f.journal->items().size(), 1);
    }

    void aDeletedReminderTellsHowToUndo()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s);
        // Calls the deletion directly. The fixture's deleteReminder, used in the next test, leaves
        // no toast after a success.
        QVERIFY(waitForTask(f.deletion->deleteReminder(f.reminderTitled(u"Call Ann"_s))));
        QCOMPARE(f.takeToasts(), QStringList {u"The reminder “Call Ann” was deleted. Undo: Ctrl+Z."_s});
        // The toast reports a success with a hint, so it must not be marked as an error.
        QVERIFY(!f.toastCenter.current()->isError);
        // The copy keeps the file's text, and the restore brings back the same UID.
        QVERIFY(f.journal->items().first().itemText->contains(u"UID:Call Ann"_s));
        QVERIFY(f.restoreLast());
        QCOMPARE(f.reminderTitled(u"Call Ann"_s)->externalIdentifier(), u"Call Ann"_s);
    }

    void deletingAReminderKeepsItsScheduleInTheCopy()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9), u"PRIORITY:1\n"_s);
        // The schedule is stored under the reminder's UID, which the fixture takes from the title.
        QVERIFY(f.schedules.setSchedule(u"Call Ann"_s, berlin(2025, 3, 3, 9), 1800, true));
        // Has neither a due date nor a schedule, as a counterpart: its copy must say that there
        // was no schedule, with a duration of 0.
        f.putReminder(u"Plain"_s);

        QVERIFY(f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        QVERIFY(f.deleteReminder(f.reminderTitled(u"Plain"_s)));

        QCOMPARE(f.takeToasts(), QStringList());
        QVERIFY(!f.reminderTitled(u"Call Ann"_s));
        QCOMPARE(f.journal->items().size(), 2);
        // The journal lists copies in the order of deletion, so "Call Ann" is at 0 and "Plain" at
        // 1.
        const DeletedItem placed = f.journal->items().at(0);
        QCOMPARE(placed.kind, DeletedItem::Kind::Reminder);
        QCOMPARE(placed.snapshotVersion, 3);
        QCOMPARE(placed.calendarID, f.reminderList().identifier);
        QCOMPARE(placed.plannedStart, berlin(2025, 3, 3, 9));
        QCOMPARE(placed.duration, 1800.0);
        QVERIFY(placed.isOnCalendar);
        QCOMPARE(placed.hasScheduleMetadata, true);
        QCOMPARE(placed.due, berlin(2025, 3, 3, 9));
        QCOMPARE(placed.restorableFields->priority, 1);
        const DeletedItem plain = f.journal->items().at(1);
        QCOMPARE(plain.hasScheduleMetadata, false);
        QCOMPARE(plain.duration, 0.0);
        QVERIFY(!plain.isOnCalendar);
    }

    void aPlacedReminderIsDeletedFromTheCalendar()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9));
        QVERIFY(f.schedules.setSchedule(u"Call Ann"_s, berlin(2025, 3, 3, 9), 1800, true));
        // Fetches the reminder anew at each call, so the later call gets the changed one while
        // stale keeps the one from before.
        const auto placed = [&f] {
            return PlannedItem::reminder(f.reminderTitled(u"Call Ann"_s), berlin(2025, 3, 3, 9), 1800);
        };
        const PlannedItem stale = placed();
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9), u"DESCRIPTION:changed elsewhere\n"_s);
        f.freshen();
        // deleteEvent also takes reminders placed on the calendar, and the refusal then speaks of
        // the reminder.
        QVERIFY(!f.deleteEvent(stale));
        QCOMPARE(f.takeToasts(), QStringList {u"The reminder changed. Reopen it before deleting."_s});

        QVERIFY(f.deleteEvent(placed()));

        QCOMPARE(f.takeToasts(), QStringList());
        // The question belongs to occurrences of a series, so a placed reminder goes without one.
        QCOMPARE(f.questionsAsked, 0);
        QVERIFY(!f.reminderTitled(u"Call Ann"_s));
        QCOMPARE(f.journal->items().first().kind, DeletedItem::Kind::Reminder);
        QVERIFY(f.journal->items().first().isOnCalendar);
    }

    void reminderRefusals_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("scheduleLoading");
        QTest::addColumn<QString>("toast");
        QTest::newRow("repeating") << u"RRULE:FREQ=DAILY\n"_s << false << reminderRefusal;
        QTest::newRow("guest") << u"ATTENDEE:mailto:ann@example.com\n"_s << false << reminderRefusal;
        QTest::newRow("sound alarm") << u"BEGIN:VALARM\nACTION:AUDIO\nTRIGGER:-PT5M\nEND:VALARM\n"_s << false
                                     << reminderRefusal;
        // No extra lines here, so the state of the schedule store is the only ground for the
        // refusal. The %1 is filled in by the test.
        QTest::newRow("schedule store loading") << QString() << true
                                                << u"Deletion was cancelled because Talvor couldn't safely verify "
                                                   u"local scheduling data (%1)."_s;
    }

    void reminderRefusals()
    {
        QFETCH(QString, lines);
        QFETCH(bool, scheduleLoading);
        QFETCH(QString, toast);
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s, berlin(2025, 3, 3, 9), lines);
        if (scheduleLoading) {
            // Changes the mode in a copy of the current snapshot, which leaves the rest of the
            // status as it was.
            PersistenceStoreStatus::Snapshot snapshot = f.local.status->snapshot();
            snapshot.mode = PersistenceStoreStatus::Mode::Loading;
            f.local.status->store(snapshot);
            // Has to come after the status was stored: ensureWritable yields an error to describe
            // only once the store counts as loading.
            toast = toast.arg(f.schedules.ensureWritable().error().description());
        }

        QVERIFY(!f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));

        QCOMPARE(f.takeToasts(), QStringList {toast});
        QVERIFY(f.reminderTitled(u"Call Ann"_s));
        QVERIFY(f.journal->items().isEmpty());
    }

    void aReminderIsNotDeletedWhenItChangedOrTheStoreRefuses()
    {
        OperationsFixture f;
        f.putReminder(u"Call Ann"_s);
        // Kept across the change below, so the deletion is given an outdated reminder.
        const ReminderPtr shown = f.reminderTitled(u"Call Ann"_s);
        f.putReminder(u"Call Ann"_s, std::nullopt, u"DESCRIPTION:changed elsewhere\n"_s);
        f.freshen();
        QVERIFY(!f.deleteReminder(shown));
        QCOMPARE(f.takeToasts(), QStringList {u"The reminder changed. Reopen it before deleting."_s});

        f.tree.setReadOnly(f.reminderList());
        f.freshen();
        // The reminder is looked up again, so it passes the check for changes and the read-only
        // list is what makes the deletion fail.
        QVERIFY(!f.deleteReminder(f.reminderTitled(u"Call Ann"_s)));
        const QStringList toasts = f.takeToasts();
        QCOMPARE(toasts.size(), 1);
        // Only the start is compared, because the store's own reason follows it. The whole toast
        // is printed if the check fails.
        QVERIFY2(toasts.first().startsWith(u"Couldn't save the reminder: "_s), qPrintable(toasts.first()));
        // As with a single event, a failed deletion must not leave a copy of a reminder that still
        // exists.
        QVERIFY(f.journal->items().isEmpty());
        QVERIFY(f.reminderTitled(u"Call Ann"_s));
    }
};

TALVOR_TEST_MAIN(ItemDeletionTest)
#include "tst_itemdeletion.moc"
