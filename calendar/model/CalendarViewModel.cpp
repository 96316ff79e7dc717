/*
 * Keeps one published list of planned items for the visible range, events first and reminders
 * after, together with a shape that tells readers how far the list may be searched and which days
 * came through unchanged. A whole reload takes a numbered ticket, waits for the reminders, and
 * publishes only if that ticket is still the latest and the range has not moved. A step of the
 * range reuses the reminders and events kept from earlier reads and asks the store only for the
 * days that came in. A change of the store or of reminder access drops both kept sets, so the next
 * step falls back to a whole reload. The coroutines may outlive the model while they wait, so they
 * check for that before they touch a member.
 */
#include "calendar/model/CalendarViewModel.h"
#include "calendar/model/PlannedItemOrder.h"
#include "calendar/model/UnchangedItems.h"
#include "core/FormatString.h"
#include "core/LocalizedText.h"
#include "core/WrappingTick.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/ScheduleStore.h"
#include "planning/store/TravelTimeStore.h"
#include "preferences/AppSettings.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/HolidayService.h"

#include <QMultiHash>
#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// An identifier that Qt can't resolve falls back to the system zone, so due dates are computed in
// a valid zone.
QTimeZone zoneOf(const CivilCalendar &calendar)
{
    const QTimeZone zone(calendar.timeZoneId().toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

} // namespace

QString CalendarViewModel::text(EditorConflict conflict)
{
    switch (conflict) {
    case EditorConflict::Changed:
        return localized(u"Изменено в другом приложении — сохранение остановлено",
                         u"Changed in another app — saving paused");
    case EditorConflict::Deleted:
        return localized(u"Запись удалили в другом приложении", u"The item was deleted in another app");
    }
    // Reached only by a value that matches no case. With no default label, a compiler's switch
    // warning can still point out a newly added enumerator.
    return {};
}

// Members are initialised in the order the class declares them, not the order written here: m_zone
// reads m_calendar, and m_search gets references to m_calendar and m_diagnostics. CalendarSearch
// stores those references, so both members must outlive m_search and stay where they are. Its two
// callbacks capture this.
CalendarViewModel::CalendarViewModel(StoreGateway &storeGateway, ScheduleStore &scheduleStore, AppSettings &settings,
                                     const Clock &clock, CivilCalendar calendar, ErrorToast errorToast,
                                     Services services, QObject *parent)
    : ReminderCalendar(parent),
      m_storeGateway(storeGateway),
      m_scheduleStore(scheduleStore),
      m_settings(settings),
      m_clock(clock),
      m_calendar(std::move(calendar)),
      m_zone(zoneOf(m_calendar)),
      m_errorToast(std::move(errorToast)),
      m_travelTimes(services.travelTimes ? *services.travelTimes : TravelTimeStore::shared()),
      m_holidays(services.holidays ? *services.holidays : HolidayService::shared()),
      m_diagnostics(services.diagnostics ? *services.diagnostics : DiagnosticsCenter::shared()),
      m_services(std::move(services)),
      m_period(clock.now()),
      m_search(storeGateway, settings, m_diagnostics, clock, m_calendar,
               {[this] { return fetchReminders(); }, [this](const Reminder &reminder) { return dueDate(reminder); }})
{
    // Starts no reload. Raising the count is what tells a reload that is waiting for its reminders
    // that the result is out of date for keeping, though it may still be shown.
    const auto forgetReminders = [this] {
        ++m_storeChanges;
        m_reminders.reset();
        m_events.reset();
    };
    connect(&m_storeGateway.store(), &EventStore::changed, this, forgetReminders);
    connect(&m_storeGateway, &StoreGateway::reminderAccessChanged, this, forgetReminders);
}

CalendarViewModel::~CalendarViewModel() = default;

// --- State ------------------------------------------------------------------------------------

void CalendarViewModel::setRecentlyScheduledID(const std::optional<QString> &id)
{
    if (id == m_recentlyScheduledID)
        return;
    m_recentlyScheduledID = id;
    Q_EMIT recentlyScheduledIDChanged();
}

void CalendarViewModel::setSelectedID(const std::optional<QString> &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
}

void CalendarViewModel::clearSelection()
{
    if (m_selectedID)
        setSelectedID(std::nullopt);
}

qint64 CalendarViewModel::reminderDurationMinutes() const
{
    return m_settings.reminderDurationMinutes();
}

// The day is moved first because reload fixes its range when it starts. The selection waits for
// the reload so that the item can be in the list by then; it is set even when the reload had no
// access or a later one overtook it. The hit is taken by value because it must survive the wait.
QCoro::Task<> CalendarViewModel::revealSearchHit(SearchHit hit)
{
    showDay(hit.date);
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<> reloading = reload();
    co_await reloading;
    if (self)
        setSelectedID(hit.id);
}

void CalendarViewModel::setEditorConflict(std::optional<EditorConflict> conflict)
{
    if (conflict == m_editorConflict)
        return;
    m_editorConflict = conflict;
    Q_EMIT editorConflictChanged();
}

// The list, its shape and both sets of reminder spans are in place before the first signal, so a
// handler reads a matching state. The tick moves after itemsChanged, so a handler of that signal
// still sees the old tick.
void CalendarViewModel::publishItems(QList<PlannedItem> items, ItemsShape shape)
{
    m_items = std::move(items);
    m_itemsShape = std::move(shape);
    // The spans of the list being replaced are kept for one publish: a day that a reminder has
    // just left has changed too, and only the old spans show it.
    m_reminderSpansBefore = std::exchange(m_reminderSpans, {});
    for (qsizetype index = m_itemsShape.events; index < m_items.size(); ++index) {
        const PlannedItem &item = m_items.at(index);
        // An end before the start is raised to the start, because keptFromTickBefore compares both
        // ends and needs them in order.
        m_reminderSpans.append({item.start(), std::max(item.end(), item.start())});
    }
    Q_EMIT itemsChanged();
    m_reloadTick = wrappingIncrement(m_reloadTick);
    Q_EMIT reloadTickChanged();
}

// --- Loading ----------------------------------------------------------------------------------

bool CalendarViewModel::hasFullAccess() const
{
    return m_storeGateway.hasFullAccess();
}

std::optional<Date> CalendarViewModel::dueDate(const Reminder &reminder) const
{
    const std::optional<DateComponents> &components = reminder.dueDateComponents();
    return components ? components->date(m_zone) : std::nullopt;
}

// An item without a calendar counts as visible.
bool CalendarViewModel::isHidden(const CalendarItem &item, const QSet<QString> &hidden) const
{
    // Most users hide no calendar: an item's calendar is looked up only when some are.
    return !hidden.isEmpty() && item.calendar() && hidden.contains(item.calendar()->identifier);
}

double CalendarViewModel::plannedDuration(const Reminder &reminder) const
{
    return plannedDuration(reminder.externalIdentifier());
}

double CalendarViewModel::plannedDuration(const QString &externalID) const
{
    if (!externalID.isEmpty()) {
        if (const std::shared_ptr<ReminderSchedule> schedule = m_scheduleStore.schedule(externalID);
            schedule && schedule->duration() > 0)
            return schedule->duration();
    }
    // The settings hold minutes and the result is in seconds: 30 gives 1800. This also serves an
    // empty external identifier, a missing schedule and a stored duration of zero or less.
    return double(m_settings.reminderDurationMinutes()) * 60;
}

// Follows the same rule as plannedDuration, but takes the stored durations in one go at the first
// reminder that has an external identifier and looks the others up there. Durations saved after
// that are not seen, so an instance is meant for one pass over a list.
double CalendarViewModel::PlacedLengths::of(const Reminder &reminder)
{
    const QString external = reminder.externalIdentifier();
    if (!external.isEmpty()) {
        if (!m_stored)
            m_stored = m_model.m_scheduleStore.durations();
        if (const double stored = m_stored->value(external, 0); stored > 0)
            return stored;
    }
    return double(m_model.m_settings.reminderDurationMinutes()) * 60;
}

// Asks the store directly and leaves the kept events alone, so loading a single day doesn't
// disturb the state that steps build on.
QList<PlannedItem> CalendarViewModel::visibleEventItems(Date from, Date to, const QSet<QString> &hidden)
{
    return shownEventItems(m_storeGateway.events(from, to), hidden);
}

// The pointers are moved out of the list, which may share its data with the kept events. Iterating
// a non-const QList detaches it first, so the kept list doesn't lose them. The order is preserved;
// showRead and itemsNear rely on the events staying sorted by start.
QList<PlannedItem> CalendarViewModel::shownEventItems(QList<EventPtr> events, const QSet<QString> &hidden) const
{
    QList<PlannedItem> items;
    items.reserve(events.size());
    for (EventPtr &event : events) {
        if (!isHidden(*event, hidden))
            items.append(PlannedItem::event(std::move(event)));
    }
    return items;
}

namespace {

// Whether an event is among those the store gives for a range: those that overlap it, and
// those of no length at its start or within it.
using EventTime = std::optional<std::pair<Date, Date>>;

// An event's start and end; none without a start.
EventTime timeOf(const Event &event)
{
    if (!event.startDate())
        return std::nullopt;
    const Date start = *event.startDate();
    // An event without an end is treated as one of no length at its start.
    return std::pair(start, event.endDate().value_or(start));
}

bool inRange(const EventTime &time, Date from, Date to)
{
    if (!time)
        return false;
    const auto [start, end] = *time;
    // For a range of 10:00 to 12:00, an event from 9:00 to 10:00 is out, one of no length at 10:00
    // is in, and one of no length at 12:00 is out. Of two adjoining ranges, an event of no length
    // therefore falls in just one, while an event that crosses the boundary falls in both.
    return start < to && (end > from || (start >= from && end == start));
}

bool inRange(const Event &event, Date from, Date to)
{
    return inRange(timeOf(event), from, to);
}

// Where an event stands in the store's order of a range's events.
Date startKey(const EventPtr &event)
{
    // An event without a start sorts as a default Date. keptEventsIn substitutes the same value in
    // its search, so sorting and searching agree.
    return event->startDate().value_or(Date());
}

// The store's order of a range's events: by start, then identifier and occurrence.
bool storeOrder(const EventPtr &a, const EventPtr &b)
{
    const Date aStart = startKey(a);
    const Date bStart = startKey(b);
    if (aStart != bStart)
        return aStart < bStart;
    const QString aID = a->externalIdentifier();
    const QString bID = b->externalIdentifier();
    if (aID != bID)
        return aID < bID;
    // Tells apart entries that share a start and an identifier; one without an occurrence date
    // uses its start instead.
    return a->occurrenceDate().value_or(aStart) < b->occurrenceDate().value_or(bStart);
}

} // namespace

// Changes outside the range last shown don't matter to the days on screen. The flag stays up until
// showRead publishes, and while it is up a step may not declare any day as kept.
void CalendarViewModel::noteChangedEvent(const Event &event)
{
    if (m_shownRange && inRange(event, m_shownRange->first, m_shownRange->second))
        m_shownEventsChanged = true;
}

// Nothing is compared with the events kept before, so the flag is raised and the next publish
// vouches for no day.
QList<EventPtr> CalendarViewModel::readEvents(Date from, Date to)
{
    m_shownEventsChanged = true;
    m_events = KeptEvents{from, to, m_storeGateway.events(from, to)};
    return m_events->events;
}

QList<EventPtr> CalendarViewModel::stepEvents(Date from, Date to)
{
    if (!m_events)
        return readEvents(from, to);
    const Date keptFrom = m_events->start;
    const Date keptTo = m_events->end;
    // The ranges must truly overlap. With days 5 to 12 kept and 12 to 19 asked for, 12 < 12 fails
    // and the whole range is read.
    if (!(std::max(from, keptFrom) < std::min(to, keptTo)))
        return readEvents(from, to);
    if (!(from < keptFrom) && !(keptTo < to))
        return keptEventsIn(from, to);
    // The days the kept events cover keep them; only the days that came in are read, and with
    // them anew every event that reaches into them: the canvas reads the days after them ahead,
    // between steps (eventItemsAhead).
    QList<std::pair<Date, Date>> parts;
    // With days 5 to 12 kept and 6 to 13 asked for, the only part is 12 to 13. A range that grows
    // on both sides gives two parts, the earlier one first, as keepReading needs them.
    if (from < keptFrom)
        parts.append({from, keptFrom});
    if (keptTo < to)
        parts.append({keptTo, to});
    // The days further than a week from the range are let go; those nearer stay for steps back.
    constexpr int keptDays = 7;
    // If the calendar can't work out the day a week away, the bound falls back to the edge of the
    // range itself, so the days asked for are still kept.
    keepReading(parts, m_calendar.addingDays(from, -keptDays).value_or(from),
                m_calendar.addingDays(to, keptDays).value_or(to));
    return keptEventsIn(from, to);
}

// Extends the kept events by the given parts and trims the result to from and to. It needs
// m_events to be set and at least one part, in order of time and adjoining the kept range, because
// the first and last parts give the new outer bounds.
void CalendarViewModel::keepReading(const QList<std::pair<Date, Date>> &parts, Date from, Date to)
{
    // Called with parts.size() it asks whether an event reaches into any part; called with an
    // index, only whether an earlier part already had it. With parts 3 to 5 and 12 to 14, an event
    // from 4 to 13 comes back from both reads and is taken from the first alone.
    const auto inPartBefore = [&parts](const Event &event, qsizetype part) {
        for (qsizetype before = 0; before < part; ++before) {
            if (inRange(event, parts[before].first, parts[before].second))
                return true;
        }
        return false;
    };
    // A kept event that reaches into the parts is read again; as it was, it keeps its object,
    // which the views compare first.
    QMultiHash<QString, EventPtr> again;
    QList<EventPtr> events;
    for (const EventPtr &event : std::as_const(m_events->events)) {
        // Events clear of the parts stay without being read again. The others are grouped in a
        // multi-hash because several kept events can share one external identifier.
        if (!inPartBefore(*event, parts.size()))
            events.append(event);
        else
            again.insert(event->externalIdentifier(), event);
    }
    // What the range last shown gains, loses or gets anew is noted: a step vouches only for
    // days whose events stayed.
    QSet<const Event *> found;
    for (qsizetype part = 0; part < parts.size(); ++part) {
        for (EventPtr &event : m_storeGateway.events(parts[part].first, parts[part].second)) {
            if (inPartBefore(*event, part))
                continue;
            for (auto kept = again.constFind(event->externalIdentifier()); kept != again.constEnd() &&
                 kept.key() == event->externalIdentifier(); ++kept) {
                // The object just read is swapped for the equal one already kept. The raw pointers
                // in found stay valid because the hash still holds the kept objects.
                if (isUnchanged(**kept, *event)) {
                    event = *kept;
                    found.insert(event.get());
                    break;
                }
            }
            // What was not matched is new or altered, so its present times may touch shown days.
            if (!found.contains(event.get()))
                noteChangedEvent(*event);
            events.append(std::move(event));
        }
    }
    // The former times count as well: an event moved out of the shown range leaves a gap there
    // that its new times would not reveal.
    for (const EventPtr &kept : std::as_const(again)) {
        if (!found.contains(kept.get()))
            noteChangedEvent(*kept);
    }
    // The list now holds the untouched events followed by those of each part. Without this sort,
    // KeptEvents would find it out of order and give up the narrowed search.
    std::stable_sort(events.begin(), events.end(), storeOrder);
    // The new bounds are the old range joined with the parts, then cut to the limits. With 1 to 12
    // kept, a part of 12 to 17 and limits of 3 to 24, the kept range becomes 3 to 17.
    const Date start = std::max(std::min(m_events->start, parts.first().first), from);
    const Date end = std::min(std::max(m_events->end, parts.last().second), to);
    const auto outside = [this, start, end](const EventPtr &event) {
        if (inRange(*event, start, end))
            return false;
        // An event let go by the trim may still lie in the range last shown, so it is noted like
        // any other change.
        noteChangedEvent(*event);
        return true;
    };
    events.erase(std::remove_if(events.begin(), events.end(), outside), events.end());
    m_events = KeptEvents{start, end, std::move(events)};
}

// Derives what keptEventsIn needs: times runs parallel to events, index by index, and longest is
// the greatest length in seconds, present only while the starts are in order. The body goes
// through this->events because the parameter of the same name has been moved from.
CalendarViewModel::KeptEvents::KeptEvents(Date start, Date end, QList<EventPtr> events)
    : start(start), end(end), events(std::move(events)), longest(0.0)
{
    times.reserve(this->events.size());
    std::optional<Date> previous;
    for (const EventPtr &event : std::as_const(this->events)) {
        times.append(timeOf(*event));
        allDay = allDay || event->isAllDay();
        if (!longest)
            continue;
        const Date eventStart = startKey(event);
        // Out of the store's order, every kept event is looked at.
        if (std::isnan(eventStart.secondsSinceReference()) || (previous && eventStart < *previous)) {
            // A NaN start compares false both ways, so the order test alone would let it through
            // and the binary searches would then run over a list that isn't partitioned. Once
            // reset, longest stays empty; the loop goes on only for the times and the all-day
            // flag.
            longest.reset();
            continue;
        }
        previous = eventStart;
        if (times.last())
            longest = std::max(*longest, times.last()->second.secondsSince(eventStart));
    }
}

// Needs m_events to be set, and the answer is complete only for a range inside the kept one.
QList<EventPtr> CalendarViewModel::keptEventsIn(Date from, Date to) const
{
    const QList<EventTime> &times = m_events->times;
    qsizetype first = 0;
    qsizetype last = times.size();
    // In order of start, only the events that start between the longest one's length before
    // the range and its end may be in it.
    if (const std::optional<double> longest = m_events->longest) {
        const auto startsBefore = [](Date bound) {
            return [bound](const EventTime &time) { return (time ? time->first : Date()) < bound; };
        };
        // With a longest event of 3 hours and a range of 10:00 to 18:00, candidates start from
        // 7:00 until just before 18:00. Anything that starts before 7:00 is over before 10:00.
        const auto near = std::partition_point(times.begin(), times.end(), startsBefore(from.addingSeconds(-*longest)));
        first = near - times.begin();
        last = std::partition_point(near, times.end(), startsBefore(to)) - times.begin();
    }
    QList<EventPtr> events;
    events.reserve(last - first);
    for (qsizetype index = first; index < last; ++index) {
        // The search only narrows the candidates: in that example an event from 7:30 to 9:00 is
        // among them and is dropped here.
        if (inRange(times.at(index), from, to))
            events.append(m_events->events.at(index));
    }
    return events;
}

// Unlike a step, this accepts a range that merely touches the kept one: with 5 to 12 kept, 12 to
// 19 is read and joined on. A range further off would leave a gap in the kept days, so it gives
// nothing. Nothing is published here, but a change noticed in the shown range still raises the
// flag for the next step.
QList<PlannedItem> CalendarViewModel::eventItemsAhead(Date from, Date to)
{
    if (!m_events || to < m_events->start || m_events->end < from)
        return {};
    if (from < m_events->start || m_events->end < to) {
        QList<std::pair<Date, Date>> parts;
        if (from < m_events->start)
            parts.append({from, m_events->start});
        if (m_events->end < to)
            parts.append({m_events->end, to});
        // Two weeks on either side of the days asked for hold the visible days and their
        // read ahead.
        constexpr int keptDays = 14;
        keepReading(parts, m_calendar.addingDays(from, -keptDays).value_or(from),
                    m_calendar.addingDays(to, keptDays).value_or(to));
    }
    return shownEventItems(keptEventsIn(from, to), m_settings.hiddenCalendarIDs());
}

QCoro::Task<std::optional<QList<ReminderPtr>>> CalendarViewModel::fetchReminders()
{
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<QList<ReminderPtr>> fetch = m_storeGateway.allReminders();
    QList<ReminderPtr> reminders = co_await fetch;
    // None is kept distinct from an empty list: it tells the caller that the model no longer
    // exists.
    if (!self)
        co_return std::nullopt;
    co_return reminders;
}

// Taking the ticket first makes any reload still waiting stale, even if its reminders arrive later
// than these.
QCoro::Task<> CalendarViewModel::reload(std::stop_token cancellation)
{
    const std::optional<ReloadTicket> ticket = takeTicket();
    if (!ticket)
        co_return;
    m_storeGateway.resetStore();
    // Whoever reloads may know of a write the kept reminders miss; the read is kept only when
    // no other read or change came meanwhile.
    m_reminders.reset();
    // In this mode the events are published without any reminders. beginReload ends the mode, and
    // showReload supplies the reminders from the caller's own read.
    if (m_remindersFromSharedRead) {
        if (!cancellation.stop_requested())
            showRead(*ticket, nullptr, EventRead::Whole);
        co_return;
    }
    ++m_reminderReads;
    const quint64 changes = m_storeChanges;
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
    const std::optional<QList<ReminderPtr>> fetched = co_await fetch;
    // The model is gone, so this must return before the member below is touched.
    if (!fetched)
        co_return;
    // Lowered before the cancellation check; otherwise a cancelled reload would leave the count
    // raised and no later read could be kept.
    --m_reminderReads;
    if (cancellation.stop_requested())
        co_return;
    // Of two overlapping reads, the first to finish finds the count at 1 and is not kept. A read
    // that fails this test is still passed to showRead, where its ticket decides.
    if (changes == m_storeChanges && m_reminderReads == 0)
        m_reminders = *fetched;
    showRead(*ticket, &*fetched, EventRead::Whole);
}

QCoro::Task<> CalendarViewModel::reloadRange(std::stop_token cancellation)
{
    // A step needs the reminders of an earlier read; without them it becomes a whole reload.
    if (!m_reminders) {
        QCoro::Task<> reloading = reload(std::move(cancellation));
        co_await reloading;
        co_return;
    }
    const std::optional<ReloadTicket> ticket = takeTicket();
    if (!ticket)
        co_return;
    m_storeGateway.resetStore();
    // There is no wait between the ticket and the publish, so cancellation isn't checked here. The
    // kept reminders are read before publishItems emits, so a handler that drops them does no harm
    // to this pass.
    showRead(*ticket, &*m_reminders, EventRead::Step);
}

// For a caller that reads the reminders itself and then hands them to showReload with this ticket.
std::optional<CalendarViewModel::ReloadTicket> CalendarViewModel::beginReload()
{
    m_remindersFromSharedRead = false;
    return takeTicket();
}

std::optional<CalendarViewModel::ReloadTicket> CalendarViewModel::takeTicket()
{
    if (!hasFullAccess())
        return std::nullopt;
    // The raised number invalidates earlier tickets: once 8 is given out, showRead turns 7 away.
    // Without full access the number stays, and so do the tickets already out.
    return ReloadTicket{++m_reloadGeneration, rangeStart(), rangeEnd()};
}

void CalendarViewModel::showReload(const ReloadTicket &ticket, const QList<ReminderPtr> &reminders)
{
    // Dropped even if the ticket turns out to be stale, so the next step reads the reminders
    // again.
    m_reminders.reset();
    showRead(ticket, &reminders, EventRead::Whole);
}

// Updates one reminder in the published list without reading the store: it is replaced, removed or
// appended. It takes no ticket, so a reload under way still publishes when it finishes. Before
// anything has been shown there is no list to update.
void CalendarViewModel::showSavedReminder(const ReminderPtr &saved)
{
    // The reminders kept for a step of the range hold the object before the write.
    m_reminders.reset();
    if (!m_shownRange)
        return;
    std::optional<PlannedItem> placed;
    // As a reload places them: completed ones too, those of hidden lists not.
    if (!isHidden(*saved, m_shownHidden)) {
        const std::optional<Date> due = dueDate(*saved);
        // The range is half-open: a reminder due exactly at its end belongs to the next range.
        if (due && m_shownRange->first <= *due && *due < m_shownRange->second)
            placed = PlannedItem::reminder(saved, *due, plannedDuration(*saved));
    }
    const QString identifier = saved->calendarItemIdentifier();
    QList<PlannedItem> items = m_items;
    bool changed = false;
    // Starting after the events leaves them untouched, so the event count and the longest length
    // in the copied shape stay true.
    for (qsizetype index = m_itemsShape.events; index < items.size(); ++index) {
        const PlannedItem::ReminderCase *shown = items.at(index).asReminder();
        if (!shown || shown->reminder->calendarItemIdentifier() != identifier)
            continue;
        // The first match takes the new item and empties placed, so a further match with the same
        // identifier is removed. The index steps back after a removal: with entry 4 gone, the
        // former entry 5 now stands at 4 and is looked at next.
        if (placed)
            items[index] = *std::exchange(placed, std::nullopt);
        else
            items.removeAt(index--);
        changed = true;
    }
    // Still set only when no match took it: the reminder was not on show and now belongs there.
    if (placed) {
        items.append(*placed);
        changed = true;
    }
    // The reminder was not shown and doesn't belong in the range, so views are spared a publish.
    if (!changed)
        return;
    // Every day keeps its events; only the days the reminder left or reached are laid out anew.
    ItemsShape shape = m_itemsShape;
    shape.kept = m_shownRange;
    publishItems(std::move(items), std::move(shape));
}

// Publishes a finished read. The ticket is checked before the events are read, so a stale one
// leaves the kept events as they are as well as the list.
void CalendarViewModel::showRead(const ReloadTicket &ticket, const QList<ReminderPtr> *reminders, EventRead read)
{
    if (ticket.generation != m_reloadGeneration || rangeStart() != ticket.start || rangeEnd() != ticket.end)
        return;
    const Date &start = ticket.start;
    const Date &end = ticket.end;
    const QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    const bool step = read == EventRead::Step;
    QList<PlannedItem> items = shownEventItems(step ? stepEvents(start, end) : readEvents(start, end), hidden);
    // Taken before the reminders are appended, so the size is the number of events and marks where
    // reminders begin. The longest length covers all kept events, including hidden ones, so it can
    // be larger than needed but not too small for those shown.
    ItemsShape shape{items.size(), m_events->longest, std::nullopt, m_events->allDay};
    // The days that stay through a step keep their items where their events stayed and the
    // same calendars are hidden.
    if (step && !m_shownEventsChanged && m_shownRange && hidden == m_shownHidden &&
        std::max(start, m_shownRange->first) < std::min(end, m_shownRange->second))
        shape.kept = std::pair(std::max(start, m_shownRange->first), std::min(end, m_shownRange->second));
    if (reminders)
        appendPlacedReminders(items, *reminders, hidden, start, end);
    // Replaced only now, because stepEvents and the test above compare with the range shown
    // before. Going from 5 to 12 to 6 to 13 with nothing changed, the kept days are 6 to 12.
    m_shownRange = std::pair(start, end);
    m_shownHidden = hidden;
    m_shownEventsChanged = false;
    publishItems(std::move(items), std::move(shape));
}

// Gives candidates, not an exact answer: callers must still test each item against the span. With
// a longest event of 2 hours and a span from 9:00, events starting from 7:00 on are included, and
// the reminders come along whatever their time. Without a known longest length the whole list is
// returned.
QList<PlannedItem> CalendarViewModel::itemsNear(Date from, Date to) const
{
    const std::optional<double> longest = m_itemsShape.longestEvent;
    if (!longest)
        return m_items;
    // The events in order of start that may reach into the span, then the placed reminders.
    const auto events = m_items.begin() + m_itemsShape.events;
    const Date earliest = from.addingSeconds(-*longest);
    const auto first = std::partition_point(m_items.begin(), events,
                                            [earliest](const PlannedItem &item) { return item.start() < earliest; });
    const auto last = std::partition_point(first, events, [to](const PlannedItem &item) { return item.start() < to; });
    QList<PlannedItem> near(first, last);
    near.append(QList<PlannedItem>(events, m_items.end()));
    return near;
}

// True only when the span lies wholly within the kept days and no reminder touches it, now or in
// the list before. When a reminder moves from Tuesday to Thursday, the old spans rule out Tuesday
// and the new ones Thursday.
bool CalendarViewModel::keptFromTickBefore(Date from, Date to) const
{
    const std::optional<std::pair<Date, Date>> &kept = m_itemsShape.kept;
    if (!kept || from < kept->first || kept->second < to)
        return false;
    const auto touches = [from, to](const std::pair<Date, Date> &span) {
        // Both ends are inclusive, so a reminder that ends at midnight also counts against the day
        // that starts then.
        return !(to < span.first) && !(span.second < from);
    };
    return std::none_of(m_reminderSpans.begin(), m_reminderSpans.end(), touches) &&
        std::none_of(m_reminderSpansBefore.begin(), m_reminderSpansBefore.end(), touches);
}

void CalendarViewModel::appendPlacedReminders(QList<PlannedItem> &items, const QList<ReminderPtr> &reminders,
                                              const QSet<QString> &hidden, Date start, Date end) const
{
    PlacedLengths lengths(*this);
    for (const ReminderPtr &reminder : reminders) {
        if (isHidden(*reminder, hidden))
            continue;
        const std::optional<Date> due = dueDate(*reminder);
        // Completed reminders are placed too, while those without a due date are left out. They
        // follow the events in the order given, unsorted.
        if (due && start <= *due && *due < end)
            items.append(PlannedItem::reminder(reminder, *due, lengths.of(*reminder)));
    }
}

// Differs from the range's list: completed reminders are left out, today also gathers the overdue
// ones, and the result is sorted by start. Reminders passed in given save the read and the wait.
QCoro::Task<QList<PlannedItem>> CalendarViewModel::loadDayItems(Date day, bool includeUndatedToday,
                                                                std::optional<QList<ReminderPtr>> given)
{
    const Date dayStart = m_calendar.startOfDay(day);
    const Date dayEnd = m_calendar.startOfNextDay(dayStart).value_or(dayStart);
    const bool today = m_calendar.isSameDay(day, m_clock.now());
    QList<PlannedItem> items = visibleEventItems(dayStart, dayEnd, m_settings.hiddenCalendarIDs());

    std::optional<QList<ReminderPtr>> fetched = std::move(given);
    if (!fetched) {
        QCoro::Task<std::optional<QList<ReminderPtr>>> fetch = fetchReminders();
        fetched = co_await fetch;
        if (!fetched)
            co_return QList<PlannedItem>();
    }
    const QList<ReminderPtr> reminders = std::move(*fetched);

    // Read afresh because the setting may have changed during the wait; the events above were
    // filtered with the earlier value.
    const QSet<QString> hidden = m_settings.hiddenCalendarIDs();
    PlacedLengths lengths(*this);
    for (const ReminderPtr &reminder : reminders) {
        if (reminder->isCompleted() || isHidden(*reminder, hidden))
            continue;
        const std::optional<Date> due = dueDate(*reminder);
        if (!due) {
            // Placed at the end of the day, which is later than any due date accepted below, so
            // undated reminders sort after the dated ones.
            if (includeUndatedToday && today)
                items.append(PlannedItem::reminder(reminder, dayEnd, lengths.of(*reminder)));
            continue;
        }
        // For today, a reminder due yesterday at 18:00 is included and keeps that date; for any
        // other day it must be due within the day itself.
        if (*due < dayEnd && (*due >= dayStart || today))
            items.append(PlannedItem::reminder(reminder, *due, lengths.of(*reminder)));
    }
    sortPlannedItemsByStart(items);
    co_return items;
}

std::optional<PlannedItem> CalendarViewModel::plannedItem(const CalendarItemPtr &item) const
{
    if (const EventPtr event = std::dynamic_pointer_cast<Event>(item))
        return PlannedItem::event(event);
    // A reminder without a due date has no place in time and gives none.
    if (const ReminderPtr reminder = std::dynamic_pointer_cast<Reminder>(item)) {
        if (const std::optional<Date> due = dueDate(*reminder))
            return PlannedItem::reminder(reminder, *due, plannedDuration(*reminder));
    }
    return std::nullopt;
}

std::optional<QString> CalendarViewModel::defaultEventCalendar() const
{
    const QList<StoreCalendar> writable = m_storeGateway.writableEventCalendars();
    // The chosen calendar counts only while it is among the writable ones; after that the first
    // writable calendar is used, and with none there is no default.
    if (const std::optional<QString> chosen = m_settings.defaultEventCalendarID()) {
        const bool available = std::any_of(writable.begin(), writable.end(), [&chosen](const StoreCalendar &calendar) {
            return calendar.identifier == *chosen;
        });
        if (available)
            return chosen;
    }
    if (writable.isEmpty())
        return std::nullopt;
    return writable.first().identifier;
}

// --- Reading the loaded items -----------------------------------------------------------------

CalendarViewModel::DaySummary CalendarViewModel::daySummary(Date day) const
{
    return summarizeDay(m_items, day, m_calendar, m_clock.now());
}

CalendarViewModel::PeriodSummary CalendarViewModel::periodSummary(Date start, Date end) const
{
    return summarizePeriod(m_items, start, end, m_calendar, m_clock.now());
}

QList<PlannedItem> CalendarViewModel::dayColumnItems(Date day) const
{
    const Date dayStart = m_calendar.startOfDay(day);
    const Date dayEnd = m_calendar.startOfNextDay(dayStart).value_or(dayStart);
    QList<PlannedItem> items;
    for (const PlannedItem &item : m_items) {
        const Date start = item.start();
        // Only the start decides the day: an event from 23:00 to 1:00 appears in the first day's
        // column and not in the next one's.
        if (!item.isAllDay() && dayStart <= start && start < dayEnd)
            items.append(item);
    }
    return items;
}

QList<LaidOutItem> CalendarViewModel::dayColumnLayout(Date day)
{
    // Reduced to the start of the day so that any moment of one day asks for the same layout. The
    // tick passed along changes with each publish, which sets layouts of older items apart.
    const Date dayStart = m_calendar.startOfDay(day);
    return m_columnLayouts.layout(dayStart, m_reloadTick, [this, dayStart] { return dayColumnItems(dayStart); });
}

// --- Failure reports --------------------------------------------------------------------------

void CalendarViewModel::showError(const QString &message) const
{
    // Without a toast handler the message is dropped.
    if (m_errorToast)
        m_errorToast(message);
}

// The store is reset, and the moment recorded, before the user is told.
void CalendarViewModel::presentSaveError(const QString &message)
{
    m_storeGateway.store().reset();
    m_storeGateway.setLastReset(m_clock.now());
    showError(localizedFormat(u"Не удалось сохранить изменение: %@", u"Couldn't save the change: %@", {message}));
}

// Leaves the store alone, unlike presentSaveError: the reminder itself was written and only the
// local duration or position was not.
void CalendarViewModel::presentLocalMetadataError(const QString &message)
{
    showError(localizedFormat(
        u"Изменение сохранено в напоминаниях, но локальную длительность/позицию Talvor записать не удалось: %@ "
        u"После восстановления хранилища повторите действие.",
        u"The change was saved in your reminders, but Talvor couldn't save its local duration/position metadata: %@ "
        u"Repeat the action after repairing local storage.",
        {message}));
}
} // namespace talvor
