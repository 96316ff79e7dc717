/*
 * Puts a deleted item back into the calendar store from its journal copy while guarding against
 * making it twice. A restore first looks for the item in the store, then takes a lock in the
 * journal, recreates the item and completes the journal entry. A failure after the lock either
 * clears away what was created and ends the lock, or keeps the lock and leaves the question to the
 * user. Locks left by an interrupted restore are settled by settleInterruptedRestores() or met
 * again by the next restore of the same copy.
 */
#include "app/operations/DeletedItemRestore.h"

#include "app/operations/ModelReload.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/LocalizedText.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/ScheduleStore.h"
#include "planning/store/TravelTimeStore.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/DomainError.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "store/gateway/ProviderClass.h"

#include <QTimeZone>
#include <QUrl>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Words a refusal decided here, where there is a code but no error returned by the store.
QString storeErrorText(StoreError::Code code)
{
    return StoreError {code, {}, {}}.description();
}

} // namespace

QString UndoRestoreError::description() const
{
    switch (kind) {
    case Kind::OriginalCalendarUnavailable:
        return localizedFormat(
            u"Исходный календарь «%@» больше недоступен. Восстановление в другой аккаунт заблокировано.",
            u"The original calendar “%@” is no longer available. Restore into a different account was blocked.",
            {value});
    case Kind::UnrecognizedTimeZone:
        return localizedFormat(u"Часовой пояс «%@» из Undo-копии больше не распознаётся.",
                               u"The time zone “%@” in the Undo copy is no longer recognized.", {value});
    }
    return {};
}

// The recreate methods set at most one of the two; with neither set the result is null.
CalendarItemPtr DeletedItemRestore::Created::item() const
{
    if (event)
        return event;
    return reminder;
}

DeletedItemRestore::DeletedItemRestore(Services services) : m_services(std::move(services)) {}

// Without a hook every step goes ahead. A hook that answers false stops the restore on the spot
// with nothing undone: after Locked the lock stays, after Created the new item stays as well, just
// as an interruption at that point would leave them.
bool DeletedItemRestore::proceed(RestoreStep step) const
{
    return !m_services.proceed || m_services.proceed(step);
}

void DeletedItemRestore::showError(const QString &message)
{
    m_services.toasts.show(message, true);
}

// Goes to the store directly, past the gateway's own resetStore(), and then gives the gateway the
// time of this reset.
void DeletedItemRestore::resetStoreNow()
{
    m_services.storeGateway.store().reset();
    m_services.storeGateway.setLastReset(m_services.clock.now());
}

QCoro::Task<bool> DeletedItemRestore::restoreLastDeleted()
{
    const QList<DeletedItem> &items = m_services.journal.items();
    if (items.isEmpty())
        co_return false;
    // A copy held by an unfinished restore hides no older one; only when every copy is held
    // does the newest come up, to be found in the store or settled by the user.
    const RecentlyDeletedStore::RestoreIDs &held = m_services.journal.restoreInProgressIDs();
    // The newest copy is last, so the search runs backwards. Of A, B and C with C held, B is
    // taken; with all three held the search ends at crend() and C is taken.
    const auto free = std::find_if(items.crbegin(), items.crend(),
                                   [&held](const DeletedItem &item) { return !held.contains(item.id); });
    QCoro::Task<bool> restoring = restoreDeletedItem(free != items.crend() ? *free : items.last());
    co_return co_await restoring;
}

QCoro::Task<> DeletedItemRestore::settleInterruptedRestores()
{
    // A copy of the set, not a reference: the loop ends and completes restores, which changes the
    // journal's own set, and it suspends in between.
    const RecentlyDeletedStore::RestoreIDs held = m_services.journal.restoreInProgressIDs();
    bool completed = false;
    for (const QUuid &id : held) {
        // Read again on each round, because the await below lets other work change the list.
        const QList<DeletedItem> &items = m_services.journal.items();
        const auto copy = std::ranges::find(items, id, &DeletedItem::id);
        // The lock has outlived its copy. Nothing is left to restore, so only the lock is dropped.
        if (copy == items.cend()) {
            std::ignore = m_services.journal.endRestore(id);
            continue;
        }
        // Copied out of the list before the await: findExisting() holds a reference to it while
        // suspended, and an element of the journal's list could move or vanish meanwhile.
        const DeletedItem found = *copy;
        QCoro::Task<Presence> looking = findExisting(found);
        const Presence presence = co_await looking;
        // Created from its stored text, the item carries its original UID: not finding it by
        // that UID says that it was not created.
        const bool tellsAbsence = found.itemText && found.restoredAsStandaloneOccurrence != true;
        // A found item completes its entry, and an absent one gives up its lock only when
        // tellsAbsence holds. Other outcomes keep the lock for the user to settle.
        // completeRestore() stands left of the || so that it still runs when an earlier round has
        // already set `completed`.
        if (presence == Presence::Found)
            completed = m_services.journal.completeRestore(id, std::nullopt) || completed;
        else if (presence == Presence::Absent && tellsAbsence)
            std::ignore = m_services.journal.endRestore(id);
    }
    // One reload after the loop serves every entry completed in it; without a completion the
    // models stay as they are.
    if (completed) {
        QCoro::Task<> reloading = reloadModels();
        co_await reloading;
    }
}

// Asks the user whether the item came back, when neither the store nor the journal can tell. The
// actions run after this call has returned, so they hold the copy by value; they also hold `this`,
// which has to be alive when one is chosen.
void DeletedItemRestore::offerSettling(const DeletedItem &copy, const QString &message)
{
    ToastCenter::Action back {localized(u"Вернулось", u"It's back"), [this, copy] { toggleRestoredMark(copy, true); }};
    // The lock has to go first: with it still held, restoreDeletedItem() would end at this same
    // question again.
    ToastCenter::Action retry {localized(u"Повторить", u"Try again"), [this, copy] {
                                   if (!m_services.journal.endRestore(copy.id)) {
                                       showError(localized(u"Не удалось обновить журнал Undo.",
                                                           u"Couldn't update the Undo journal."));
                                       return;
                                   }
                                   // Runs to its end on its own.
                                   std::ignore = restoreDeletedItem(copy);
                               }};
    m_services.toasts.show(message, true, {back, retry});
}

// Takes the copy by value, since callers pass an element of the journal's list and that list can
// change while the coroutine is suspended. Returns true only when the item is in the store and its
// journal entry is completed.
QCoro::Task<bool> DeletedItemRestore::restoreDeletedItem(DeletedItem copy)
{
    // The search comes before the checks of the copy itself, so an item already in the store
    // completes its entry even if the copy is too old to restore or still locked.
    QCoro::Task<Presence> looking = findExisting(copy);
    switch (co_await looking) {
    case Presence::Found: {
        QCoro::Task<bool> completing = completeFound(copy);
        co_return co_await completing;
    }
    case Presence::Ambiguous:
        showError(copy.kind == DeletedItem::Kind::Event
                      ? localized(u"Найдено несколько совпадений. Проверьте восстановление в приложении календаря.",
                                  u"Multiple matches were found. Check recovery in your calendar app.")
                      : localized(u"Найдено несколько совпадений. Проверьте восстановление в приложении напоминаний.",
                                  u"Multiple matches were found. Check recovery in your reminders app."));
        co_return false;
    // Kept apart from Absent: a list that couldn't be read says nothing about the reminder, and
    // going on could create a second one.
    case Presence::Unreadable:
        showError(localized(u"Не удалось прочитать напоминания, поэтому ничего не восстановлено. Проверьте доступ "
                            u"Talvor к напоминаниям и повторите.",
                            u"The reminders couldn't be read, so nothing was restored. Check Talvor's access to "
                            u"your reminders and try again."));
        co_return false;
    case Presence::Absent:
        break;
    }

    // From here to the completion nothing is awaited: no other work can change the journal or
    // the store in between.
    if (!copy.isRestorable()) {
        showError(localized(u"Эта копия Undo создана старой версией Talvor и может не содержать все поля. "
                            u"Автоматическое восстановление заблокировано, чтобы не создать урезанный элемент.",
                            u"This Undo copy was created by an older Talvor version and may not contain every field. "
                            u"Automatic restore was blocked to avoid creating an incomplete item."));
        co_return false;
    }
    // The lock is there but the item was not found, so an earlier attempt stopped somewhere
    // between locking and completing. Only the user can say whether it is safe to create the item
    // again.
    if (m_services.journal.restoreInProgressIDs().contains(copy.id)) {
        offerSettling(copy,
                      localizedFormat(u"Восстановление «%@» могло завершиться перед сбоем. Проверьте календарь и "
                                      u"напоминания: элемент вернулся?",
                                      u"Restoring “%@” may have completed before an interruption. Check your "
                                      u"calendar and reminders: is it back?",
                                      {copy.title}));
        co_return false;
    }
    // Locked before the store is touched. If the work stops between creation and completion, the
    // lock remains as a trace, and the next attempt asks instead of creating a second item.
    if (!m_services.journal.beginRestore(copy.id)) {
        showError(localized(u"Не удалось записать защитное состояние восстановления. Действие отменено.",
                            u"Couldn't persist the restore safety state. The action was cancelled."));
        co_return false;
    }
    if (!proceed(RestoreStep::Locked))
        co_return false;

    const Created created = copy.kind == DeletedItem::Kind::Event ? recreateEvent(copy) : recreateReminder(copy);
    if (created.failure) {
        failAfterLock(copy, created);
        co_return false;
    }
    if (!proceed(RestoreStep::Created))
        co_return false;

    // Not null here: when the recreate methods report no failure, they return the item they made.
    const CalendarItemPtr item = created.item();
    // The journal entry is completed only for an item that has an external identifier and a
    // calendar. If either is missing, or the journal refuses, the new item is taken back.
    const bool completed = !item->externalIdentifier().isEmpty() && item->calendar() &&
        m_services.journal.completeRestore(copy.id, receiptFor(copy, *item));
    if (!completed) {
        QCoro::Task<> rollingBack = rollBack(copy, created);
        co_await rollingBack;
        co_return false;
    }
    if (!proceed(RestoreStep::Completed))
        co_return false;
    // Awaiting is allowed again from here, as the item is saved and its journal entry completed.
    QCoro::Task<> reloading = reloadModels();
    co_await reloading;
    // Links are rekeyed and the planning sync is requested only after the entry, with its receipt
    // if it has one, is in the journal and the models have reloaded. Both hooks may be left empty.
    if (m_services.rekeyLinks) {
        QCoro::Task<> rekeying = m_services.rekeyLinks();
        co_await rekeying;
    }
    if (m_services.requestPlanningSync)
        m_services.requestPlanningSync();
    co_return true;
}

// Looks for the item a copy was made from. Events are searched without suspending, while reminders
// need an awaited read of the store, so `copy` has to stay alive in the caller until the task
// ends.
QCoro::Task<DeletedItemRestore::Presence> DeletedItemRestore::findExisting(const DeletedItem &copy)
{
    if (copy.kind == DeletedItem::Kind::Event)
        co_return findEvent(copy);
    // A copy without an external identifier has nothing to be searched by.
    if (!copy.originalExternalID)
        co_return Presence::Absent;
    QCoro::Task<Result<QList<ReminderPtr>, StoreGatewayError>> reading = m_services.storeGateway.verifiedReminders();
    const Result<QList<ReminderPtr>, StoreGatewayError> reminders = co_await reading;
    if (!reminders)
        co_return Presence::Unreadable;
    const auto matches = std::ranges::count_if(reminders.value(), [&copy](const ReminderPtr &reminder) {
        if (reminder->externalIdentifier() != *copy.originalExternalID)
            return false;
        const std::optional<StoreCalendar> &list = reminder->calendar();
        // The lists have to agree as well: a copy that names no list matches only a reminder
        // without one.
        return list ? copy.calendarID == list->identifier : !copy.calendarID;
    });
    // No match is Absent, one is Found, and two or more are Ambiguous, because nothing here could
    // choose between them.
    co_return matches == 0 ? Presence::Absent : matches == 1 ? Presence::Found : Presence::Ambiguous;
}

DeletedItemRestore::Presence DeletedItemRestore::findEvent(const DeletedItem &copy)
{
    // An occurrence back in its series is found by its identity only: its external identifier
    // is the whole series'.
    if (copy.restoredAsStandaloneOccurrence == true && copy.originalEventLinkKey)
        return m_services.storeGateway.resolveEvent(*copy.originalEventLinkKey) ? Presence::Found : Presence::Absent;
    if (!copy.originalExternalID || !copy.calendarID ||
        m_services.storeGateway.calendarAccess() != StoreGateway::Access::FullAccess)
        return Presence::Absent;
    // The identifier alone doesn't decide. The same one on a reminder, or on an event in another
    // calendar, is passed over.
    const QList<CalendarItemPtr> items = m_services.storeGateway.store().calendarItems(*copy.originalExternalID);
    const auto matches = std::ranges::count_if(items, [&copy](const CalendarItemPtr &item) {
        return item->entityType() == EntityType::Event && item->calendar() &&
            item->calendar()->identifier == *copy.calendarID;
    });
    return matches == 0 ? Presence::Absent : matches == 1 ? Presence::Found : Presence::Ambiguous;
}

// Closes the entry of an item that is already in the store. Nothing was created, so there is no
// receipt, and neither the rekeying of links nor the planning sync follows.
QCoro::Task<bool> DeletedItemRestore::completeFound(const DeletedItem &copy)
{
    if (!m_services.journal.completeRestore(copy.id, std::nullopt)) {
        showError(localized(u"Не удалось обновить журнал Undo.", u"Couldn't update the Undo journal."));
        co_return false;
    }
    // The calendar reloads for both kinds, because a reminder can have a place on it too; a
    // reminder's own model reloads before it.
    if (copy.kind == DeletedItem::Kind::Reminder) {
        QCoro::Task<> reloading = m_services.reminders.reload();
        co_await reloading;
    }
    QCoro::Task<> reloading = m_services.calendar.reload();
    co_await reloading;
    co_return true;
}

void DeletedItemRestore::recordCreation(bool eventItem, bool succeeded)
{
    const DiagnosticFeature feature = eventItem ? DiagnosticFeature::Calendar : DiagnosticFeature::Reminders;
    if (succeeded) {
        m_services.diagnostics.recordFeatureUsedLater(feature, DiagnosticOperation::CreateItem,
                                                      DiagnosticOutcome::Success);
        return;
    }
    DiagnosticsCenter *center = &m_services.diagnostics;
    // Queued, so the failure is recorded from the center's event loop and not in the middle of the
    // restore. The lambda holds the center and not `this`, and with the center as context the call
    // is dropped if the center is destroyed first.
    QMetaObject::invokeMethod(
        center,
        [center, feature] {
            center->recordOperationFailure(feature, DiagnosticOperation::CreateItem,
                                           DiagnosticErrorCode::StoreWriteFailure,
                                           DiagnosticErrorCategory::Unexpected, std::nullopt);
        },
        Qt::QueuedConnection);
}

// Recreates the event from its stored text where that can be used, else field by field. The
// calendar and the time zone are checked before anything is written. If the event is saved but its
// travel time is not, the result carries both the event and a failure, which lets failAfterLock()
// remove the event again.
DeletedItemRestore::Created DeletedItemRestore::recreateEvent(const DeletedItem &copy)
{
    EventStore &store = m_services.storeGateway.store();
    // Until the save, nothing has reached the store and the lock may go.
    const auto released = [](QString description) { return Created {{}, {}, Failure {std::move(description), true}}; };

    std::optional<StoreCalendar> calendar;
    if (copy.calendarID) {
        // A calendar that is gone is not replaced by the default one, which could belong to
        // another account.
        calendar = store.calendar(*copy.calendarID);
        if (!calendar || !calendar->allows(EntityType::Event))
            return released(
                UndoRestoreError {UndoRestoreError::Kind::OriginalCalendarUnavailable, *copy.calendarID}.description());
    }
    QString zone;
    if (copy.timeZoneIdentifier) {
        // A zone Qt doesn't know stops the restore, also for a copy that would be recreated from
        // its text. A copy without a zone leaves `zone` empty.
        if (!QTimeZone(copy.timeZoneIdentifier->toUtf8()).isValid())
            return released(UndoRestoreError {UndoRestoreError::Kind::UnrecognizedTimeZone, *copy.timeZoneIdentifier}
                                .description());
        zone = *copy.timeZoneIdentifier;
    }
    // A missing start becomes the present moment and a missing end one hour after the start: with
    // only a start of 10:00, the event ends at 11:00.
    const Date start = copy.start.value_or(m_services.clock.now());
    const Date end = copy.end.value_or(start.addingSeconds(3600));
    // Still unset only when the copy named no calendar, since a named one that can't be used has
    // already returned.
    if (!calendar)
        calendar = store.defaultCalendar(EntityType::Event);
    if (!calendar || !calendar->allowsContentModifications)
        return released(storeErrorText(StoreError::Code::CalendarReadOnly));

    const EventPtr event = store.newEvent();
    // An occurrence restored on its own can't go this way: its UID is that of the whole series, so
    // it is built below as a new event from the copy's fields.
    if (copy.itemText && copy.restoredAsStandaloneOccurrence != true) {
        // The item as it was stored: the same UID and every property, modelled or not.
        event->setCalendar(*calendar);
        const auto written = store.restoreItemText(event, copy.itemText->toUtf8());
        recordCreation(true, written.hasValue());
        if (!written)
            return Created {{}, {}, Failure {written.error().description(), false}};
        // The text went straight to the store and not through the gateway's saveEvent(), so the
        // gateway is told of the event here.
        m_services.storeGateway.indexEvents({event});
        if (!m_services.travelTimes.setMinutes(copy.travelMinutes, event->externalIdentifier()))
            return Created {{}, event, Failure {DomainError {u"RestoreTravelMetadata"_s, 1}.description(), false}};
        return Created {{}, event, std::nullopt};
    }
    event->setTitle(copy.title);
    event->setAllDay(copy.isAllDay);
    event->setStartDate(start);
    event->setEndDate(end);
    event->setCalendar(*calendar);
    event->setAvailability(Availability(copy.availabilityRaw.value_or(0)));
    event->setTimeZone(zone);
    const QString location = copy.location.value_or(QString());
    // An empty location counts as none, as do empty notes below.
    event->setLocation(location.isEmpty() ? std::nullopt : std::optional<QString>(location));
    // Strict parsing doesn't repair a malformed address. It gives an invalid URL, and the event
    // then comes back without one instead of the restore failing.
    const QUrl url(copy.url.value_or(QString()), QUrl::StrictMode);
    event->setUrl(url.isValid() && !url.isEmpty() ? url.toString() : QString());
    event->setNotes(copy.notes.isEmpty() ? std::nullopt : std::optional<QString>(copy.notes));
    // The occurrence comes back alone, outside any series.
    StoreGateway::setAlarm(std::nullopt, *event);
    event->setRecurrenceRules({});
    // Applied after the plain fields, so a value carried here replaces one set above, such as the
    // cleared alarm. Nothing is saved yet, so a failure still releases the lock.
    if (copy.restorableFields) {
        if (const auto applied = copy.restorableFields->applyTo(*event); !applied)
            return released(applied.error().description());
    }
    const auto saved = m_services.storeGateway.saveEvent(event);
    recordCreation(true, saved.hasValue());
    // A failed save may still have written: the lock stays until the user has looked.
    if (!saved)
        return Created {{}, {}, Failure {saved.error().description(), false}};
    if (!m_services.travelTimes.setMinutes(copy.travelMinutes, event->externalIdentifier()))
        return Created {{}, event, Failure {DomainError {u"RestoreTravelMetadata"_s, 1}.description(), false}};
    return Created {{}, event, std::nullopt};
}

// Follows the same plan as recreateEvent(), with a row in the schedule store in place of the
// travel time: checks first, then the save, then the row. A failure before the save releases the
// lock, and one from the save on keeps it or hands back the reminder for removal.
DeletedItemRestore::Created DeletedItemRestore::recreateReminder(const DeletedItem &copy)
{
    EventStore &store = m_services.storeGateway.store();
    // Until the save, nothing has reached the store and the lock may go.
    const auto released = [](QString description) { return Created {{}, {}, Failure {std::move(description), true}}; };

    if (copy.isOnCalendar) {
        // Asked before the reminder exists. Otherwise a schedule store that can't be written would
        // show only after the save, and the new reminder would have to be removed again.
        if (const auto writable = m_services.schedules.ensureWritable(); !writable)
            return released(writable.error().description());
    }
    std::optional<StoreCalendar> list;
    if (copy.calendarID) {
        const QList<StoreCalendar> lists = m_services.storeGateway.writableReminderLists();
        // Only writable lists are searched, so a list that still exists but has become read-only
        // is reported as unavailable too.
        const auto found = std::ranges::find(lists, *copy.calendarID, &StoreCalendar::identifier);
        if (found == lists.end())
            return released(
                UndoRestoreError {UndoRestoreError::Kind::OriginalCalendarUnavailable, *copy.calendarID}.description());
        list = *found;
    } else {
        list = store.defaultCalendar(EntityType::Reminder);
        if (!list)
            return released(storeErrorText(StoreError::Code::NoCalendar));
    }
    if (!list->allowsContentModifications)
        return released(storeErrorText(StoreError::Code::CalendarReadOnly));

    const ReminderPtr reminder = store.newReminder();
    reminder->setCalendar(*list);
    Result<void, StoreError> saved;
    // One branch writes to the store directly and the other through the gateway. Both leave their
    // outcome in `saved`, so the recording and the failure below serve the two alike.
    if (copy.itemText) {
        // The reminder as it was stored: the same UID and every property, modelled or not.
        saved = store.restoreItemText(reminder, copy.itemText->toUtf8());
    } else {
        reminder->setTitle(copy.title);
        if (!copy.notes.isEmpty())
            reminder->setNotes(copy.notes);
        reminder->setDueDateComponents(copy.dueComponents);
        StoreGateway::setAlarm(std::nullopt, *reminder);
        if (copy.restorableFields) {
            if (const auto applied = copy.restorableFields->applyTo(*reminder); !applied)
                return released(applied.error().description());
        }
        saved = m_services.storeGateway.saveReminder(reminder);
    }
    recordCreation(false, saved.hasValue());
    // A failed save may still have written: the lock stays until the user has looked.
    if (!saved)
        return Created {{}, {}, Failure {saved.error().description(), false}};

    // Read after the save, because the schedule row is stored under the identifier the reminder
    // has now.
    const QString externalID = reminder->externalIdentifier();
    std::optional<QString> metadataFailure;
    // Not a failure here: restoreDeletedItem() refuses an item without an external identifier and
    // rolls it back.
    if (externalID.isEmpty()) {
        // Nothing to attach the metadata to.
    } else if (copy.isOnCalendar) {
        if (const auto placed = m_services.schedules.setSchedule(externalID, copy.plannedStart, copy.duration, true);
            !placed)
            metadataFailure = placed.error().description();
    } else if (copy.hasScheduleMetadata == true) {
        // The reminder had a row but no place on the calendar, so only its duration is put back
        // and no planned start is written.
        if (const auto stored = m_services.schedules.setDuration(externalID, copy.duration); !stored)
            metadataFailure = stored.error().description();
    }
    // The reminder goes along with the failure, so that failAfterLock() can remove it.
    if (metadataFailure)
        return Created {reminder, {}, Failure {*metadataFailure, false}};
    return Created {reminder, {}, std::nullopt};
}

// Records that the item now goes by another identifier, together with the planning data that
// belongs to it. An item that was A and came back as B gets a receipt from A to B. One restored
// from its text keeps its UID, so there is no change to record and the entry completes without a
// receipt.
std::optional<PlanningRecreationReceipt> DeletedItemRestore::receiptFor(const DeletedItem &copy,
                                                                        const CalendarItem &item) const
{
    const QString newExternalID = item.externalIdentifier();
    // A copy that names no calendar cannot vouch for a receipt's calendar: it completes
    // without one.
    if (!copy.originalExternalID || !copy.calendarID || newExternalID.isEmpty() || !item.calendar() ||
        newExternalID == *copy.originalExternalID)
        return std::nullopt;
    PlanningRecreationReceipt receipt;
    receipt.id = QUuid::createUuid();
    receipt.kind = copy.kind;
    receipt.oldExternalID = *copy.originalExternalID;
    receipt.newExternalID = newExternalID;
    receipt.calendarID = item.calendar()->identifier;
    receipt.providerClass = providerClass(item.calendar()->source.type);
    receipt.plannedStart = copy.plannedStart;
    receipt.duration = copy.duration;
    receipt.isOnCalendar = copy.isOnCalendar;
    receipt.oldEventLinkKey = copy.originalEventLinkKey;
    // The cast relies on this check. Only events have a link key, and if no identity can be made
    // the receipt still goes out, without a new key.
    if (item.entityType() == EntityType::Event) {
        if (const auto identity = EventLinkIdentity::of(static_cast<const Event &>(item)))
            receipt.newEventLinkKey = identity->encoded();
    }
    return receipt;
}

// Decides what becomes of the lock when recreating has failed. A refusal before the save has
// releasesLock set, so the lock ends and a plain error is shown. A failed save has it unset, so
// the lock stays and the user is asked. If an item came back with the failure, the flag is not
// looked at: the lock ends only when that item could be removed.
void DeletedItemRestore::failAfterLock(const DeletedItem &copy, const Created &created)
{
    // Drops the store's cached state left by the failed attempt before anything is removed.
    resetStoreNow();
    const bool createdSomething = created.reminder || created.event;
    const bool release =
        createdSomething ? removeCreatedCopy(copy, created.reminder, created.event) : created.failure->releasesLock;
    // endRestore() is called only when the lock may go. If the journal can't end it, the lock
    // counts as held and the user is asked as well.
    const bool held = !release || !m_services.journal.endRestore(copy.id);
    if (held)
        offerSettling(copy, localizedFormat(u"Не удалось однозначно завершить восстановление «%@»: %@ Проверьте "
                                            u"календарь и напоминания: элемент вернулся?",
                                            u"Couldn't conclusively finish restoring “%@”: %@ Check your calendar "
                                            u"and reminders: is it back?",
                                            {copy.title, created.failure->description}));
    else
        showError(localizedFormat(u"Не удалось восстановить «%@»: %@", u"Couldn't restore “%@”: %@",
                                  {copy.title, created.failure->description}));
}

// Takes back an item that was created but whose journal entry could not be completed. The item is
// removed before the lock ends: with the lock gone and the item still there, a retry could make a
// second one. If the removal fails, the lock therefore stays.
QCoro::Task<> DeletedItemRestore::rollBack(const DeletedItem &copy, const Created &created)
{
    if (!removeCreatedCopy(copy, created.reminder, created.event))
        showError(localized(u"Не удалось подтвердить журнал Undo и удалить созданную копию. Повтор заблокирован: "
                            u"сначала проверьте приложения календаря и напоминаний.",
                            u"Talvor couldn't confirm the Undo journal or remove the created copy. Retry is blocked "
                            u"until you check your calendar and reminders apps."));
    else if (m_services.journal.endRestore(copy.id))
        showError(localized(u"Восстановление отменено: журнал Undo не сохранился. Копия, возвращённая в календари или "
                            u"напоминания, удалена; после восстановления хранилища можно повторить.",
                            u"Restore was rolled back because the Undo journal couldn't be saved. The copy put back in "
                            u"your calendars or reminders was deleted; retry after repairing storage."));
    else
        showError(localized(u"Копия, возвращённая в календари или напоминания, удалена, но защитную блокировку снять "
                            u"не удалось. Проверьте локальное хранилище.",
                            u"The copy put back in your calendars or reminders was deleted, but the safety lock "
                            u"couldn't be cleared. Check local storage."));
    // Reached in all three cases, so the models show what the store holds whether or not the item
    // could be removed.
    QCoro::Task<> reloading = reloadModels();
    co_await reloading;
}

// The reminders the helper returns are not needed here, so its result is dropped.
QCoro::Task<> DeletedItemRestore::reloadModels()
{
    QCoro::Task<std::optional<QList<ReminderPtr>>> reloading =
        reloadRemindersAndCalendar(m_services.storeGateway, m_services.reminders, m_services.calendar);
    co_await reloading;
}

// Removes what a restore has created, with its planning data. True means that there was an item
// and it is gone; the callers end the lock only on that answer.
bool DeletedItemRestore::removeCreatedCopy(const DeletedItem &copy, const ReminderPtr &reminder, const EventPtr &event)
{
    bool removed = true;
    if (reminder) {
        const QString externalID = reminder->externalIdentifier();
        // Under the deleted reminder's own UID the row is the one it left behind, as it was.
        const bool ownRow = copy.originalExternalID == externalID;
        // The row goes before the reminder. If it can't be removed, the && below skips the
        // reminder's removal, so the two stay together and the caller keeps the lock.
        if ((copy.isOnCalendar || copy.hasScheduleMetadata == true) && !externalID.isEmpty() && !ownRow)
            removed = m_services.schedules.removeSchedule(externalID).hasValue();
        removed = removed && m_services.storeGateway.removeReminder(reminder).hasValue();
    } else if (event) {
        // Read before the deletion, for the travel time entry that is cleared after it.
        const QString externalID = event->externalIdentifier();
        removed = m_services.storeGateway.deleteEvent(event).hasValue();
        if (removed) {
            // A stale entry under a fresh identifier is harmless; the removal does not hang on it.
            std::ignore = m_services.travelTimes.setMinutes(std::nullopt, externalID);
        }
    }
    // A failed removal may leave the store's cached state changed, so that state is dropped before
    // the caller reports.
    if (!removed) {
        resetStoreNow();
        return false;
    }
    // `removed` starts out true, so a call with neither a reminder nor an event gets its false
    // from here.
    return reminder || event;
}

// Writes the user's answer to the journal. Marking as restored completes the entry without a
// receipt, because the identifier the item came back with isn't known here; the other answer ends
// the lock, so the copy can be restored again.
void DeletedItemRestore::toggleRestoredMark(const DeletedItem &copy, bool markRestored)
{
    const bool saved = markRestored ? m_services.journal.completeRestore(copy.id, std::nullopt)
                                    : m_services.journal.endRestore(copy.id);
    if (!saved)
        showError(localized(u"Не удалось обновить журнал Undo.", u"Couldn't update the Undo journal."));
    else if (markRestored)
        m_services.toasts.show(
            localized(u"Копия отмечена как уже восстановленная.", u"The copy was marked as already restored."), false);
    else
        m_services.toasts.show(localized(u"Повтор восстановления снова разрешён.", u"Restore retry is allowed again."),
                               false);
}

} // namespace talvor
