// Saving the event editor's copies: new events, and edits checked against other programs.

#include "calendar/model/CalendarViewModel.h"

#include "planning/edittarget/EditTarget.h"
#include "planning/edittarget/EditTargetWriter.h"
#include "calendar/model/LossyEdits.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/ScheduleStore.h"
#include "preferences/AppSettings.h"
#include "planning/store/TravelTimeStore.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/ProviderClass.h"
#include "core/SlotMarker.h"

#include <QPointer>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

// Turns empty text into no value, so a blank field is written as absent rather than as an empty
// string. Text made only of spaces is not empty and passes through.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QString calendarNotWritable()
{
    return localized(u"Выбранный календарь больше недоступен для записи.", u"The selected calendar is no longer writable.");
}

// The event's identity as the identity journal records it; none without one.
std::optional<EventIdentityJournal::Endpoint> identityEndpoint(const Event &event)
{
    // Both parts are required: the identity names the event, and the calendar's source supplies
    // the provider class. Callers must handle an event that has neither an identity nor a calendar
    // to record.
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(event);
    if (!identity || !event.calendar())
        return std::nullopt;
    return EventIdentityJournal::Endpoint{*identity, providerClass(event.calendar()->source.type), nonEmpty(event.title())};
}

// Posts the record to the event loop of the diagnostics object instead of running it inside the
// failed save. Feature and operation are captured by value because the call outlives this
// function. Qt drops the posted call if the diagnostics object is destroyed first.
void recordFailure(DiagnosticsCenter &diagnostics, DiagnosticFeature feature, DiagnosticOperation operation)
{
    QMetaObject::invokeMethod(
        &diagnostics,
        [&diagnostics, feature, operation] {
            // Every failure gets the same code and category; the store's own error text goes to
            // the user and is not passed on here.
            diagnostics.recordOperationFailure(feature, operation, DiagnosticErrorCode::StoreWriteFailure,
                                               DiagnosticErrorCategory::Unexpected, std::nullopt);
        },
        Qt::QueuedConnection);
}

} // namespace

// Returns the system zone's id only if Qt can build a valid zone from it, otherwise an empty
// string, so an unusable id is never written to an event.
QString CalendarViewModel::timedEventZone() const
{
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    return QTimeZone(zone).isValid() ? QString::fromUtf8(zone) : QString();
}

// Travel time lives in local settings, apart from the event, so this runs after the event has been
// saved and a failure here does not undo that save. A missing value is passed on as well, so that
// clearing the field in the editor reaches the settings.
void CalendarViewModel::keepTravelTime(const EditTarget &target, const QString &externalID)
{
    const std::optional<qint64> minutes =
        target.travelMinutes ? std::optional<qint64>(*target.travelMinutes) : std::nullopt;
    if (!m_travelTimes.setMinutes(minutes, externalID))
        showError(localized(u"Событие сохранено, но время в пути не удалось записать в настройки этого компьютера.",
                            u"The event was saved, but the travel time couldn't be stored in this computer's settings."));
}

// Runs the optional follow-up services. Permission is requested first, and only if the saved item
// has an alert, so the refresh starts after the user has been asked. Either service may be unset
// and is then skipped.
QCoro::Task<> CalendarViewModel::refreshAfterSave(bool alertSet)
{
    const QPointer<CalendarViewModel> self(this);
    if (alertSet && m_services.requestNotificationPermission) {
        QCoro::Task<> asking = m_services.requestNotificationPermission();
        co_await asking;
        if (!self)
            co_return;
    }
    if (m_services.refreshNotificationsAndWidgets) {
        QCoro::Task<> refreshing = m_services.refreshNotificationsAndWidgets();
        co_await refreshing;
    }
}

// Finds the calendar for a new event and presents the error itself when there is none. An
// explicitly chosen calendar that can't be written is refused, not replaced by the default one.
// The reload flag is set only when the default calendar is missing or read-only, telling
// createEvent to refresh before giving up.
std::optional<StoreCalendar> CalendarViewModel::calendarForNewEvent(const std::optional<QString> &calendarID,
                                                                   bool &reload)
{
    EventStore &store = m_storeGateway.store();
    // Reset first, so that the caller gets a defined value on every return path.
    reload = false;
    if (calendarID) {
        std::optional<StoreCalendar> calendar = store.calendar(*calendarID);
        // The calendar may have disappeared, become read-only or not take events since the editor
        // listed it, so all three are checked against the store now.
        if (!calendar || !calendar->allowsContentModifications || !calendar->allows(EntityType::Event)) {
            presentSaveError(calendarNotWritable());
            return std::nullopt;
        }
        return calendar;
    }
    std::optional<StoreCalendar> calendar = store.defaultCalendar(EntityType::Event);
    if (!calendar || !calendar->allowsContentModifications) {
        presentSaveError(StoreError{StoreError::Code::CalendarReadOnly, {}, {}}.description());
        reload = true;
        return std::nullopt;
    }
    return calendar;
}

// Saves synchronously and records the outcome for diagnostics. Since nothing suspends here,
// createEvent can go on using the view model right after the call.
bool CalendarViewModel::saveNewEvent(const EventPtr &event)
{
    if (auto saved = m_storeGateway.saveEvent(event); !saved) {
        recordFailure(m_diagnostics, DiagnosticFeature::Calendar, DiagnosticOperation::CreateItem);
        presentSaveError(saved.error().description());
        return false;
    }
    m_diagnostics.recordFeatureUsedLater(DiagnosticFeature::Calendar, DiagnosticOperation::CreateItem,
                                         DiagnosticOutcome::Success);
    return true;
}

// Builds a new event from the editor's copy, saves it, then stores the travel time, reloads and
// refreshes notifications. It returns true as soon as the event itself is in the store: a travel
// time that can't be kept, or a view model destroyed during the reload, does not make it false.
QCoro::Task<bool> CalendarViewModel::createEvent(EditTarget target)
{
    bool reloadAfterFailure = false;
    const std::optional<StoreCalendar> calendar = calendarForNewEvent(target.calendarID, reloadAfterFailure);
    if (!calendar) {
        if (reloadAfterFailure) {
            QCoro::Task<> reloading = reload();
            co_await reloading;
        }
        co_return false;
    }

    const EventPtr event = m_storeGateway.store().newEvent();
    event->setTitle(target.title);
    event->setAllDay(target.isAllDay);
    event->setStartDate(target.start);
    event->setEndDate(target.end);
    event->setCalendar(*calendar);
    EditTargetWriter::writeGuests(target, *event);
    event->setAvailability(target.availability);
    // A timed event keeps its instant when the user's zone changes; an all-day one floats.
    event->setTimeZone(target.isAllDay ? QString() : timedEventZone());
    event->setLocation(nonEmpty(target.location));
    // A URL that fails strict parsing is left out, and the rest of the event is still saved.
    event->setUrl(QUrl(target.url, QUrl::StrictMode).isValid() ? target.url : QString());
    // The emptiness test comes after the marker is appended, so it applies to the final text and
    // not to what the user typed.
    event->setNotes(nonEmpty(appendSlotMarker(target.notes, target.slotMarker)));
    StoreGateway::setAlarm(target.alertMinutes, *event);
    const std::optional<RecurrenceRule> rule = target.makeRecurrenceRule();
    event->setRecurrenceRules(rule ? QList<RecurrenceRule>{*rule} : QList<RecurrenceRule>());

    const QPointer<CalendarViewModel> self(this);
    if (!saveNewEvent(event)) {
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    // The identifier is read from the event after the save, so the travel time is filed under the
    // one the event has then.
    keepTravelTime(target, event->externalIdentifier());
    QCoro::Task<> reloading = reload();
    co_await reloading;
    // A new event without an alert skips the notification step, which is why the call below can
    // pass a plain true.
    if (!self || !target.alertMinutes)
        co_return true;
    QCoro::Task<> refreshing = refreshAfterSave(true);
    co_await refreshing;
    co_return true;
}

// Fetches the present state of the item for an overwrite. The result may be null, which saveEdit
// treats as a conflict. The item of the target must be set; saveEdit checks that before calling.
CalendarItemPtr CalendarViewModel::rereadItem(const EditTarget &target)
{
    if (target.revision)
        return m_storeGateway.currentItem(target.revision);
    // A copy without a revision names its item by the object it was built from.
    std::optional<ExternalEditRevision> revision;
    if (const PlannedItem::EventCase *event = target.item->asEvent())
        revision = StoreEditorRevision::eventRevision(*event->event);
    else
        revision = StoreEditorRevision::reminderRevision(*target.item->asReminder()->reminder);
    return m_storeGateway.currentItem(revision);
}

// Saves an edit only if the item is still the one the editor opened, or if the user chose to
// overwrite. It checks the revision, settles conflicts, hands over to the reminder or event path,
// then reloads and refreshes. True means that everything was saved; a reminder whose local
// metadata failed yields false although the store has the edit.
QCoro::Task<bool> CalendarViewModel::saveEdit(EditTarget target, bool overwrite)
{
    if (!target.item)
        co_return false;
    const StoreGateway::RevisionCheck check = m_storeGateway.checkRevision(target.revision);
    CalendarItemPtr current = check.item;
    // Without overwrite a changed item is dropped on purpose, which leads into the conflict
    // branch. With overwrite the edit is applied to the item as it is now, not to the outdated
    // copy.
    if (check.outcome != StoreGateway::RevisionCheck::Outcome::Unchanged)
        current = overwrite ? rereadItem(target) : nullptr;
    // Also reached with overwrite when the item can't be found again, so overwriting does not
    // bring a deleted item back.
    if (!current) {
        setEditorConflict(check.outcome == StoreGateway::RevisionCheck::Outcome::Deleted ? EditorConflict::Deleted
                                                                                           : EditorConflict::Changed);
        showError(localized(u"Запись изменили в другом приложении. Выберите в редакторе, какую версию оставить.",
                            u"The item changed in another app. Choose in the editor which version to keep."));
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    // An earlier attempt may have left a conflict showing; from here on there is an item to write
    // to.
    setEditorConflict(std::nullopt);

    const bool editsReminder = target.item->asReminder() != nullptr;
    // The casts below are static and unchecked, so the kind of the item found must match the kind
    // that was edited. A reminder edit whose lookup returned an event stops here.
    if ((current->entityType() == EntityType::Reminder) != editsReminder) {
        presentSaveError(localized(
            u"Запись изменилась или была удалена в другом приложении. Talvor не перезаписал новую версию. Закройте "
            u"редактор, откройте запись заново и повторите изменения.",
            u"This item changed or was deleted in another app. Talvor didn't overwrite the newer version. Close the "
            u"editor, reopen the item, and apply your changes again."));
        co_return false;
    }
    const QPointer<CalendarViewModel> self(this);
    EditSave outcome = EditSave::Failed;
    if (editsReminder) {
        outcome = saveReminderEdit(target, std::static_pointer_cast<Reminder>(current));
    } else {
        QCoro::Task<EditSave> saving = saveEventEdit(target, std::static_pointer_cast<Event>(current));
        outcome = co_await saving;
        if (!self)
            co_return false;
    }
    // Refused is returned before anything is written, so there is nothing to reload. Failed goes
    // on to the reload, which brings back the state of the store.
    if (outcome == EditSave::Refused)
        co_return false;
    QCoro::Task<> reloading = reload();
    co_await reloading;
    // SavedWithoutMetadata passes this test: the store has changed, so notifications are refreshed
    // even though the final result is false.
    if (outcome == EditSave::Failed || !self)
        co_return false;
    QCoro::Task<> refreshing = refreshAfterSave(target.alertMinutes.has_value());
    co_await refreshing;
    co_return outcome == EditSave::Saved;
}

// Writes the edit to the store and then to the local schedule. All checks come before the writer
// changes the reminder object, so a refused edit leaves the object as it was.
CalendarViewModel::EditSave CalendarViewModel::saveReminderEdit(const EditTarget &target, const ReminderPtr &reminder)
{
    if (auto writable = m_scheduleStore.ensureWritable(); !writable) {
        presentSaveError(writable.error().description());
        return EditSave::Failed;
    }
    const QString externalID = reminder->externalIdentifier();
    if (externalID.isEmpty()) {
        presentSaveError(ScheduleMutationError::missingStableIdentifier().description());
        return EditSave::Failed;
    }
    if (const std::optional<QString> refusal = lossyReminderEdit(target, *reminder)) {
        presentSaveError(*refusal);
        return EditSave::Refused;
    }
    // Stays empty when the target names no list; the writer then gets no list to move the reminder
    // to.
    std::optional<StoreCalendar> list;
    if (target.calendarID) {
        list = m_storeGateway.reminderList(*target.calendarID);
        if (!list || !list->allowsContentModifications) {
            presentSaveError(localized(u"Выбранный список больше недоступен для записи.",
                                       u"The selected reminder list is no longer writable."));
            return EditSave::Refused;
        }
    }

    EditTargetWriter::write(target, reminder, list, m_calendar);
    if (auto saved = m_storeGateway.saveReminder(reminder); !saved) {
        recordFailure(m_diagnostics, DiagnosticFeature::Reminders, DiagnosticOperation::EditItem);
        presentSaveError(saved.error().description());
        return EditSave::Failed;
    }
    m_diagnostics.recordFeatureUsedLater(DiagnosticFeature::Reminders, DiagnosticOperation::EditItem,
                                         DiagnosticOutcome::Success);
    // A reminder whose due date the edit cleared is no longer on the calendar.
    const bool onCalendar = reminder->dueDateComponents().has_value();
    // An end before the start counts as no duration: from 10:00 to 9:30 would be -1800 seconds and
    // is stored as 0.
    const double duration = std::max(target.end.secondsSince(target.start), 0.0);
    // The store already holds the edit at this point, so a failure is reported as a partial save
    // and not as a failed one.
    if (auto kept = m_scheduleStore.setSchedule(externalID, target.start, duration, onCalendar); !kept) {
        presentLocalMetadataError(kept.error().description());
        return EditSave::SavedWithoutMetadata;
    }
    return EditSave::Saved;
}

// Saves an event in the order check, journal, write, save, close the journal entry. The checks and
// the journal read the event while it still has its old values, so they must stay ahead of the
// writer.
QCoro::Task<CalendarViewModel::EditSave> CalendarViewModel::saveEventEdit(EditTarget target, EventPtr event)
{
    if (const std::optional<QString> refusal = lossyEventEdit(target, *event, m_calendar)) {
        presentSaveError(*refusal);
        co_return EditSave::Refused;
    }
    std::optional<StoreCalendar> calendar;
    if (target.calendarID) {
        calendar = m_storeGateway.store().calendar(*target.calendarID);
        if (!calendar || !calendar->allowsContentModifications || !calendar->allows(EntityType::Event)) {
            presentSaveError(calendarNotWritable());
            co_return EditSave::Refused;
        }
    }

    // An edit that may give the event another identity is journalled before the store write,
    // so that links and planning data can follow it.
    EventIdentityJournal &journal = m_storeGateway.identityJournal();
    // An event without a calendar counts as moved as soon as the target names one.
    const bool movesCalendar = calendar && (!event->calendar() || event->calendar()->identifier != calendar->identifier);
    std::optional<QUuid> receipt;
    // Moving to another calendar, switching between all-day and timed, or changing the recurrence
    // opens a receipt; other edits, such as a new title, do not. An event without a recordable
    // identity is saved without one.
    if (movesCalendar || target.isAllDay != event->isAllDay() || target.recurrenceChanged(m_calendar)) {
        if (const std::optional<EventIdentityJournal::Endpoint> before = identityEndpoint(*event)) {
            // If the old identity can't be recorded, the edit stops before the event is changed,
            // since its links could not be led to a new identity.
            auto recorded = journal.recordEdit(*before);
            if (!recorded) {
                presentSaveError(recorded.error().description());
                co_return EditSave::Failed;
            }
            receipt = *recorded;
        }
    }

    // Decided before the writer runs, because the test compares the event's old all-day state with
    // the one wanted.
    if (event->isAllDay() && !target.isAllDay && event->timeZone().isEmpty())
        event->setTimeZone(timedEventZone());
    // The writer applies the target to the event and returns the span that the save must be made
    // with.
    const Span span = EditTargetWriter::write(target, event, calendar, m_calendar);
    const QPointer<CalendarViewModel> self(this);
    QCoro::Task<Result<void, StoreError>> saving = m_storeGateway.store().saveEventAsync(event, span);
    const Result<void, StoreError> saved = co_await saving;
    if (!self)
        co_return saved ? EditSave::Saved : EditSave::Failed;
    if (!saved) {
        if (receipt) {
            // The failed save is what the user hears of; an open receipt left behind is settled
            // by the planning pass.
            std::ignore = journal.removeReceipt(*receipt);
        }
        recordFailure(m_diagnostics, DiagnosticFeature::Calendar, DiagnosticOperation::EditItem);
        presentSaveError(saved.error().description());
        co_return EditSave::Failed;
    }
    // Indexing waits for a successful save, so the index does not take in values that the store
    // rejected.
    m_storeGateway.indexEvents({event});
    m_diagnostics.recordFeatureUsedLater(DiagnosticFeature::Calendar, DiagnosticOperation::EditItem,
                                         DiagnosticOutcome::Success);
    if (receipt) {
        // The identity is taken again from the saved event and completes the receipt that holds
        // the old one. If the event no longer yields an identity, that is handled like a journal
        // error.
        const std::optional<EventIdentityJournal::Endpoint> after = identityEndpoint(*event);
        const Result<void, EventIdentityJournal::Error> completed =
            after ? journal.updateReceipt(*receipt, *after)
                  : Result<void, EventIdentityJournal::Error>(Failure{EventIdentityJournal::Error{}});
        // The event is already in the store, so the user is only told about the links and the edit
        // still counts as saved.
        if (!completed)
            showError(localizedFormat(u"Событие сохранено, но его связям может понадобиться немного времени, чтобы "
                                      u"обновиться: %@",
                                      u"The event was saved, but its links may need a moment to follow it: %@",
                                      {completed.error().description()}));
    }
    keepTravelTime(target, event->externalIdentifier());
    co_return EditSave::Saved;
}

} // namespace talvor
