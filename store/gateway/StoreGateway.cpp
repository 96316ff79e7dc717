/*
 * Stands between the program and the calendar store: it tracks access to events and reminders,
 * reads and writes them, checks whether an item has changed since a revision was taken, and
 * reports the outcome of many of its writes to diagnostics. Reads depend on the access last
 * published by refreshAccess or requestAccess, except where a method asks the store itself.
 * Blocking and coroutine variants of a write share their preparation and recording. Resets drop
 * what the store has read; resetStore limits their rate, while revision checks force one and
 * restart that limit.
 */
#include "store/gateway/StoreGateway.h"

#include "diagnostics/DiagnosticsCenter.h"
#include "platform/eventstore/CalendarQColor.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/GuardedEventDeletion.h"

#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace talvor {
namespace {

// The distant past: 0001-01-01 00:00:00 UTC.
constexpr Date distantPast(-63114076800.0);
// Calls to resetStore closer together than this, in seconds, are dropped.
constexpr double resetThrottleSeconds = 0.2;

Failure<StoreError> storeFailure(StoreError::Code code)
{
    return Failure{StoreError{code, {}, {}}};
}

QList<StoreCalendar> writable(const QList<StoreCalendar> &calendars)
{
    QList<StoreCalendar> result;
    std::copy_if(calendars.begin(), calendars.end(), std::back_inserter(result),
                 [](const StoreCalendar &calendar) { return calendar.allowsContentModifications; });
    return result;
}

// The moment is split into date components in the system time zone of the time of the call; no due
// date gives no components.
std::optional<DateComponents> dueComponents(std::optional<Date> due)
{
    if (!due)
        return std::nullopt;
    return DateComponents::floatingMinute(*due, QTimeZone::systemTimeZone());
}

} // namespace

// C++ initialises members in the order the class declares them, whatever the order here. m_clock
// and m_store read m_storeOptions, and m_resolver needs m_store and m_lookupHints, so the
// declarations must keep those dependencies. The parameter storeOptions has been moved from, which
// is why the member is used after it. A last reset in the distant past lets the first resetStore
// through.
StoreGateway::StoreGateway(DiagnosticsCenter &diagnostics, EventStore::Options storeOptions, QObject *parent)
    : QObject(parent),
      m_diagnostics(diagnostics),
      m_storeOptions(std::move(storeOptions)),
      m_clock(m_storeOptions.clock ? *m_storeOptions.clock : Clock::system()),
      m_store(std::make_unique<EventStore>(m_storeOptions)),
      m_lookupHints(std::nullopt, m_clock),
      m_resolver(*m_store, m_lookupHints),
      m_lastReset(distantPast)
{
}

StoreGateway::~StoreGateway() = default;

// Write-only access counts as denied, because the gateway has to read items as well as write them.
// The switch has no default, so a compiler can point out a status added later.
StoreGateway::Access StoreGateway::accessOf(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::NotDetermined:
        return Access::NotDetermined;
    case AuthorizationStatus::FullAccess:
        return Access::FullAccess;
    case AuthorizationStatus::Restricted:
    case AuthorizationStatus::Denied:
    case AuthorizationStatus::WriteOnly:
        break;
    }
    return Access::Denied;
}

// The new value is stored before the signal, so a slot that reads the access back sees it. Setting
// the same value again emits nothing.
void StoreGateway::setCalendarAccess(Access access)
{
    if (access == m_calendarAccess)
        return;
    m_calendarAccess = access;
    Q_EMIT calendarAccessChanged();
}

void StoreGateway::setReminderAccess(Access access)
{
    if (access == m_reminderAccess)
        return;
    m_reminderAccess = access;
    Q_EMIT reminderAccessChanged();
}

// Asks the store for both states afresh; calling it repeatedly emits no signal while nothing
// changes.
void StoreGateway::refreshAccess()
{
    setCalendarAccess(accessOf(m_store->authorizationStatus(EntityType::Event)));
    setReminderAccess(accessOf(m_store->authorizationStatus(EntityType::Reminder)));
}

// Asks for events first and for reminders once that is answered. The answer for events is
// published before the second request starts, so calendars can be shown while the user still
// decides about reminders.
QCoro::Task<> StoreGateway::requestAccess()
{
    // The gateway may be destroyed while a request waits for an answer. The pointer lives in the
    // coroutine's frame and turns null then, so it has to be tested after each co_await before any
    // member is touched.
    const QPointer<StoreGateway> self(this);
    QCoro::Task<bool> events = m_store->requestFullAccess(EntityType::Event);
    const bool eventsGranted = co_await events;
    if (!self)
        co_return;
    setCalendarAccess(eventsGranted ? Access::FullAccess : Access::Denied);
    QCoro::Task<bool> reminders = m_store->requestFullAccess(EntityType::Reminder);
    const bool remindersGranted = co_await reminders;
    if (!self)
        co_return;
    setReminderAccess(remindersGranted ? Access::FullAccess : Access::Denied);

    // One outcome stands for both requests: events granted but reminders refused is recorded as
    // denied.
    const DiagnosticOutcome outcome = eventsGranted && remindersGranted ? DiagnosticOutcome::Success : DiagnosticOutcome::Denied;
    DiagnosticsCenter *center = &m_diagnostics;
    // Queued, so the recording happens later from the event loop. The lambda captures the centre
    // and not the gateway, which may be gone by then; Qt drops the call if the centre itself is
    // destroyed first.
    QMetaObject::invokeMethod(
        center, [center, outcome] { center->recordOnboardingResult(DiagnosticOperation::PermissionRequest, outcome); },
        Qt::QueuedConnection);
}

void StoreGateway::resetStore()
{
    const Date now = m_clock.now();
    // Measured from the last reset that went through. With one at 10.00 s, a call at 10.15 s is
    // dropped (0.15 is not above 0.2) and one at 10.25 s passes. A dropped call is not made up for
    // later.
    if (!(now.secondsSince(m_lastReset) > resetThrottleSeconds))
        return;
    m_lastReset = now;
    // The store's reset keeps what it read of the calendars; those are dropped too.
    m_store->refreshSources();
    m_store->reset();
}

// Skips the throttle, since a revision compared with stale data could report an edited item as
// unchanged. It still notes the time, so a resetStore within the next 0.2 s is dropped as
// redundant.
void StoreGateway::resetForRevisionCheck()
{
    m_store->refreshSources();
    m_store->reset();
    m_lastReset = m_clock.now();
}

// An empty list can mean no access as well as no events. The events are indexed before they are
// handed out, as they are again after a successful saveEvent or moveEventAsync.
QList<EventPtr> StoreGateway::events(Date from, Date to)
{
    if (m_calendarAccess != Access::FullAccess)
        return {};
    QList<EventPtr> events = m_store->events(from, to);
    indexEvents(events);
    return events;
}

// Yields bare time ranges, so unlike events() there are no event objects to index.
QList<std::pair<Date, Date>> StoreGateway::busyTimes(Date from, Date to, const QSet<QString> &leftOutCalendars)
{
    if (m_calendarAccess != Access::FullAccess)
        return {};
    return m_store->busyTimes(from, to, leftOutCalendars);
}

// Without access the answer is an empty list, which a caller cannot tell from having no reminders;
// verifiedReminders keeps the two apart.
QCoro::Task<QList<ReminderPtr>> StoreGateway::allReminders()
{
    if (m_reminderAccess != Access::FullAccess)
        co_return QList<ReminderPtr>();
    QCoro::Task<QList<ReminderPtr>> fetch = m_store->reminders();
    QList<ReminderPtr> reminders = co_await fetch;
    co_return reminders;
}

// Asks the store for its authorization before and after the fetch instead of trusting
// m_reminderAccess, which may be out of date. The two failures differ in their second argument, 1
// before the fetch and 2 after it.
QCoro::Task<Result<QList<ReminderPtr>, StoreGatewayError>> StoreGateway::verifiedReminders()
{
    using Outcome = Result<QList<ReminderPtr>, StoreGatewayError>;
    if (m_store->authorizationStatus(EntityType::Reminder) != AuthorizationStatus::FullAccess)
        co_return Outcome(Failure{StoreGatewayError::of(StoreGatewayError::Kind::ReadUnavailable, 1)});
    QCoro::Task<QList<ReminderPtr>> fetch = m_store->reminders();
    QList<ReminderPtr> reminders = co_await fetch;
    // Access withdrawn during the fetch makes the store answer with nothing: not a real answer.
    if (m_store->authorizationStatus(EntityType::Reminder) != AuthorizationStatus::FullAccess)
        co_return Outcome(Failure{StoreGatewayError::of(StoreGatewayError::Kind::ReadUnavailable, 2)});
    co_return Outcome(std::move(reminders));
}

// Reads all reminders and returns the first match, or null. The identifier is taken by value
// because the coroutine still needs it after the fetch, when a caller's string may be gone.
QCoro::Task<ReminderPtr> StoreGateway::reminder(QString externalIdentifier)
{
    QCoro::Task<QList<ReminderPtr>> fetch = allReminders();
    const QList<ReminderPtr> reminders = co_await fetch;
    for (const ReminderPtr &reminder : reminders) {
        // Reminders without an external identifier are passed over, so an empty argument finds
        // nothing instead of the first of them.
        if (!reminder->externalIdentifier().isEmpty() && reminder->externalIdentifier() == externalIdentifier)
            co_return reminder;
    }
    co_return ReminderPtr();
}

// If several items share the external identifier, the first the store lists is taken; value(0) of
// an empty list is a null pointer.
CalendarItemPtr StoreGateway::calendarItem(const QString &externalIdentifier)
{
    if (externalIdentifier.isEmpty())
        return nullptr;
    // The store gives only items of the types it has full access to.
    return m_store->calendarItems(externalIdentifier).value(0);
}

QList<StoreCalendar> StoreGateway::writableEventCalendars()
{
    return writable(m_store->calendars(EntityType::Event));
}

QList<StoreCalendar> StoreGateway::writableReminderLists()
{
    if (m_reminderAccess != Access::FullAccess)
        return {};
    return writable(m_store->calendars(EntityType::Reminder));
}

std::optional<StoreCalendar> StoreGateway::reminderList(const QString &identifier)
{
    if (m_reminderAccess != Access::FullAccess)
        return std::nullopt;
    std::optional<StoreCalendar> list = m_store->calendar(identifier);
    // The lookup by identifier is not limited to reminder lists, so an event calendar's identifier
    // has to be turned away here.
    if (!list || !list->allows(EntityType::Reminder))
        return std::nullopt;
    return list;
}

// Does not reset the store itself; currentItem and checkRevision do so first in order to see the
// present state.
CalendarItemPtr StoreGateway::findItem(const ExternalEditRevision &revision)
{
    switch (revision.kind) {
    case ExternalEditRevision::Kind::Event:
        return StoreEditorRevision::findEvent(revision, *m_store);
    case ExternalEditRevision::Kind::Reminder: {
        CalendarItemPtr item = m_store->calendarItem(revision.identifier);
        // The store looks up any calendar item by this identifier, so an item of another type is
        // treated as not found. checkRevision relies on this for its casts.
        return item && item->entityType() == EntityType::Reminder ? item : nullptr;
    }
    case ExternalEditRevision::Kind::Contact:
        break;
    }
    return nullptr;
}

// Forces a reset first, so the item returned is read anew and not taken from what the store
// already held.
CalendarItemPtr StoreGateway::currentItem(const std::optional<ExternalEditRevision> &revision)
{
    if (!revision)
        return nullptr;
    resetForRevisionCheck();
    return findItem(*revision);
}

// The default result {} covers each case that is neither unchanged nor deleted: no revision given,
// a contact, no access, or an item that has changed. It names no item.
StoreGateway::RevisionCheck StoreGateway::checkRevision(const std::optional<ExternalEditRevision> &revision)
{
    using Outcome = RevisionCheck::Outcome;
    if (!revision)
        return {};
    resetForRevisionCheck();
    if (revision->kind == ExternalEditRevision::Kind::Contact)
        return {};
    // Without access the store shows nothing, which must not read as a deletion.
    const EntityType type = revision->kind == ExternalEditRevision::Kind::Event ? EntityType::Event : EntityType::Reminder;
    if (m_store->authorizationStatus(type) != AuthorizationStatus::FullAccess)
        return {};

    const CalendarItemPtr item = findItem(*revision);
    std::optional<ExternalEditRevision> current;
    // The casts hold because findItem returns either an event or an item whose type it has checked
    // to be a reminder. A null item leaves the current revision empty.
    if (item && item->entityType() == EntityType::Event)
        current = StoreEditorRevision::eventRevision(static_cast<const Event &>(*item));
    else if (item)
        current = StoreEditorRevision::reminderRevision(static_cast<const Reminder &>(*item));
    switch (ExternalEditRevision::compare(revision, current)) {
    case ExternalEditRevision::Comparison::Unchanged:
        // The item just read goes along with the verdict, so the caller can work on the very
        // object that was compared.
        return {Outcome::Unchanged, item};
    case ExternalEditRevision::Comparison::Deleted:
        return {Outcome::Deleted, nullptr};
    case ExternalEditRevision::Comparison::Changed:
        break;
    }
    return {};
}

// Looks the event up by the revision remembered for the old object, so that edits made to that
// object since do not mislead the search. The found object gets its own remembered revision, from
// which a later refetch can start. Null when the event has no revision or is not found.
EventPtr StoreGateway::refetchedEvent(const EventPtr &event)
{
    const std::optional<ExternalEditRevision> remembered = StoreEditorRevision::rememberedRevision(event);
    if (!remembered)
        return nullptr;
    EventPtr found = StoreEditorRevision::findEvent(*remembered, *m_store);
    if (found)
        StoreEditorRevision::rememberRevision(found);
    return found;
}

// Saves this one occurrence and leaves the rest of a series alone. Indexing waits for success, so
// a refused edit does not reach the index.
Result<void, StoreError> StoreGateway::saveEvent(const EventPtr &event)
{
    auto saved = m_store->saveEvent(event, Span::ThisEvent);
    if (saved)
        indexEvents({event});
    return saved;
}

// The event is changed before the first suspension, so a caller sees the new times on the object
// at once. They stay on it if the save fails.
QCoro::Task<Result<void, StoreError>> StoreGateway::moveEventAsync(EventPtr event, std::optional<bool> allDay, Date start, Date end)
{
    if (allDay)
        event->setAllDay(*allDay);
    event->setStartDate(start);
    event->setEndDate(end);
    QCoro::Task<Result<void, StoreError>> saving = m_store->saveEventAsync(event, Span::ThisEvent);
    const Result<void, StoreError> saved = co_await saving;
    if (saved)
        indexEvents({event});
    // An optional compares equal to false just when it holds false. So a move that makes the event
    // timed counts as scheduling, while true or no value counts as editing.
    recordWrite(DiagnosticFeature::Calendar, allDay == false ? DiagnosticOperation::ScheduleItem : DiagnosticOperation::EditItem,
                saved.hasValue());
    co_return saved;
}

// The outcome starts as success and is overwritten by the guarded deletion or by a failed removal,
// so both paths meet in one recorded write.
Result<void, StoreGatewayError> StoreGateway::deleteEvent(const EventPtr &event)
{
    Result<void, StoreGatewayError> outcome;
    if (GuardedEventDeletion::applies(*event)) {
        // Works from the store options and not from m_store.
        outcome = GuardedEventDeletion(m_storeOptions).run(event);
    } else if (auto removed = m_store->removeEvent(event, Span::ThisEvent); !removed) {
        outcome = Failure{StoreGatewayError::fromStore(removed.error())};
    }
    recordWrite(DiagnosticFeature::Calendar, DiagnosticOperation::DeleteItem, outcome.hasValue());
    return outcome;
}

QCoro::Task<Result<void, StoreGatewayError>> StoreGateway::deleteEventAsync(EventPtr event)
{
    // The guarded deletion runs to its end without suspending, even in this variant. deleteEvent
    // records the write itself, so returning here also keeps it from being counted twice.
    if (GuardedEventDeletion::applies(*event))
        co_return deleteEvent(event);
    QCoro::Task<Result<void, StoreError>> removing = m_store->removeEventAsync(event, Span::ThisEvent);
    const Result<void, StoreError> removed = co_await removing;
    recordWrite(DiagnosticFeature::Calendar, DiagnosticOperation::DeleteItem, removed.hasValue());
    if (!removed)
        co_return Failure{StoreGatewayError::fromStore(removed.error())};
    co_return {};
}

Result<ReminderPtr, StoreError>
StoreGateway::createReminder(const QString &title, const std::optional<StoreCalendar> &list, std::optional<Date> due,
                                const QString &notes, const std::optional<RecurrenceRule> &rule,
                                std::optional<int> alarmMinutes, const std::optional<DateComponents> &storedDue)
{
    // A failure at this point, such as a missing or read-only list, is returned without being
    // recorded, since no write was tried.
    auto reminder = unsavedReminder(title, list, due, notes, rule, alarmMinutes, storedDue);
    if (!reminder)
        return reminder;
    if (auto saved = saveReminderRecorded(*reminder, DiagnosticOperation::CreateItem); !saved)
        return Failure{saved.error()};
    return reminder;
}

// The parameters are values, not references as in createReminder: the coroutine's frame then owns
// them for as long as it is suspended.
QCoro::Task<Result<ReminderPtr, StoreError>>
StoreGateway::createReminderAsync(QString title, std::optional<StoreCalendar> list, std::optional<Date> due, QString notes,
                                  std::optional<RecurrenceRule> rule, std::optional<int> alarmMinutes,
                                  std::optional<DateComponents> storedDue)
{
    auto reminder = unsavedReminder(title, list, due, notes, rule, alarmMinutes, storedDue);
    if (!reminder)
        co_return reminder;
    QCoro::Task<Result<void, StoreError>> saving = saveReminderRecordedAsync(*reminder, DiagnosticOperation::CreateItem);
    if (const Result<void, StoreError> saved = co_await saving; !saved)
        co_return Failure{saved.error()};
    co_return reminder;
}

// Prepares the reminder for both createReminder and createReminderAsync, so the two cannot drift
// apart. Nothing reaches the store's data until the caller saves.
Result<ReminderPtr, StoreError>
StoreGateway::unsavedReminder(const QString &title, const std::optional<StoreCalendar> &list, std::optional<Date> due,
                              const QString &notes, const std::optional<RecurrenceRule> &rule, std::optional<int> alarmMinutes,
                              const std::optional<DateComponents> &storedDue)
{
    // The default list steps in when none is given; the write check below applies to either.
    const std::optional<StoreCalendar> target = list ? list : m_store->defaultCalendar(EntityType::Reminder);
    if (!target)
        return storeFailure(StoreError::Code::NoCalendar);
    if (!target->allowsContentModifications)
        return storeFailure(StoreError::Code::CalendarReadOnly);
    ReminderPtr reminder = m_store->newReminder();
    reminder->setTitle(title);
    // Empty notes are not set at all, so the reminder has no notes instead of an empty text.
    if (!notes.isEmpty())
        reminder->setNotes(notes);
    reminder->setCalendar(*target);
    // Stored components win over the plain date, which would otherwise be split anew in the system
    // time zone.
    reminder->setDueDateComponents(storedDue ? storedDue : dueComponents(due));
    if (rule)
        reminder->setRecurrenceRules({*rule});
    setAlarm(alarmMinutes, *reminder);
    return reminder;
}

Result<void, StoreError> StoreGateway::setReminderCompleted(const ReminderPtr &reminder, bool completed)
{
    reminder->setCompleted(completed);
    return saveReminderRecorded(reminder, DiagnosticOperation::EditItem);
}

// Not a coroutine itself: the flag is set during the call, and the task returned is that of the
// inner coroutine, which takes over the pointer and so keeps the reminder alive until the save
// ends.
QCoro::Task<Result<void, StoreError>> StoreGateway::setReminderCompletedAsync(ReminderPtr reminder, bool completed)
{
    reminder->setCompleted(completed);
    return saveReminderRecordedAsync(std::move(reminder), DiagnosticOperation::EditItem);
}

// No date clears the due date, and the write is recorded as scheduling all the same.
Result<void, StoreError> StoreGateway::setReminderDueDate(const ReminderPtr &reminder, std::optional<Date> due)
{
    reminder->setDueDateComponents(dueComponents(due));
    return saveReminderRecorded(reminder, DiagnosticOperation::ScheduleItem);
}

Result<void, StoreError> StoreGateway::moveReminder(const ReminderPtr &reminder, const StoreCalendar &list)
{
    reminder->setCalendar(list);
    return saveReminderRecorded(reminder, DiagnosticOperation::EditItem);
}

QCoro::Task<Result<void, StoreError>> StoreGateway::moveReminderAsync(ReminderPtr reminder, StoreCalendar list)
{
    reminder->setCalendar(list);
    return saveReminderRecordedAsync(std::move(reminder), DiagnosticOperation::EditItem);
}

// Saves without a diagnostic record, in contrast to saveReminderRecorded; a caller that wants the
// write counted has to see to that itself.
Result<void, StoreError> StoreGateway::saveReminder(const ReminderPtr &reminder)
{
    return m_store->saveReminder(reminder);
}

QCoro::Task<Result<void, StoreError>> StoreGateway::saveReminderAsync(ReminderPtr reminder)
{
    return m_store->saveReminderAsync(std::move(reminder));
}

Result<void, StoreError> StoreGateway::removeReminder(const ReminderPtr &reminder)
{
    auto removed = m_store->removeReminder(reminder);
    recordWrite(DiagnosticFeature::Reminders, DiagnosticOperation::DeleteItem, removed.hasValue());
    return removed;
}

QCoro::Task<Result<void, StoreError>> StoreGateway::removeReminderAsync(ReminderPtr reminder)
{
    QCoro::Task<Result<void, StoreError>> removing = m_store->removeReminderAsync(std::move(reminder));
    const Result<void, StoreError> removed = co_await removing;
    recordWrite(DiagnosticFeature::Reminders, DiagnosticOperation::DeleteItem, removed.hasValue());
    co_return removed;
}

// Common end of the blocking reminder edits. The caller names the operation, because the store's
// answer does not say what kind of change was saved.
Result<void, StoreError> StoreGateway::saveReminderRecorded(const ReminderPtr &reminder, DiagnosticOperation operation)
{
    auto saved = m_store->saveReminder(reminder);
    recordWrite(DiagnosticFeature::Reminders, operation, saved.hasValue());
    return saved;
}

// Records after the wait, when the outcome is known; the result is passed on unchanged.
QCoro::Task<Result<void, StoreError>> StoreGateway::saveReminderRecordedAsync(ReminderPtr reminder, DiagnosticOperation operation)
{
    QCoro::Task<Result<void, StoreError>> saving = m_store->saveReminderAsync(std::move(reminder));
    const Result<void, StoreError> saved = co_await saving;
    recordWrite(DiagnosticFeature::Reminders, operation, saved.hasValue());
    co_return saved;
}

// Replaces whatever alarms the item has by at most one. Removing index 0 until the list is empty
// works because the remaining alarms move down each time.
void StoreGateway::setAlarm(std::optional<int> minutesBefore, CalendarItem &item)
{
    while (!item.alarms().isEmpty())
        item.removeAlarm(0);
    // The offset is in seconds and negative for before: 15 minutes gives -(15 * 60) = -900.
    // Widening to 64 bits before multiplying avoids an int overflow, which would start above
    // 35,791,394 minutes. Zero still adds an alarm, while no value adds none.
    if (minutesBefore)
        item.addAlarm(Alarm::relative(-double(qint64(*minutesBefore) * 60)));
}

Result<StoreCalendar, StoreGatewayError> StoreGateway::createReminderList(const QString &title,
                                                                         const std::optional<QColor> &color)
{
    // The account is chosen in order of preference: that of the default reminder list, then the
    // first CalDAV account, then the first local one. With none of these, creation fails before
    // anything is written.
    std::optional<StoreSource> source;
    if (const std::optional<StoreCalendar> defaultList = m_store->defaultCalendar(EntityType::Reminder);
        defaultList && !defaultList->source.identifier.isEmpty())
        source = defaultList->source;
    const QList<StoreSource> sources = m_store->sources();
    // The order of this list is the order of preference, because a source once set is not
    // replaced.
    for (SourceType type : {SourceType::CalDAV, SourceType::Local}) {
        const auto found = std::ranges::find_if(sources, [type](const StoreSource &s) { return s.type == type; });
        if (!source && found != sources.end())
            source = *found;
    }
    if (!source)
        return Failure{StoreGatewayError::of(StoreGatewayError::Kind::NoAccountForReminderList)};

    StoreCalendar list = StoreCalendar::create(EntityType::Reminder, *source);
    list.title = title;
    if (color)
        list.color = calendarColor(*color);
    if (auto saved = m_store->saveCalendar(list); !saved)
        return Failure{StoreGatewayError::fromStore(saved.error())};
    return list;
}

// Writes through to the caller's list as well as the store. The result is true after a save, false
// when nothing differed, and a failure when the store refused; in that last case the list already
// carries the new values.
Result<bool, StoreError> StoreGateway::updateReminderList(StoreCalendar &list, const std::optional<QString> &title,
                                                             const std::optional<QColor> &color)
{
    bool changed = false;
    // An empty title is ignored, so a list cannot lose its name this way.
    if (title && !title->isEmpty() && *title != list.title) {
        list.title = *title;
        changed = true;
    }
    // Compared after calendarColor has converted the colour, the same form in which it is stored
    // on the list. Comparing the raw colour could report a change on each call.
    if (color && (!list.color.isValid() || list.color != calendarColor(*color))) {
        list.color = calendarColor(*color);
        changed = true;
    }
    // Sparing the store a save here avoids a needless write when the caller passes the present
    // title and colour.
    if (!changed)
        return false;
    if (auto saved = m_store->saveCalendar(list); !saved)
        return Failure{saved.error()};
    return true;
}

Result<void, StoreError> StoreGateway::removeReminderList(const StoreCalendar &list)
{
    return m_store->removeCalendar(list);
}

// Takes success and failure by different routes, both later than the call, so that diagnostics do
// not run in the middle of a store write.
void StoreGateway::recordWrite(DiagnosticFeature feature, DiagnosticOperation operation, bool succeeded)
{
    if (succeeded) {
        m_diagnostics.recordFeatureUsedLater(feature, operation, DiagnosticOutcome::Success);
        return;
    }
    DiagnosticsCenter *center = &m_diagnostics;
    // The lambda holds copies of the two enum values and the centre's address, nothing of the
    // gateway, which may therefore be destroyed before the queued call runs.
    QMetaObject::invokeMethod(
        center,
        [center, feature, operation] {
            center->recordOperationFailure(feature, operation, DiagnosticErrorCode::StoreWriteFailure,
                                           DiagnosticErrorCategory::Unexpected, std::nullopt);
        },
        Qt::QueuedConnection);
}

} // namespace talvor
