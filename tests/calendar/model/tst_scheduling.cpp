/*
 * Checks how the calendar model finds free time for reminders, offers it, and writes it back. Each
 * test builds its own CalendarScreen, fixes its clock, fills it with reminders, events and
 * settings, then runs the model's asynchronous calls through waitForTask before comparing.
 * Proposing only reads; applying proposals or placing one reminder sets both the reminder's due
 * date and its row in the schedule store. The two are matched by id, and the fixtures use the
 * title as that id. Searches for working time keep to working hours, skipped days and a buffer
 * around busy spans, while carving slots out of given windows does not.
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

using Proposal = CalendarViewModel::ScheduleProposal;

// The text has a weekday, a day of the month and a time but no month or year, so an expected line
// cannot tell one month from another.
QString scheduledClock(Date date)
{
    return date.toDateTime().toLocalTime().toString(QStringLiteral("ddd dd HH:mm"));
}

// Durations are in seconds and printed in minutes, so a 45 minute reminder stored as 2700 reads
// "Write report Wed 05 10:15 45".
QStringList proposalLines(const QList<Proposal> &proposals)
{
    QStringList lines;
    for (const Proposal &proposal : proposals)
        lines.append(QStringLiteral("%1 %2 %3").arg(proposal.title, scheduledClock(proposal.start)).arg(proposal.duration / 60));
    return lines;
}

QStringList startLines(const QList<Date> &starts)
{
    QStringList lines;
    for (const Date start : starts)
        lines.append(scheduledClock(start));
    return lines;
}

// An undated reminder with a stored length of `minutes`.
void putTask(CalendarScreen &screen, const QString &title, double minutes, const std::optional<StoreCalendar> &list = {})
{
    // The reminder and its length live in two stores. The length row is keyed by the title, which
    // must therefore equal the reminder's id for the model to join them.
    screen.putReminder(title, std::nullopt, list);
    // qFatal ends the whole run. A QVERIFY here would only return from this helper, and the test
    // would carry on with a reminder that has no length.
    if (!screen.schedules.setSchedule(title, std::nullopt, minutes * 60, false))
        qFatal("cannot store a length");
}

} // namespace

// Qt Test runs each private slot as a test of its own. Nothing is kept in members, so a test sees
// only the screen it builds itself.
class SchedulingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test. The language sits in a shared object, and expected texts such as
    // "Untitled" and "Couldn't save the change: " are the English ones.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void proposesIntoTheFirstFreeTime();
    void onlyOpenUndatedRemindersWithALengthAreProposed();
    void busyTime();
    void skippedDays();
    void applyingProposals();
    void applyingWhileTheScheduleStoreIsLoading();
    void placingOneReminder();
    void firstFreeStart();
    void freeSlotsGiveOneStartPerStretch();
    void carvedSlots();
    void noWorkingDayAndNoAccess();
};

// Wednesday 5 March 2025, 10:05 in Berlin, unless a test says otherwise.

void SchedulingTest::proposesIntoTheFirstFreeTime()
{
    CalendarScreen screen;
    // At 10:05 the next start is 10:15, because starts are rounded up to a quarter of an hour.
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    putTask(screen, u"Write report"_qs, 45);
    QCOMPARE(proposalLines(waitForTask(screen.model.proposeSchedule(14))), QStringList{u"Write report Wed 05 10:15 45"_qs});
    // Nothing is written.
    QVERIFY(!screen.reminderNamed(u"Write report"_qs)->dueDateComponents());
}

void SchedulingTest::onlyOpenUndatedRemindersWithALengthAreProposed()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    const StoreCalendar hidden = screen.tree.addCalendar(u"Someday"_qs, EntityType::Reminder);
    // The list is hidden before D goes into it. D has a length and no date, so the hidden list is
    // the only thing that keeps it out.
    screen.settings.setHiddenCalendarIDs({hidden.identifier});
    putTask(screen, u"A proposed"_qs, 30);
    screen.putReminder(u"B no length"_qs, std::nullopt);
    // A stored length of zero counts the same as no length at all.
    putTask(screen, u"C zero length"_qs, 0);
    putTask(screen, u"D hidden"_qs, 30, hidden);
    putTask(screen, u"E done"_qs, 30);
    // Put a second time under the same title, now completed. The length stored by putTask stays,
    // so completion alone rules it out.
    screen.putReminder(u"E done"_qs, std::nullopt, std::nullopt, true);
    screen.putReminder(u"F dated"_qs, local(2025, 3, 20, 9));
    // F gets a length as well, which leaves its due date as the only reason to pass it over.
    QVERIFY(screen.schedules.setSchedule(u"F dated"_qs, std::nullopt, 1800, true).hasValue());
    QVERIFY(screen.schedules.setSchedule(u"G untitled"_qs, std::nullopt, 1800, false).hasValue());
    // Written by hand because this item must have no SUMMARY. Its UID has to match the key of the
    // length stored just above.
    screen.tree.put(screen.tree.calendar(EntityType::Reminder), u"G untitled.ics"_qs,
                    GatewayFixture::calendarFile({u"BEGIN:VTODO\nUID:G untitled\nDTSTAMP:20250301T120000Z\nEND:VTODO"_qs}));

    // A takes 10:15 to 10:45. With the 15 minute buffer the next start is 11:00, which goes to the
    // untitled item.
    const QList<Proposal> proposals = waitForTask(screen.model.proposeSchedule(14));
    // In the order of the candidates; an item without a title shows as untitled.
    QCOMPARE(proposalLines(proposals), (QStringList{u"A proposed Wed 05 10:15 30"_qs, u"Untitled Wed 05 11:00 30"_qs}));
    QCOMPARE(proposals.first().id, u"A proposed"_qs);
}

void SchedulingTest::busyTime()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    const StoreCalendar hidden = screen.tree.addCalendar(u"Private"_qs);
    screen.settings.setHiddenCalendarIDs({hidden.identifier});
    // A completed reminder still blocks its hour (and the buffer on both sides).
    screen.putReminder(u"Done"_qs, local(2025, 3, 5, 11), std::nullopt, true);
    // An all-day event on the very day being planned. It takes up no time, otherwise nothing could
    // be placed on the 5th.
    screen.tree.put(screen.tree.calendar(), u"holiday.ics"_qs,
                    GatewayFixture::calendarFile({u"BEGIN:VEVENT\nUID:holiday\nDTSTAMP:20250301T120000Z\n"
                                                  "DTSTART;VALUE=DATE:20250305\nDTEND;VALUE=DATE:20250306\n"
                                                  "SUMMARY:Carnival\nEND:VEVENT"_qs}));
    // Covers 10:00 to 18:00, so all three proposals below would move if events in hidden calendars
    // counted.
    screen.putEvent(u"Hidden"_qs, local(2025, 3, 5, 10), local(2025, 3, 5, 18), hidden);
    // Cancelled and transparent, yet this event still blocks its hour.
    screen.putEvent(u"Cancelled"_qs, local(2025, 3, 5, 13), local(2025, 3, 5, 14), std::nullopt,
                    u"STATUS:CANCELLED\nTRANSP:TRANSPARENT\n"_qs);
    putTask(screen, u"A"_qs, 30);
    putTask(screen, u"B"_qs, 30);
    putTask(screen, u"C"_qs, 30);

    // A fits at 10:15 to 10:45, exactly one buffer before the reminder at 11:00. That hour ends at
    // 12:00, so B starts at 12:15 and ends at 12:45, one buffer before 13:00. C follows the event
    // at 14:15.
    QCOMPARE(proposalLines(waitForTask(screen.model.proposeSchedule(14))),
             (QStringList{u"A Wed 05 10:15 30"_qs, u"B Wed 05 12:15 30"_qs, u"C Wed 05 14:15 30"_qs}));
    const QList<TimeSpan> busy = screen.model.busyIntervals(local(2025, 3, 5), local(2025, 3, 6),
                                                            waitForTask(screen.storeGateway.allReminders()));
    // The spans come without the buffer, which is added only when searching. A reminder with no
    // stored length fills one hour, and events are listed ahead of reminders, so the list is not
    // in time order.
    QCOMPARE(busy, (QList<TimeSpan>{{local(2025, 3, 5, 13), local(2025, 3, 5, 14)},
                                    {local(2025, 3, 5, 11), local(2025, 3, 5, 12)}}));
}

void SchedulingTest::skippedDays()
{
    CalendarScreen screen;
    // Saturday morning: nothing before Monday.
    screen.tree.clock().set(local(2025, 3, 1, 8));
    putTask(screen, u"Plan"_qs, 60);
    QCOMPARE(proposalLines(waitForTask(screen.model.proposeSchedule(14))), QStringList{u"Plan Mon 03 09:00 60"_qs});

    // The rules pile up from here: the 3rd becomes a custom holiday and the 4th a country holiday,
    // each pushing the same reminder one day on. It can be proposed again and again because
    // proposing never dates it.
    screen.settings.setCustomHolidays({u"2025-03-03"_qs});
    QCOMPARE(proposalLines(waitForTask(screen.model.proposeSchedule(14))), QStringList{u"Plan Tue 04 09:00 60"_qs});

    screen.holidays.put(u"DE"_qs, 2025, {u"2025-03-04"_qs});
    screen.settings.setHolidayCountryCodes({u"DE"_qs});
    QCOMPARE(proposalLines(waitForTask(screen.model.proposeSchedule(14))), QStringList{u"Plan Wed 05 09:00 60"_qs});

    // With weekends allowed, today counts again. It is 08:00 on Saturday, so the start is 09:00,
    // when the working day opens.
    screen.settings.setSkipWeekends(false);
    QCOMPARE(proposalLines(waitForTask(screen.model.proposeSchedule(14))), QStringList{u"Plan Sat 01 09:00 60"_qs});
    // Across a new year, both years' lists count.
    screen.holidays.put(u"DE"_qs, 2026, {u"2026-01-01"_qs});
    // The range begins at midday on 31 December, but skipped days are returned as local midnights.
    // Weekend skipping is still off, so only the holiday can appear.
    const std::set<Date> skipped = waitForTask(screen.model.skippedDays(local(2025, 12, 31, 12), local(2026, 1, 2)));
    QCOMPARE(skipped, (std::set<Date>{local(2026, 1, 1)}));
}

void SchedulingTest::applyingProposals()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    putTask(screen, u"A"_qs, 30);
    putTask(screen, u"B"_qs, 30);
    putTask(screen, u"C"_qs, 45);
    const QList<Proposal> proposals = waitForTask(screen.model.proposeSchedule(14));
    QCOMPARE(proposals.size(), 3);
    // B disappears after the proposals were made, so the list passed on names a reminder that is
    // gone. It must be left out quietly: a count of 2, no toast, and A and C still applied.
    screen.tree.remove(screen.tree.calendar(EntityType::Reminder), u"B.ics"_qs);
    screen.storeGateway.store().reset();

    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    QCOMPARE(waitForTask(screen.model.applyScheduleProposals(proposals)), 2);
    QVERIFY(screen.toasts.isEmpty());
    // C is 45 minutes long and A is 30, so a length mixed up between proposals would show here.
    for (const Proposal &proposal : {proposals[0], proposals[2]}) {
        QCOMPARE(screen.reminderNamed(proposal.id)->dueDateComponents()->date(), std::optional(proposal.start));
        const std::shared_ptr<ReminderSchedule> row = screen.schedules.schedule(proposal.id);
        QCOMPARE(row->plannedStart(), std::optional(proposal.start));
        QCOMPARE(row->duration(), proposal.duration);
        QVERIFY(row->isOnCalendar());
    }
    // One reload for the whole batch, not one per reminder.
    QCOMPARE(ticks.count(), 1);
    QCOMPARE(waitForTask(screen.model.applyScheduleProposals({})), 0);
}

void SchedulingTest::applyingWhileTheScheduleStoreIsLoading()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    putTask(screen, u"A"_qs, 30);
    putTask(screen, u"B"_qs, 30);
    const QList<Proposal> proposals = waitForTask(screen.model.proposeSchedule(14));
    // The proposals were made while the store was ready; only applying them meets the loading
    // state. Nothing may be half written: no due date, no reload, and one toast for the batch
    // rather than one for each reminder.
    screen.setScheduleMode(PersistenceStoreStatus::Mode::Loading);
    QSignalSpy ticks(&screen.model, &CalendarViewModel::reloadTickChanged);
    QCOMPARE(waitForTask(screen.model.applyScheduleProposals(proposals)), 0);
    QCOMPARE(screen.toasts.size(), 1);
    QVERIFY(!screen.reminderNamed(u"A"_qs)->dueDateComponents());
    QCOMPARE(ticks.count(), 0);
}

void SchedulingTest::placingOneReminder()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    screen.putReminder(u"Call"_qs, local(2025, 3, 5, 16));
    screen.putEvent(u"Standup"_qs, local(2025, 3, 5, 10), local(2025, 3, 5, 11));
    screen.putReminder(u"Done"_qs, std::nullopt, std::nullopt, true);

    // Its own old time is not busy: the first free start after the stand-up and its buffer.
    const std::optional<Date> placed = waitForTask(screen.model.autoScheduleReminders(u"Call"_qs, 14));
    QCOMPARE(placed, std::optional(local(2025, 3, 5, 11, 15)));
    QCOMPARE(screen.reminderNamed(u"Call"_qs)->dueDateComponents()->date(), placed);
    const std::shared_ptr<ReminderSchedule> row = screen.schedules.schedule(u"Call"_qs);
    QCOMPARE(row->plannedStart(), placed);
    // No length was ever stored for this reminder, so it is placed with one hour, and that hour is
    // written to its row.
    QCOMPARE(row->duration(), 3600.0);

    // A completed, an unknown and an empty id each give no start. They also raise no toast, which
    // the count of 1 further down relies on.
    QCOMPARE(waitForTask(screen.model.autoScheduleReminders(u"Done"_qs, 14)), std::nullopt);
    QCOMPARE(waitForTask(screen.model.autoScheduleReminders(u"Missing"_qs, 14)), std::nullopt);
    QCOMPARE(waitForTask(screen.model.autoScheduleReminders(QString(), 14)), std::nullopt);

    // A reminders store that refuses: the save error, and no start.
    screen.tree.setReadOnly(screen.tree.calendar(EntityType::Reminder));
    screen.storeGateway.store().refreshSources();
    QCOMPARE(waitForTask(screen.model.autoScheduleReminders(u"Call"_qs, 14)), std::nullopt);
    QCOMPARE(screen.toasts.size(), 1);
    QVERIFY(screen.toasts.first().startsWith(u"Couldn't save the change: "_qs));
}

void SchedulingTest::firstFreeStart()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    screen.putEvent(u"Standup"_qs, local(2025, 3, 5, 10), local(2025, 3, 5, 11));
    // The search is asked to begin on 1 March but never offers the past. It starts from the clock,
    // 10:05 on the 5th, and the stand-up plus buffer moves the result to 11:15.
    QCOMPARE(waitForTask(screen.model.firstFreeStart(local(2025, 3, 1), 21, 1800)), std::optional(local(2025, 3, 5, 11, 15)));
    // A free moment inside working hours is returned unchanged, so the given start itself is a
    // candidate.
    QCOMPARE(waitForTask(screen.model.firstFreeStart(local(2025, 3, 11, 14), 21, 1800)), std::optional(local(2025, 3, 11, 14)));
    QCOMPARE(waitForTask(screen.model.firstFreeStart(local(2025, 3, 11, 14), 21, 0)), std::nullopt);
    // Longer than any working day: nowhere.
    QCOMPARE(waitForTask(screen.model.firstFreeStart(local(2025, 3, 11, 14), 21, 10 * 3600)), std::nullopt);
    // The searches above must not leave a reminder with this id in the store.
    QCOMPARE(screen.reminderNamed(u"__find__"_qs), nullptr);
}

void SchedulingTest::freeSlotsGiveOneStartPerStretch()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 7));
    // Without a buffer the stretches end exactly at the events. With 15 minutes the first would
    // run only from 09:00 to 09:25, too short for the half hour expected below.
    screen.settings.setAutoScheduleBufferMinutes(0);
    screen.putEvent(u"Early"_qs, local(2025, 3, 5, 9, 40), local(2025, 3, 5, 10));
    screen.putEvent(u"Lunch"_qs, local(2025, 3, 5, 12), local(2025, 3, 5, 13));
    // Working time splits into 09:00 to 09:40, 10:00 to 12:00 and from 13:00 on. Each stretch
    // gives only its first start, even where several half hours would fit. The second argument
    // caps the number of starts, so 0 gives none.
    QCOMPARE(startLines(waitForTask(screen.model.freeSlots(local(2025, 3, 5, 6), 3, 21, 1800))),
             (QStringList{u"Wed 05 09:00"_qs, u"Wed 05 10:00"_qs, u"Wed 05 13:00"_qs}));
    // The first stretch is too short for 45 minutes; the next day follows.
    QCOMPARE(startLines(waitForTask(screen.model.freeSlots(local(2025, 3, 5, 6), 3, 21, 2700))),
             (QStringList{u"Wed 05 10:00"_qs, u"Wed 05 13:00"_qs, u"Thu 06 09:00"_qs}));
    QVERIFY(waitForTask(screen.model.freeSlots(local(2025, 3, 5, 6), 0, 21, 1800)).isEmpty());
}

void SchedulingTest::carvedSlots()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    screen.putEvent(u"Call"_qs, local(2025, 3, 6, 14, 30), local(2025, 3, 6, 15));
    // Half-hour slots run from 14:00, and the one at 14:30 is dropped for the call. No buffer
    // applies, so 14:00 and 15:00 may touch it.
    QCOMPARE(startLines(waitForTask(screen.model.carveSlots({{local(2025, 3, 6, 14), local(2025, 3, 6, 16)}}, 1800))),
             (QStringList{u"Thu 06 14:00"_qs, u"Thu 06 15:00"_qs, u"Thu 06 15:30"_qs}));
    // The start is rounded up from 14:10 to 14:15. A second hour would run from 15:15 to 16:15,
    // past the end of the window.
    QCOMPARE(startLines(waitForTask(screen.model.carveSlots({{local(2025, 3, 7, 14, 10), local(2025, 3, 7, 16)}}, 3600))),
             QStringList{u"Fri 07 14:15"_qs});
    // Windows in any order, in the past, on a weekend and outside working hours.
    const QList<TimeSpan> windows{{local(2025, 3, 8, 20), local(2025, 3, 8, 21)},
                                  {local(2025, 3, 5, 9), local(2025, 3, 5, 11)}};
    // Slots are counted from the start of the window, not from the clock: 09:00, 09:30 and 10:00
    // have passed at 10:05, which leaves 10:30. The result is sorted by time although Saturday's
    // window was given first.
    QCOMPARE(startLines(waitForTask(screen.model.carveSlots(windows, 1800))),
             (QStringList{u"Wed 05 10:30"_qs, u"Sat 08 20:00"_qs, u"Sat 08 20:30"_qs}));
    QVERIFY(waitForTask(screen.model.carveSlots({}, 1800)).isEmpty());
    QVERIFY(waitForTask(screen.model.carveSlots(windows, 0)).isEmpty());
    // A slot checked again before booking: busy only where it overlaps the call.
    QVERIFY(!waitForTask(screen.model.isBusy(local(2025, 3, 6, 14), local(2025, 3, 6, 14, 30))));
    QVERIFY(waitForTask(screen.model.isBusy(local(2025, 3, 6, 14, 15), local(2025, 3, 6, 14, 45))));
    QVERIFY(waitForTask(screen.model.isBusy(local(2025, 3, 6, 14, 40), local(2025, 3, 6, 14, 50))));
    // The end of a span is exclusive, so a slot starting just as the call ends is free.
    QVERIFY(!waitForTask(screen.model.isBusy(local(2025, 3, 6, 15), local(2025, 3, 6, 15, 30))));
}

void SchedulingTest::noWorkingDayAndNoAccess()
{
    CalendarScreen screen;
    screen.tree.clock().set(local(2025, 3, 5, 10, 5));
    putTask(screen, u"A"_qs, 30);
    screen.putEvent(u"Call"_qs, local(2025, 3, 6, 14), local(2025, 3, 6, 15));
    // The day now starts after it ends, so there are no working hours. Every search bound to them
    // finds nothing, while carving still yields 20:00 and 20:30 from its window.
    screen.settings.setWorkdayStartHour(18);
    screen.settings.setWorkdayEndHour(9);
    QVERIFY(waitForTask(screen.model.proposeSchedule(14)).isEmpty());
    QCOMPARE(waitForTask(screen.model.firstFreeStart(local(2025, 3, 5), 21, 1800)), std::nullopt);
    QVERIFY(waitForTask(screen.model.freeSlots(local(2025, 3, 5), 3, 21, 1800)).isEmpty());
    QCOMPARE(waitForTask(screen.model.autoScheduleReminders(u"A"_qs, 14)), std::nullopt);
    QCOMPARE(waitForTask(screen.model.carveSlots({{local(2025, 3, 6, 20), local(2025, 3, 6, 21)}}, 1800)).size(), 2);

    // Working hours are restored first, so that the empty results below can come only from the
    // denied access.
    screen.settings.setWorkdayStartHour(9);
    screen.settings.setWorkdayEndHour(18);
    screen.tree.grant(AuthorizationStatus::Denied);
    screen.storeGateway.refreshAccess();
    QVERIFY(waitForTask(screen.model.proposeSchedule(14)).isEmpty());
    QCOMPARE(waitForTask(screen.model.firstFreeStart(local(2025, 3, 5), 21, 1800)), std::nullopt);
    QVERIFY(waitForTask(screen.model.carveSlots({{local(2025, 3, 6, 20), local(2025, 3, 6, 21)}}, 1800)).isEmpty());
    // Without access the call cannot be seen, so the hour it fills is reported as not busy.
    QVERIFY(!waitForTask(screen.model.isBusy(local(2025, 3, 6, 14), local(2025, 3, 6, 15))));
    // Finding no time and having no access are both silent: callers learn of them only through the
    // empty results.
    QVERIFY(screen.toasts.isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the declaration.
TALVOR_TEST_MAIN(SchedulingTest)
#include "tst_scheduling.moc"
