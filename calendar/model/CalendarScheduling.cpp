// Scheduling requests: proposals for reminders without a date, automatic placement, and the
// free starts asked for by quick add, the slot picker and the canvas.

#include "calendar/model/CalendarViewModel.h"

#include "calendar/model/AutoScheduler.h"
#include "core/QuarterHour.h"
#include "planning/store/ScheduleStore.h"
#include "preferences/AppSettings.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/HolidayService.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr qint64 placementStepMinutes = 15;
// The identifier of the one task whose start quick add asks for.
const QString findTaskID = u"__find__"_s;

// Both ends are half-open, so spans that only touch do not overlap: with 9:00 to 10:00 busy, a
// start at 10:00 is free.
bool overlapsAny(const QList<TimeSpan> &busy, Date start, Date end)
{
    return std::any_of(busy.begin(), busy.end(),
                       [start, end](const TimeSpan &span) { return span.start < end && start < span.end; });
}

} // namespace

// Counts whole days from the start of `from`'s day, so that day is the first of them: one day from
// 15:00 ends at the next midnight. When the calendar cannot form the end, `from` comes back and
// the window is empty.
Date CalendarViewModel::horizon(Date from, int days) const
{
    return m_calendar.addingDays(m_calendar.startOfDay(from), days).value_or(from);
}

AutoScheduler CalendarViewModel::scheduler(std::set<Date> skipped) const
{
    AutoScheduler scheduler;
    scheduler.startHour = m_settings.workdayStartHour();
    scheduler.endHour = m_settings.workdayEndHour();
    scheduler.stepMinutes = placementStepMinutes;
    // Minutes in the settings, seconds in the scheduler: a buffer of 10 becomes 600.
    scheduler.gapAfterTask = double(m_settings.autoScheduleBufferMinutes()) * 60;
    scheduler.skippedDays = std::move(skipped);
    return scheduler;
}

// Joins the store's event times and the reminders' planned times into one list. The spans are
// neither sorted nor merged here, and they may overlap.
QList<TimeSpan> CalendarViewModel::busyIntervals(Date from, Date to, const QList<ReminderPtr> &reminders)
{
    const QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    QList<TimeSpan> busy;
    // Availability, status and the user's answer to an invitation do not matter: a timed event
    // is busy time.
    for (const auto &[start, end] : m_storeGateway.busyTimes(from, to, hidden))
        busy.append({start, end});
    for (const ReminderPtr &reminder : reminders) {
        if (isHidden(*reminder, hidden))
            continue;
        // The due time alone decides, with `from` included and `to` excluded; the length is then
        // added from the due time and may run past `to`.
        if (const std::optional<Date> due = dueDate(*reminder); due && from <= *due && *due < to)
            busy.append({*due, due->addingSeconds(plannedDuration(*reminder))});
    }
    return busy;
}

// Gives the starts of the days on which nothing may be placed: weekends if the settings say so,
// the user's own holidays and those of the chosen countries. With no country chosen, the holiday
// service is not asked and the coroutine does not wait.
QCoro::Task<std::set<Date>> CalendarViewModel::skippedDays(Date from, Date to)
{
    QSet<QString> holidays;
    if (const QSet<QString> codes = m_settings.holidayCountryCodes(); !codes.isEmpty()) {
        QStringList sortedCodes(codes.begin(), codes.end());
        // A QSet has no fixed order; sorting makes the same choice of countries the same request
        // each time.
        sortedCodes.sort();
        // A range from 20 December to 10 January needs the holidays of both years, while one
        // within a single year asks for that year once.
        QList<int> years{m_calendar.components(from).year};
        if (const int last = m_calendar.components(to).year; last != years.first())
            years.append(last);
        // The view model can be destroyed while the holidays are read, so the settings and the
        // calendar may be used again only after this pointer has been checked.
        const QPointer<CalendarViewModel> self(this);
        QCoro::Task<QSet<QString>> reading = m_holidays.holidays(sortedCodes, years);
        holidays = co_await reading;
        if (!self)
            co_return std::set<Date>();
    }
    const QSet<QString> custom = m_settings.customHolidays();
    const bool skipWeekends = m_settings.skipWeekends();
    std::set<Date> skipped;
    const Date last = m_calendar.startOfDay(to);
    // The day that holds `to` is included. The step is made by the calendar and not by adding
    // seconds, so that clock changes do not shift it.
    for (Date day = m_calendar.startOfDay(from); day <= last;) {
        if (skipWeekends && m_calendar.isWeekend(day)) {
            skipped.insert(day);
        } else if (const QString key = AppSettings::dayKey(day, m_calendar); custom.contains(key) || holidays.contains(key)) {
            skipped.insert(day);
        }
        // With no next day the calendar's range has ended; leaving here keeps the days found so
        // far.
        const std::optional<Date> next = m_calendar.addingDays(day, 1);
        if (!next)
            break;
        // Brought back to the start of the day, as the set holds day starts and `last` is one too.
        day = m_calendar.startOfDay(*next);
    }
    co_return skipped;
}

// The shared step of the placement requests: busy times are collected first, without a wait, then
// the skipped days are awaited. `reminders` is taken by value because a coroutine's reference
// parameter could dangle once it is suspended. No value means the view model has gone, and the
// caller must then return without touching its members.
QCoro::Task<std::optional<CalendarViewModel::PlacementObstacles>>
CalendarViewModel::placementObstacles(Date from, Date to, QList<ReminderPtr> reminders)
{
    PlacementObstacles obstacles;
    obstacles.busy = busyIntervals(from, to, reminders);
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<std::set<Date>> skipping = skippedDays(from, to);
    obstacles.skipped = co_await skipping;
    if (!self)
        co_return std::nullopt;
    co_return obstacles;
}

// Only computes proposals and writes nothing; applyScheduleProposals takes the list, or a part of
// it, and carries it out.
QCoro::Task<QList<CalendarViewModel::ScheduleProposal>> CalendarViewModel::proposeSchedule(int days)
{
    if (!hasFullAccess())
        co_return QList<ScheduleProposal>();
    m_storeGateway.resetStore();
    // Read once, before the waits: the horizon, the obstacles and the scheduler must all work from
    // the same moment.
    const Date now = m_clock.now();
    const Date end = horizon(now, days);
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return QList<ScheduleProposal>();
    const QList<ReminderPtr> reminders = std::move(*fetched);

    // Only reminders with a length of their own are proposed; the default length is not used.
    const QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    // Assignments carry only an identifier, a start and a duration, so the titles are kept beside
    // the tasks and joined again at the end.
    QList<AutoScheduler::Task> tasks;
    QHash<QString, QString> titles;
    for (const ReminderPtr &reminder : reminders) {
        const QString externalID = reminder->externalIdentifier();
        // Left are open, visible reminders with no due date. An identifier is required too,
        // because the schedule store and the later write both find the reminder by it.
        if (reminder->isCompleted() || isHidden(*reminder, hidden) || dueDate(*reminder) || externalID.isEmpty())
            continue;
        const std::shared_ptr<ReminderSchedule> schedule = m_scheduleStore.schedule(externalID);
        // Written as a negated comparison so that a NaN length is turned away along with zero and
        // negative ones.
        if (!schedule || !(schedule->duration() > 0))
            continue;
        tasks.append({externalID, schedule->duration()});
        titles.insert(externalID, PlannedItem::reminder(reminder, now, 0).title());
    }
    // Without tasks there is no need to wait for holidays or to read busy times.
    if (tasks.isEmpty())
        co_return QList<ScheduleProposal>();

    QCoro::Task<std::optional<PlacementObstacles>> gathering = placementObstacles(now, end, reminders);
    std::optional<PlacementObstacles> obstacles = co_await gathering;
    if (!obstacles)
        co_return QList<ScheduleProposal>();
    QList<ScheduleProposal> proposals;
    // `now` and `days` must be the pair that gave `end`; otherwise the scheduler would look at
    // days for which no obstacles were collected.
    for (const AutoScheduler::Assignment &placed :
         scheduler(std::move(obstacles->skipped)).schedule(tasks, obstacles->busy, now, days, m_calendar))
        proposals.append({placed.id, titles.value(placed.id), placed.start, placed.duration});
    co_return proposals;
}

// Carries out proposals made earlier and gives the number written. A proposal is not checked again
// for a clash with events added since.
QCoro::Task<int> CalendarViewModel::applyScheduleProposals(QList<ScheduleProposal> proposals)
{
    if (proposals.isEmpty())
        co_return 0;
    // Asked before the loop, so that one error is shown and no due date is set while the schedule
    // store cannot take the matching placement.
    if (auto writable = m_scheduleStore.ensureWritable(); !writable) {
        presentSaveError(writable.error().description());
        co_return 0;
    }
    // Proposals hold identifiers and no reminder objects, so the reminders are read anew; one that
    // has disappeared since is passed over below.
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return 0;
    const QList<ReminderPtr> reminders = std::move(*fetched);
    // Of reminders sharing an identifier, the first in store order is written.
    QHash<QString, ReminderPtr> byExternalID;
    for (const ReminderPtr &reminder : reminders) {
        if (const QString externalID = reminder->externalIdentifier(); !externalID.isEmpty() && !byExternalID.contains(externalID))
            byExternalID.insert(externalID, reminder);
    }
    int written = 0;
    for (const ScheduleProposal &proposal : std::as_const(proposals)) {
        const ReminderPtr reminder = byExternalID.value(proposal.id);
        if (!reminder)
            continue;
        // One proposal takes two writes, the due date in the event store and the place and length
        // on the calendar. Both are handed to writeReminder as callables, which reports a joint
        // outcome.
        const ReminderWrite outcome = writeReminder(
            proposal.id, [&] { return m_storeGateway.setReminderDueDate(reminder, proposal.start); },
            [&] { return placeOnCalendar(proposal.id, proposal.start, proposal.duration); });
        if (outcome != ReminderWrite::NotWritten)
            ++written;
    }
    // One reload after the loop serves all the writes.
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return written;
}

// Finds a place for one reminder and writes it at once, with no proposal in between. Gives the
// start, or no value when nothing was written. A due date it already has is no obstacle: the
// reminder is then moved.
QCoro::Task<std::optional<Date>> CalendarViewModel::autoScheduleReminders(QString externalID, int days)
{
    if (!hasFullAccess() || externalID.isEmpty())
        co_return std::nullopt;
    m_storeGateway.resetStore();
    const Date now = m_clock.now();
    const Date end = horizon(now, days);
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return std::nullopt;
    const QList<ReminderPtr> reminders = std::move(*fetched);
    const auto found = std::find_if(reminders.begin(), reminders.end(), [&externalID](const ReminderPtr &reminder) {
        return reminder->externalIdentifier() == externalID;
    });
    if (found == reminders.end() || (*found)->isCompleted())
        co_return std::nullopt;
    const ReminderPtr target = *found;
    // Here plannedDuration gives the length, so a reminder need not have one in the schedule
    // store, as it must for a proposal.
    const double duration = plannedDuration(*target);

    // Its own current place does not count as busy.
    QList<ReminderPtr> others;
    // Compared by identifier and not by pointer, so other entries that share the target's
    // identifier are left out as well.
    std::copy_if(reminders.begin(), reminders.end(), std::back_inserter(others),
                 [&externalID](const ReminderPtr &reminder) { return reminder->externalIdentifier() != externalID; });
    QCoro::Task<std::optional<PlacementObstacles>> gathering = placementObstacles(now, end, others);
    std::optional<PlacementObstacles> obstacles = co_await gathering;
    if (!obstacles)
        co_return std::nullopt;
    const QList<AutoScheduler::Assignment> placed =
        scheduler(std::move(obstacles->skipped))
            .schedule({{externalID, duration}}, obstacles->busy, now, days, m_calendar);
    // Nothing free within the horizon: the reminder keeps the date it had, and no reload is
    // needed.
    if (placed.isEmpty())
        co_return std::nullopt;

    const Date start = placed.first().start;
    const ReminderWrite outcome = writeReminder(
        externalID, [&] { return m_storeGateway.setReminderDueDate(target, start); },
        [&] { return placeOnCalendar(externalID, start, duration); });
    // The reload comes after a failed write too, so the view shows what the store really holds.
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return outcome == ReminderWrite::NotWritten ? std::nullopt : std::optional(start);
}

// Runs the same placement as for a real reminder, but with a single made-up task whose length is
// `duration`, and only reads its start. Nothing is written.
QCoro::Task<std::optional<Date>> CalendarViewModel::firstFreeStart(Date notBefore, int days, double duration)
{
    if (!hasFullAccess() || !(duration > 0))
        co_return std::nullopt;
    m_storeGateway.resetStore();
    // A wish in the past is raised to the present, so no start before now is searched for.
    const Date from = std::max(notBefore, m_clock.now());
    const Date end = horizon(from, days);
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return std::nullopt;
    const QList<ReminderPtr> reminders = std::move(*fetched);
    QCoro::Task<std::optional<PlacementObstacles>> gathering = placementObstacles(from, end, reminders);
    std::optional<PlacementObstacles> obstacles = co_await gathering;
    if (!obstacles)
        co_return std::nullopt;
    const QList<AutoScheduler::Assignment> placed =
        scheduler(std::move(obstacles->skipped))
            .schedule({{findTaskID, duration}}, obstacles->busy, from, days, m_calendar);
    co_return placed.isEmpty() ? std::nullopt : std::optional(placed.first().start);
}

// Offers up to `limit` starts from different free stretches, in the order the scheduler gives the
// stretches. It asks for the free intervals and not for a placement, so one long stretch does not
// fill the whole list.
QCoro::Task<QList<Date>> CalendarViewModel::freeSlots(Date from, int limit, int days, double duration)
{
    if (!hasFullAccess() || !(duration > 0) || limit <= 0)
        co_return QList<Date>();
    m_storeGateway.resetStore();
    const Date start = std::max(from, m_clock.now());
    const Date end = horizon(start, days);
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return QList<Date>();
    const QList<ReminderPtr> reminders = std::move(*fetched);
    QCoro::Task<std::optional<PlacementObstacles>> gathering = placementObstacles(start, end, reminders);
    std::optional<PlacementObstacles> obstacles = co_await gathering;
    if (!obstacles)
        co_return QList<Date>();
    QList<Date> starts;
    // With a length of 30 minutes, a stretch from 9:07 to 10:00 gives 9:15, since 9:45 still lies
    // inside. One from 9:07 to 9:40 gives nothing and does not count towards the limit.
    for (const TimeSpan &span :
         scheduler(std::move(obstacles->skipped)).freeIntervals(obstacles->busy, start, days, m_calendar)) {
        if (starts.size() >= limit)
            break;
        // One start per free stretch.
        if (const Date candidate = ceilToQuarterHour(span.start); candidate.addingSeconds(duration) <= span.end)
            starts.append(candidate);
    }
    co_return starts;
}

// Cuts the given windows into back-to-back slots of `length` seconds and keeps the free ones. The
// scheduler is not involved, so working hours, the buffer and skipped days have no say here.
QCoro::Task<QList<Date>> CalendarViewModel::carveSlots(QList<TimeSpan> windows, double length)
{
    if (!hasFullAccess() || !(length > 0) || windows.isEmpty())
        co_return QList<Date>();
    m_storeGateway.resetStore();
    std::stable_sort(windows.begin(), windows.end(), [](const TimeSpan &a, const TimeSpan &b) { return a.start < b.start; });
    const Date from = windows.first().start;
    // The window that starts last need not end last: of 9:00 to 17:00 and 10:00 to 11:00, the
    // first gives the end. A single read of busy times then covers all windows.
    const Date to = std::max_element(windows.begin(), windows.end(), [](const TimeSpan &a, const TimeSpan &b) {
                        return a.end < b.end;
                    })->end;
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return QList<Date>();
    const QList<ReminderPtr> reminders = std::move(*fetched);
    const QList<TimeSpan> busy = busyIntervals(from, to, reminders);
    // Taken after the fetch, so that a slot which began during the wait is dropped.
    const Date now = m_clock.now();
    QList<Date> starts;
    for (const TimeSpan &window : std::as_const(windows)) {
        // A window from 9:00 to 11:00 with slots of 45 minutes tries 9:00 and 9:45; 10:30 would
        // end at 11:15. Only the first start is rounded to a quarter, and a busy slot is skipped
        // without moving the ones after it.
        for (Date start = ceilToQuarterHour(window.start); start.addingSeconds(length) <= window.end;
             start = start.addingSeconds(length)) {
            if (start > now && !overlapsAny(busy, start, start.addingSeconds(length)))
                starts.append(start);
        }
    }
    // Windows may overlap, so starts collected window by window can be out of order.
    std::stable_sort(starts.begin(), starts.end());
    co_return starts;
}

// False also stands for missing access, an empty or reversed range and a failed fetch, so it does
// not prove that the time is free.
QCoro::Task<bool> CalendarViewModel::isBusy(Date from, Date to)
{
    if (!hasFullAccess() || !(from < to))
        co_return false;
    m_storeGateway.resetStore();
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    const std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    if (!fetched)
        co_return false;
    // Being in the list is not enough: a reminder due exactly at `from` with no length is listed,
    // yet covers no time and does not make the range busy.
    co_return overlapsAny(busyIntervals(from, to, *fetched), from, to);
}

} // namespace talvor
