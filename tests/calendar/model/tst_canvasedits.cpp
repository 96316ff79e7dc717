/*
 * Drives the calendar view model with the edits a canvas makes (moves, edge drags, drops,
 * unscheduling, deletion) and checks what ends up stored. Each test builds its own CalendarScreen,
 * puts events or reminders into it, fetches a PlannedItem, waits for the edit's task and then
 * reads the result back. Events are read from the event store; a reminder is spread over two
 * places, its due date and its row in the schedule store, so both are checked. Many tests also
 * count reload ticks, which tell an edit that reached the store from one that was dropped, and
 * read the toasts shown to the user.
 */
#include "localization/Localization.h"
#include "tests/calendar/model/CalendarScreen.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

// Compared in full, so any change to the English wording has to be repeated here.
const QString guestsRefusal = QStringLiteral(
    "A meeting with guests can't be moved or resized on the canvas. Edit it in your calendar app so guests receive "
    "a correct update.");
// The doubled backslashes put a literal \n into the file, which is how iCalendar escapes a line
// break inside a text value. Only the last \n is a real line end, and it closes the property so
// that further lines can be appended.
const QString slotMarkerLine = QStringLiteral("DESCRIPTION:Agenda\\n\\nslot-id:6F9619FF-8B86-D011-B42D-00C04FC964FF\n");

// Prints day and time in the local zone. The month is left out, so 5 March and 5 April look the
// same; the day passed to the lookup has to tell them apart.
QString editClock(Date date)
{
    return date.toDateTime().toLocalTime().toString(QStringLiteral("dd HH:mm"));
}

// "title dd HH:mm-dd HH:mm" of a stored event.
QString eventLine(const PlannedItem &item)
{
    // One arg call with three strings fills the placeholders in a single pass, so a percent sign
    // in a title is not taken for a placeholder.
    return QStringLiteral("%1 %2-%3").arg(item.title(), editClock(item.start()), editClock(item.end()));
}

QString dueOf(const ReminderPtr &reminder)
{
    // The reminder must exist, and a due date that is present must resolve to a real date, because
    // both are dereferenced without a check.
    const std::optional<DateComponents> &due = reminder->dueDateComponents();
    return due ? editClock(*due->date()) : QStringLiteral("none");
}

// "start duration on/off" of a reminder's schedule row.
QString scheduleOf(ScheduleStore &schedules, const QString &externalID)
{
    // "none" means there is no row at all. A row without a planned start prints "-" instead, as in
    // "- 0 on".
    const std::shared_ptr<ReminderSchedule> row = schedules.schedule(externalID);
    if (!row)
        return QStringLiteral("none");
    // The duration is in seconds, unlike the minutes in itemLines: 2700 here is 45 there.
    return QStringLiteral("%1 %2 %3")
        .arg(row->plannedStart() ? editClock(*row->plannedStart()) : QStringLiteral("-"))
        .arg(row->duration())
        .arg(row->isOnCalendar() ? QStringLiteral("on") : QStringLiteral("off"));
}

// One value per view model call that can change an event's time; the guest test runs through them
// all.
enum class CanvasEdit { Move, ResizeStart, ResizeEnd, ToTime, Shift, Edge };

// What stands in the way of taking a reminder off the calendar.
enum class UnscheduleObstacle { None, LoadingScheduleStore, LockedJournal, AnEvent };

} // namespace

// The macro specializes a Qt template, so it has to stand outside the unnamed namespace.
// UnscheduleObstacle needs it to travel through a QTest column.
Q_DECLARE_METATYPE(CanvasEdit)
Q_DECLARE_METATYPE(UnscheduleObstacle)

class CanvasEditsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this before every test and every data row. The language is shared state, and the
    // toasts are compared with English text.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    // QTest finds the rows by the _data suffix, so a test and its data slot must be renamed
    // together.
    void movesSnapToTheQuarterHour_data();
    void movesSnapToTheQuarterHour();
    void eventEdgesKeepTheOtherEnd();
    void aMeetingWithGuestsIsNeverChanged_data();
    void aMeetingWithGuestsIsNeverChanged();
    void aDraggedOccurrenceChangesOnlyItself();
    void allDayBars();
    void storeRefusalsAreReported();

    void reminderMovesWriteDueDateAndMetadata();
    void reminderEdges();
    void remindersNeedAStableIdentifierAndAWritableStore();
    void metadataFailureAfterTheReminderWasWritten();
    void droppedReminderShowsAtOnce();
    void droppedReminderThatIsGone();
    void unscheduleKeepsTheLength();
    void unscheduleAnswersWhetherTheReminderLeft_data();
    void unscheduleAnswersWhetherTheReminderLeft();
    void completionAndDeletion();
};

// The rows sit on both sides of the midpoint between two quarter hours. 10:07:29 is one second
// short of 10:07:30 and falls back to 10:00, while 10:07:30 itself goes up to 10:15. Likewise
// 08:52:29 stays below 08:52:30 and becomes 08:45. The end moves along, so the hour's length is
// kept.
void CanvasEditsTest::movesSnapToTheQuarterHour_data()
{
    QTest::addColumn<Date>("dropped");
    QTest::addColumn<QString>("stored");

    QTest::newRow("just below half") << local(2025, 3, 5, 10, 7, 29) << u"Dentist 05 10:00-05 11:00"_qs;
    QTest::newRow("half rounds up") << local(2025, 3, 5, 10, 7, 30) << u"Dentist 05 10:15-05 11:15"_qs;
    QTest::newRow("on the grid") << local(2025, 3, 5, 14, 45) << u"Dentist 05 14:45-05 15:45"_qs;
    QTest::newRow("to another day") << local(2025, 3, 6, 8, 52, 29) << u"Dentist 06 08:45-06 09:45"_qs;
}

void CanvasEditsTest::movesSnapToTheQuarterHour()
{
    QFETCH(Date, dropped);
    QFETCH(QString, stored);

    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"Dentist.ics"_qs, GatewayFixture::singleEvent(u"Dentist"_qs));
    const PlannedItem item = *screen.eventItem(u"Dentist"_qs, local(2025, 3, 5));
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    waitForTask(screen.model.moveItem(item, dropped));
    // The event is looked up on the day it was dropped on, so the row for 6 March also proves that
    // the day changed.
    QCOMPARE(eventLine(*screen.eventItem(u"Dentist"_qs, dropped)), stored);
    // One edit gives one reload, not one for each value written.
    QCOMPARE(ticks.count(), 1);
    QVERIFY(screen.toasts.isEmpty());
    // Another program's zone stays the event's zone.
    QVERIFY(screen.eventFile(u"Dentist"_qs).contains("DTSTART;TZID=Europe/Berlin:"));
}

void CanvasEditsTest::eventEdgesKeepTheOtherEnd()
{
    CalendarScreen screen;
    screen.putEvent(u"Review"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    // Fetches the event anew for each edit. An item kept from before would still carry the old
    // start and end, and the next resize would be worked out from those.
    const auto review = [&screen] { return *screen.eventItem(u"Review"_qs, local(2025, 3, 5)); };
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);

    // 09:05 snaps to 09:00, which is the start. That would leave no length, so the edit is dropped
    // without a write, a tick or a toast.
    waitForTask(screen.model.resizeItemEnd(review(), local(2025, 3, 5, 9, 5)));
    QCOMPARE(ticks.count(), 0);
    // 09:12 lies past 09:07:30 and snaps to 09:15, the shortest length the grid allows.
    waitForTask(screen.model.resizeItemEnd(review(), local(2025, 3, 5, 9, 12)));
    QCOMPARE(eventLine(review()), u"Review 05 09:00-05 09:15"_qs);
    // The same rule from the other side: 09:10 snaps to 09:15, now the end, so the count stays at
    // the one tick from the resize before.
    waitForTask(screen.model.resizeItemStart(review(), local(2025, 3, 5, 9, 10)));
    QCOMPARE(ticks.count(), 1);
    // 08:20 snaps back to 08:15; the end at 09:15 must not move with it.
    waitForTask(screen.model.resizeItemStart(review(), local(2025, 3, 5, 8, 20)));
    QCOMPARE(eventLine(review()), u"Review 05 08:15-05 09:15"_qs);
    QCOMPARE(ticks.count(), 2);
}

void CanvasEditsTest::aMeetingWithGuestsIsNeverChanged_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("refused");

    const QString attendee = u"ATTENDEE;PARTSTAT=ACCEPTED:mailto:ana@example.org\n"_qs;
    const QString organizer = u"ORGANIZER:mailto:boss@example.org\n"_qs;
    // The description with its marker appears in a refused row and in the allowed one. That shows
    // the attendee and organizer lines decide, not the marker.
    QTest::newRow("booked with two guests") << slotMarkerLine + attendee + u"ATTENDEE:mailto:li@example.org\n"_qs << true;
    QTest::newRow("an invitation received") << organizer + attendee << true;
    QTest::newRow("an organizer alone") << organizer << true;
    QTest::newRow("booked without guests") << slotMarkerLine << false;
}

void CanvasEditsTest::aMeetingWithGuestsIsNeverChanged()
{
    QFETCH(QString, lines);
    QFETCH(bool, refused);

    // The refusal has to hold for each way of editing, as a single unguarded call would let a drag
    // change the meeting.
    const QList<CanvasEdit> edits{CanvasEdit::Move,   CanvasEdit::ResizeStart, CanvasEdit::ResizeEnd,
                                  CanvasEdit::ToTime, CanvasEdit::Shift,       CanvasEdit::Edge};
    for (const CanvasEdit edit : edits) {
        // A fresh screen for each edit, so that an allowed change, its toasts and its ticks don't
        // carry over into the next one.
        CalendarScreen screen;
        screen.putEvent(u"Sync"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10), std::nullopt, lines);
        const QByteArray before = screen.eventFile(u"Sync"_qs);
        const PlannedItem item = *screen.eventItem(u"Sync"_qs, local(2025, 3, 5));
        QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
        switch (edit) {
        case CanvasEdit::Move:
            waitForTask(screen.model.moveItem(item, local(2025, 3, 5, 11)));
            break;
        case CanvasEdit::ResizeStart:
            waitForTask(screen.model.resizeItemStart(item, local(2025, 3, 5, 8)));
            break;
        case CanvasEdit::ResizeEnd:
            waitForTask(screen.model.resizeItemEnd(item, local(2025, 3, 5, 12)));
            break;
        // The event is timed, yet the calls meant for all-day bars are made on it too. They must
        // refuse a meeting with guests and, in the row without guests, still change the file.
        case CanvasEdit::ToTime:
            waitForTask(screen.model.moveAllDayEventToTime(item, local(2025, 3, 6, 11)));
            break;
        case CanvasEdit::Shift:
            waitForTask(screen.model.shiftAllDayEvent(item, 1));
            break;
        case CanvasEdit::Edge:
            waitForTask(screen.model.moveAllDayEvent(item, local(2025, 3, 3), std::nullopt));
            break;
        }
        if (refused) {
            // Exactly one toast, an unchanged file down to the byte, and no reload: the refusal
            // comes before anything is written.
            QCOMPARE(screen.toasts, QStringList{guestsRefusal});
            QCOMPARE(screen.eventFile(u"Sync"_qs), before);
            QCOMPARE(ticks.count(), 0);
        } else {
            QVERIFY(screen.toasts.isEmpty());
            QVERIFY(screen.eventFile(u"Sync"_qs) != before);
            QCOMPARE(ticks.count(), 1);
        }
    }
}

// Moves the 10 March occurrence of a weekly series to Tuesday and checks that the rest of the
// series keeps its times.
void CanvasEditsTest::aDraggedOccurrenceChangesOnlyItself()
{
    CalendarScreen screen;
    screen.tree.put(screen.tree.calendar(), u"weekly.ics"_qs, GatewayFixture::weeklySeries(u"weekly"_qs));
    const PlannedItem second = *screen.eventItem(u"Weekly planning"_qs, local(2025, 3, 10));
    waitForTask(screen.model.moveItem(second, local(2025, 3, 11, 15)));

    QCOMPARE(eventLine(*screen.eventItem(u"Weekly planning"_qs, local(2025, 3, 11))),
             u"Weekly planning 11 15:00-11 16:00"_qs);
    // The old place must be empty; otherwise the move would have added a copy instead of replacing
    // the occurrence.
    QVERIFY(!screen.eventItem(u"Weekly planning"_qs, local(2025, 3, 10)));
    // Berlin changes to summer time on 30 March 2025, so 31 March and 7 April also show that the
    // series keeps its wall clock time. left(3) keeps the day and the space, which turns "31
    // 00:00" into "31 10:00".
    for (const Date monday : {local(2025, 3, 3), local(2025, 3, 17), local(2025, 3, 31), local(2025, 4, 7)})
        QCOMPARE(editClock(screen.eventItem(u"Weekly planning"_qs, monday)->start()), editClock(monday).left(3) + u"10:00"_qs);
    // The occurrence moved before stays where it was.
    QCOMPARE(eventLine(*screen.eventItem(u"Weekly planning (moved)"_qs, local(2025, 3, 25))),
             u"Weekly planning (moved) 25 14:00-25 15:00"_qs);
}

void CanvasEditsTest::allDayBars()
{
    CalendarScreen screen;
    // DTEND is exclusive for all-day events: from 10 to 11 March is a bar of one day.
    screen.tree.put(screen.tree.calendar(), u"trip.ics"_qs,
                    GatewayFixture::calendarFile({u"BEGIN:VEVENT\nUID:trip\nDTSTAMP:20250301T120000Z\n"
                                                  "DTSTART;VALUE=DATE:20250310\nDTEND;VALUE=DATE:20250311\n"
                                                  "SUMMARY:Trip\nEND:VEVENT"_qs}));
    const auto trip = [&screen](Date day) { return screen.eventItem(u"Trip"_qs, day); };
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);

    // A shift of no days must not write the file or cause a reload.
    waitForTask(screen.model.shiftAllDayEvent(*trip(local(2025, 3, 10)), 0));
    QCOMPARE(ticks.count(), 0);
    waitForTask(screen.model.shiftAllDayEvent(*trip(local(2025, 3, 10)), 2));
    // The printed end is the midnight after the last day, so this bar still covers 12 March alone.
    QCOMPARE(eventLine(*trip(local(2025, 3, 12))), u"Trip 12 00:00-13 00:00"_qs);
    QVERIFY(!trip(local(2025, 3, 10)));

    // The left edge moves the first day; the right edge the last (included) day.
    waitForTask(screen.model.moveAllDayEvent(*trip(local(2025, 3, 12)), local(2025, 3, 8, 15), std::nullopt));
    // The drop was at 15:00 on the 8th, but an all-day event keeps whole days, so the hour is cut
    // off.
    QCOMPARE(eventLine(*trip(local(2025, 3, 8))), u"Trip 08 00:00-13 00:00"_qs);
    waitForTask(screen.model.moveAllDayEvent(*trip(local(2025, 3, 8)), std::nullopt, local(2025, 3, 9)));
    // The edge was dropped on the 9th as the last included day, so the stored end is one day
    // later, the 10th.
    QCOMPARE(eventLine(*trip(local(2025, 3, 8))), u"Trip 08 00:00-10 00:00"_qs);
    const int written = int(ticks.count());
    // The 7th lies before the first day, the 8th. The bar would turn inside out, so the edit is
    // ignored and the tick count stays as it was.
    waitForTask(screen.model.moveAllDayEvent(*trip(local(2025, 3, 8)), std::nullopt, local(2025, 3, 7)));
    QCOMPARE(ticks.count(), written);

    // Dropped onto the grid: a timed hour from the snapped time, in the user's zone.
    waitForTask(screen.model.moveAllDayEventToTime(*trip(local(2025, 3, 8)), local(2025, 3, 14, 15, 53)));
    const PlannedItem timed = *trip(local(2025, 3, 14));
    QVERIFY(!timed.isAllDay());
    // 15:53 is past the midpoint 15:52:30 and goes up to 16:00. The two days of the bar are given
    // up for one hour.
    QCOMPARE(eventLine(timed), u"Trip 14 16:00-14 17:00"_qs);
    QVERIFY(screen.tree.read(screen.tree.calendar(), u"trip.ics"_qs).contains("DTSTART;TZID=Europe/Berlin:20250314T160000"));
    // The same call on an event that is already timed. 15:52 is just below the midpoint and goes
    // down to 15:45.
    waitForTask(screen.model.moveAllDayEventToTime(timed, local(2025, 3, 14, 15, 52)));
    QCOMPARE(eventLine(*trip(local(2025, 3, 14))), u"Trip 14 15:45-14 16:45"_qs);
    QVERIFY(screen.toasts.isEmpty());
}

void CanvasEditsTest::storeRefusalsAreReported()
{
    CalendarScreen screen;
    const StoreCalendar shared = screen.tree.addCalendar(u"Shared"_qs);
    screen.putEvent(u"Holiday"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10), shared);
    const PlannedItem item = *screen.eventItem(u"Holiday"_qs, local(2025, 3, 5));
    // The order matters: the item is fetched while the calendar can still be written, then the
    // folder is locked and the sources are refreshed, so the edit starts normally and fails only
    // at the store.
    screen.tree.setReadOnly(shared);
    screen.storeGateway.store().refreshSources();
    const QByteArray before = screen.eventFile(u"Holiday"_qs, shared);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    // Moves the clock on, so that a reset caused by the failed edit has a different time from any
    // earlier one.
    screen.tree.clock().advance(10);
    waitForTask(screen.model.moveItem(item, local(2025, 3, 5, 11)));
    QCOMPARE(screen.toasts.size(), 1);
    // Only the beginning is compared, since the rest is the reason given by the store.
    QVERIFY(screen.toasts.first().startsWith(u"Couldn't save the change: "_qs));
    QCOMPARE(screen.storeGateway.lastReset(), screen.tree.clock().now());
    QCOMPARE(screen.eventFile(u"Holiday"_qs, shared), before);
    // Unlike the guest refusal, a failure in the store does reload, so the canvas returns to what
    // is really stored.
    QCOMPARE(ticks.count(), 1);
}

void CanvasEditsTest::reminderMovesWriteDueDateAndMetadata()
{
    CalendarScreen screen;
    screen.model.setAnchorDate(local(2025, 3, 5));
    screen.putReminder(u"Report"_qs, local(2025, 3, 5, 9));
    // The row has a length but no start and is off the calendar. The move has to fill in the start
    // and switch it on while keeping the 2700 seconds.
    QVERIFY(screen.schedules.setSchedule(u"Report"_qs, std::nullopt, 2700, false).hasValue());
    const PlannedItem item = *screen.reminderItem(u"Report"_qs);
    QCOMPARE(item.asReminder()->duration, 2700.0);

    waitForTask(screen.model.moveItem(item, local(2025, 3, 5, 14, 10)));
    QCOMPARE(dueOf(screen.reminderNamed(u"Report"_qs)), u"05 14:15"_qs);
    QCOMPARE(scheduleOf(screen.schedules, u"Report"_qs), u"05 14:15 2700 on"_qs);
    // The model's own list must agree with both stores: 14:10 snapped to 14:15, and 2700 seconds
    // shown as 45 minutes.
    QCOMPARE(itemLines(screen.model.items()), QStringList{u"Report 05 14:15 45"_qs});
    QVERIFY(screen.toasts.isEmpty());
}

void CanvasEditsTest::reminderEdges()
{
    CalendarScreen screen;
    screen.putReminder(u"Call"_qs, local(2025, 3, 5, 9));
    QVERIFY(screen.schedules.setSchedule(u"Call"_qs, std::nullopt, 0, true).hasValue());
    // A reminder of no length stands for an hour.
    const PlannedItem item = PlannedItem::reminder(screen.reminderNamed(u"Call"_qs), local(2025, 3, 5, 9), 0);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);

    // With the assumed hour the reminder ends at 10:00, so a start at 10:00 leaves no length. The
    // end at 08:45 in the next call lies before the start. Both are ignored, and the row stays as
    // it was.
    waitForTask(screen.model.resizeItemStart(item, local(2025, 3, 5, 10)));
    waitForTask(screen.model.resizeItemEnd(item, local(2025, 3, 5, 8, 45)));
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(scheduleOf(screen.schedules, u"Call"_qs), u"- 0 on"_qs);

    waitForTask(screen.model.resizeItemStart(item, local(2025, 3, 5, 9, 30)));
    QCOMPARE(dueOf(screen.reminderNamed(u"Call"_qs)), u"05 09:30"_qs);
    // The end stays at the assumed 10:00, so a start at 09:30 leaves 1800 seconds, and the row now
    // holds a real length.
    QCOMPARE(scheduleOf(screen.schedules, u"Call"_qs), u"05 09:30 1800 on"_qs);

    // The bottom edge changes the length only; the due date stays.
    const PlannedItem moved = *screen.reminderItem(u"Call"_qs);
    waitForTask(screen.model.resizeItemEnd(moved, local(2025, 3, 5, 11, 2)));
    QCOMPARE(dueOf(screen.reminderNamed(u"Call"_qs)), u"05 09:30"_qs);
    // 11:02 snaps to 11:00, and 09:30 to 11:00 is 5400 seconds.
    QCOMPARE(scheduleOf(screen.schedules, u"Call"_qs), u"05 09:30 5400 on"_qs);
    QCOMPARE(ticks.count(), 2);
}

void CanvasEditsTest::remindersNeedAStableIdentifierAndAWritableStore()
{
    const QString loading = u"Couldn't save the change: The schedule database is loading. Wait a moment and try again."_qs;
    const QString unstable = u"Couldn't save the change: The reminder has no stable identifier. Scheduling was blocked."_qs;

    CalendarScreen screen;
    const PlannedItem anonymous = reminderItem(QString(), local(2025, 3, 5, 9), 1800);
    waitForTask(screen.model.moveItem(anonymous, local(2025, 3, 5, 11)));
    waitForTask(screen.model.resizeItemStart(anonymous, local(2025, 3, 5, 9, 15)));
    waitForTask(screen.model.resizeItemEnd(anonymous, local(2025, 3, 5, 10)));
    QCOMPARE(screen.toasts, (QStringList{unstable, unstable, unstable}));
    // The refused edits must leave no schedule row behind.
    QVERIFY(screen.schedules.syncRecords()->isEmpty());

    screen.toasts.clear();
    screen.putReminder(u"Task"_qs, local(2025, 3, 5, 9));
    screen.putEvent(u"Review"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    const PlannedItem task = *screen.reminderItem(u"Task"_qs);
    // Set after the items were fetched, so that the store is unavailable only to the edit itself.
    screen.setScheduleMode(PersistenceStoreStatus::Mode::Loading);
    waitForTask(screen.model.moveItem(task, local(2025, 3, 5, 11)));
    QCOMPARE(screen.toasts, QStringList{loading});
    // The schedule store is checked before the reminder is written. Otherwise the due date would
    // move while its row could not follow.
    QCOMPARE(dueOf(screen.reminderNamed(u"Task"_qs)), u"05 09:00"_qs);
    QCOMPARE(scheduleOf(screen.schedules, u"Task"_qs), u"none"_qs);
    // Events do not depend on the schedule store.
    waitForTask(screen.model.moveItem(*screen.eventItem(u"Review"_qs, local(2025, 3, 5)), local(2025, 3, 5, 11)));
    QCOMPARE(eventLine(*screen.eventItem(u"Review"_qs, local(2025, 3, 5))), u"Review 05 11:00-05 12:00"_qs);
    // Still the one toast from the reminder; the event's move added none.
    QCOMPARE(screen.toasts.size(), 1);
}

void CanvasEditsTest::metadataFailureAfterTheReminderWasWritten()
{
    // A journal that refuses every change stands for metadata that cannot be written.
    CalendarScreen screen;
    screen.putReminder(u"Task"_qs, local(2025, 3, 5, 9));
    screen.schedules.setPlanningJournal([](const auto &, const auto &) -> Result<ScheduleStore::JournalCompletion, QString> {
        return Failure{u"Journal locked."_qs};
    });
    waitForTask(screen.model.moveItem(*screen.reminderItem(u"Task"_qs), local(2025, 3, 5, 15)));
    // The reminder is written first and its metadata second. When the second step fails, the new
    // due date is kept and not rolled back, so the toast must say that part of the change was
    // saved.
    QCOMPARE(dueOf(screen.reminderNamed(u"Task"_qs)), u"05 15:00"_qs);
    QCOMPARE(scheduleOf(screen.schedules, u"Task"_qs), u"none"_qs);
    QCOMPARE(screen.toasts.size(), 1);
    QVERIFY(screen.toasts.first().startsWith(u"The change was saved in your reminders, but Talvor couldn't save"_qs));
    QVERIFY(screen.toasts.first().contains(u"Journal locked."_qs));
}

void CanvasEditsTest::droppedReminderShowsAtOnce()
{
    CalendarScreen screen;
    screen.model.setAnchorDate(local(2025, 3, 5));
    screen.putReminder(u"Inbox"_qs, std::nullopt);
    screen.putEvent(u"Review"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    screen.reload();
    QVERIFY(screen.schedules.setSchedule(u"Inbox"_qs, std::nullopt, 1200, false).hasValue());

    QStringList seen;
    // Records the list and the highlighted ID at each change, so that the passing state before the
    // reload can be checked after the task has ended.
    connect(&screen.model, &CalendarViewModel::itemsChanged, &screen.model, [&] {
        seen.append(itemLines(screen.model.items()).join(u", "_qs) + u" | "_qs +
                    screen.model.recentlyScheduledID().value_or(QString()));
    });
    // The store is held while the reminder is shown at its new place, before any reload.
    waitForTask(screen.model.dropReminder(u"Inbox"_qs, nullptr, local(2025, 3, 5, 11, 8)));
    // The very first change already shows the reminder in place and highlighted: 11:08 snaps to
    // 11:15, and the row's 1200 seconds give 20 minutes.
    QCOMPARE(seen.first(), u"Review 05 09:00 60, Inbox 05 11:15 20 | reminder-Inbox"_qs);
    // One change for the early display and one more after it. A third would mean an extra redraw.
    QCOMPARE(seen.size(), 2);
    QCOMPARE(itemLines(screen.model.items()), (QStringList{u"Review 05 09:00 60"_qs, u"Inbox 05 11:15 20"_qs}));
    QCOMPARE(scheduleOf(screen.schedules, u"Inbox"_qs), u"05 11:15 1200 on"_qs);
    QCOMPARE(screen.model.recentlyScheduledID(), std::optional(u"reminder-Inbox"_qs));
    // The highlight wears off by itself, so the check runs the event loop until it is cleared or
    // the wait times out.
    QTRY_COMPARE(screen.model.recentlyScheduledID(), std::nullopt);
}

void CanvasEditsTest::droppedReminderThatIsGone()
{
    CalendarScreen screen;
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    // No reminder object is passed, so it has to be found by its ID. That fails here, and nothing
    // may be written or reloaded.
    waitForTask(screen.model.dropReminder(u"Gone"_qs, nullptr, local(2025, 3, 5, 11)));
    QCOMPARE(screen.toasts, QStringList{u"Couldn't save the change: Reminder not found"_qs});
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(scheduleOf(screen.schedules, u"Gone"_qs), u"none"_qs);
}

void CanvasEditsTest::unscheduleKeepsTheLength()
{
    CalendarScreen screen;
    screen.putReminder(u"Task"_qs, local(2025, 3, 5, 9));
    QVERIFY(screen.schedules.setSchedule(u"Task"_qs, local(2025, 3, 5, 9), 2700, true).hasValue());
    waitForTask(screen.model.unscheduleReminder(*screen.reminderItem(u"Task"_qs)));
    QCOMPARE(dueOf(screen.reminderNamed(u"Task"_qs)), u"none"_qs);
    // Only the due date and the switch change. The row keeps its old start and length, which is
    // what lets a later drop restore the 45 minutes.
    QCOMPARE(scheduleOf(screen.schedules, u"Task"_qs), u"05 09:00 2700 off"_qs);

    // Dropped again, it comes back with its length.
    waitForTask(screen.model.dropReminder(u"Task"_qs, screen.reminderNamed(u"Task"_qs), local(2025, 3, 6, 10)));
    QCOMPARE(scheduleOf(screen.schedules, u"Task"_qs), u"06 10:00 2700 on"_qs);
    QVERIFY(screen.toasts.isEmpty());
}

// The answer says whether the reminder left the calendar, not whether everything was saved. That
// is why refused metadata gives true together with a toast, while an event gives false and no
// message.
void CanvasEditsTest::unscheduleAnswersWhetherTheReminderLeft_data()
{
    QTest::addColumn<UnscheduleObstacle>("obstacle");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("toast");

    QTest::newRow("nothing") << UnscheduleObstacle::None << true << u"none"_qs << QString();
    QTest::newRow("schedule store loading")
        << UnscheduleObstacle::LoadingScheduleStore << false << u"05 09:00"_qs
        << u"Couldn't save the change: The schedule database is loading. Wait a moment and try again."_qs;
    // The due date was cleared: the reminder left the calendar, only its metadata stayed.
    QTest::newRow("metadata refused") << UnscheduleObstacle::LockedJournal << true << u"none"_qs
                                      << u"The change was saved in your reminders, but Talvor couldn't save"_qs;
    QTest::newRow("an event") << UnscheduleObstacle::AnEvent << false << u"05 09:00"_qs << QString();
}

void CanvasEditsTest::unscheduleAnswersWhetherTheReminderLeft()
{
    QFETCH(UnscheduleObstacle, obstacle);
    QFETCH(bool, answer);
    QFETCH(QString, due);
    QFETCH(QString, toast);

    CalendarScreen screen;
    screen.putReminder(u"Task"_qs, local(2025, 3, 5, 9));
    screen.putEvent(u"Review"_qs, local(2025, 3, 5, 9), local(2025, 3, 5, 10));
    QVERIFY(screen.schedules.setSchedule(u"Task"_qs, local(2025, 3, 5, 9), 1800, true).hasValue());
    // Fetched before the obstacle is set up, so that each row starts from the same scheduled
    // reminder.
    PlannedItem item = *screen.reminderItem(u"Task"_qs);
    if (obstacle == UnscheduleObstacle::LoadingScheduleStore)
        screen.setScheduleMode(PersistenceStoreStatus::Mode::Loading);
    if (obstacle == UnscheduleObstacle::LockedJournal)
        screen.schedules.setPlanningJournal(
            [](const auto &, const auto &) -> Result<ScheduleStore::JournalCompletion, QString> {
                return Failure {u"Journal locked."_qs};
            });
    if (obstacle == UnscheduleObstacle::AnEvent)
        item = *screen.eventItem(u"Review"_qs, local(2025, 3, 5));

    QCOMPARE(waitForTask(screen.model.unscheduleReminder(item)), answer);
    // This reads the reminder's due date in the event row as well, where it must be untouched.
    QCOMPARE(dueOf(screen.reminderNamed(u"Task"_qs)), due);
    QCOMPARE(screen.toasts.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty())
        QVERIFY2(screen.toasts.first().startsWith(toast), qPrintable(screen.toasts.first()));
}

void CanvasEditsTest::completionAndDeletion()
{
    CalendarScreen screen;
    screen.model.setAnchorDate(local(2025, 3, 5));
    screen.putReminder(u"Task"_qs, local(2025, 3, 5, 9));
    screen.putEvent(u"Review"_qs, local(2025, 3, 5, 10), local(2025, 3, 5, 11));
    screen.putEvent(u"Lunch"_qs, local(2025, 3, 5, 12), local(2025, 3, 5, 13));

    waitForTask(screen.model.toggleReminderCompleted(*screen.reminderItem(u"Task"_qs)));
    QVERIFY(screen.reminderNamed(u"Task"_qs)->isCompleted());
    // Completing a reminder does not take it off the calendar.
    QVERIFY(titlesOf(screen.model.items()).contains(u"Task"_qs));

    const PlannedItem review = *screen.eventItem(u"Review"_qs, local(2025, 3, 5));
    const PlannedItem lunch = *screen.eventItem(u"Lunch"_qs, local(2025, 3, 5));
    // The selection is on the item deleted second. Deleting another item must leave it alone, and
    // deleting the selected one must clear it, or the ID would point to nothing.
    screen.model.setSelectedID(lunch.id());
    QVERIFY(waitForTask(screen.model.deleteItem(review)));
    QCOMPARE(screen.model.selectedID(), std::optional(lunch.id()));
    QVERIFY(waitForTask(screen.model.deleteItem(lunch)));
    QCOMPARE(screen.model.selectedID(), std::nullopt);
    QVERIFY(waitForTask(screen.model.deleteItem(*screen.reminderItem(u"Task"_qs))));
    QCOMPARE(titlesOf(screen.model.items()), QStringList{});

    // A reminder is not removed while its schedule store cannot follow.
    screen.putReminder(u"Kept"_qs, local(2025, 3, 5, 9));
    // Deletion also needs the schedule store. It answers false, keeps the reminder and shows the
    // only toast of this test, so the deletions before it were silent.
    screen.setScheduleMode(PersistenceStoreStatus::Mode::Unavailable);
    QVERIFY(!waitForTask(screen.model.deleteItem(*screen.reminderItem(u"Kept"_qs))));
    QVERIFY(screen.reminderNamed(u"Kept"_qs));
    QCOMPARE(screen.toasts.size(), 1);
}

// The Q_OBJECT class is declared in this source file, so the generated moc code has to be included
// below it.
TALVOR_TEST_MAIN(CanvasEditsTest)
#include "tst_canvasedits.moc"
