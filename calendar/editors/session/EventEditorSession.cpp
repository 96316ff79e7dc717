/*
 * Runs the writes behind an open editor: saving, with or without invitations, overwriting or
 * re-creating after a conflict, deleting, and returning a reminder to its list. Each of these
 * passes through one busy flag, raised by begin() and lowered by end(), so a second request during
 * a write is dropped. The work is coroutines, and the session can be destroyed while one is
 * suspended, so members are touched after a wait only once a QPointer shows it still exists. The
 * conflict itself lives in the calendar model, while the session remembers which copy it belongs
 * to. A successful write closes the editor only if it still shows the copy that was written.
 */
#include "calendar/editors/session/EventEditorSession.h"

#include "core/LocalizedText.h"
#include "reminders/model/RemindersViewModel.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreGateway.h"

#include <QPointer>

#include <algorithm>

namespace talvor {
namespace {

using Outcome = StoreGateway::RevisionCheck::Outcome;

QString itemChangedElsewhere()
{
    return localized(u"Запись изменилась или была удалена в другом приложении. Talvor не перезаписал новую версию. "
                     u"Закройте редактор, откройте запись заново и повторите изменения.",
                     u"This item changed or was deleted in another app. Talvor didn't overwrite the newer version. "
                     u"Close the editor, reopen the item, and apply your changes again.");
}

// A copy without an item, or one whose item is an event, answers false before the reminder is
// dereferenced.
bool repeatingReminder(const EditTarget &target)
{
    return target.item && target.item->asReminder() && target.item->asReminder()->reminder->hasRecurrenceRules();
}

} // namespace

EventEditorSession::EventEditorSession(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    connect(&m_services.calendar, &CalendarViewModel::editorConflictChanged, this,
            &EventEditorSession::conflictChanged);
}

void EventEditorSession::setEventEditor(std::optional<EditTarget> target)
{
    // Setting a copy with the same id keeps the conflict, as when a save stores the edited values
    // of the copy already open. Closing the editor or opening a copy with another id drops it, so
    // it can't show against the wrong item.
    const bool otherCopy = !target || !m_eventEditor || target->id != m_eventEditor->id;
    if (otherCopy)
        clearConflict();
    m_eventEditor = std::move(target);
    Q_EMIT eventEditorChanged();
}

std::optional<EventEditorSession::EditorConflict> EventEditorSession::conflict() const
{
    // The model holds one conflict with no mention of a copy, so the owner's id decides whether it
    // concerns the open one. An unset owner equals no id and gives none.
    if (!m_eventEditor || m_conflictOwner != m_eventEditor->id)
        return std::nullopt;
    return m_services.calendar.editorConflict();
}

bool EventEditorSession::canRecreate() const
{
    return m_eventEditor && !repeatingReminder(*m_eventEditor);
}

QList<StoreCalendar> EventEditorSession::writableEventCalendars() const
{
    return m_services.calendar.storeGateway().writableEventCalendars();
}

bool EventEditorSession::begin()
{
    // Every caller that gets true must reach end() on each path where the session survives, or all
    // later writes are refused. Callers therefore test their own preconditions before this call,
    // not after it.
    if (m_saving)
        return false;
    m_saving = true;
    Q_EMIT eventEditorSavingChanged();
    return true;
}

void EventEditorSession::end()
{
    m_saving = false;
    Q_EMIT eventEditorSavingChanged();
}

void EventEditorSession::clearConflict()
{
    m_conflictOwner.reset();
    m_services.calendar.setEditorConflict(std::nullopt);
}

void EventEditorSession::claimConflict(const EditTarget &target)
{
    // Called after a failed write, which may have failed for reasons other than a conflict; then
    // there is nothing to claim. The signal is sent here too because one the model sent during the
    // write may have come before the owner was set, when conflict() still answered none.
    if (m_services.calendar.editorConflict()) {
        m_conflictOwner = target.id;
        Q_EMIT conflictChanged();
    }
}

void EventEditorSession::closeIf(const QUuid &id)
{
    // The user may have opened another item while the write was running: if copy A finishes saving
    // while B is open, B stays.
    if (m_eventEditor && m_eventEditor->id == id)
        setEventEditor(std::nullopt);
}

void EventEditorSession::setInviteOutcome(std::optional<InviteOutcome> outcome)
{
    // An outcome has no equality: every store notifies.
    m_inviteOutcome = std::move(outcome);
    Q_EMIT inviteOutcomeChanged();
}

QCoro::Task<> EventEditorSession::afterWrite(bool reloadReminders)
{
    const QPointer<EventEditorSession> self(this);
    // The steps run in sequence, each awaited before the next: reminders, then event links, then
    // the planning sync. The two callbacks are optional and skipped when unset.
    if (reloadReminders) {
        QCoro::Task<> reloading = m_services.reminders.reload();
        co_await reloading;
        if (!self)
            co_return;
    }
    if (m_services.rekeyEventLinks) {
        QCoro::Task<> rekeying = m_services.rekeyEventLinks();
        co_await rekeying;
        if (!self)
            co_return;
    }
    if (m_services.requestPlanningSync)
        m_services.requestPlanningSync();
}

QCoro::Task<bool> EventEditorSession::saveWithoutInvitations(const EditTarget &target)
{
    // The target is taken by reference across a suspension, so the caller has to keep it alive
    // until the task ends; the callers here hold it in their own coroutine frames.
    if (!target.item) {
        QCoro::Task<bool> creating = m_services.calendar.createEvent(target);
        co_return co_await creating;
    }
    QCoro::Task<bool> saving = m_services.calendar.saveEdit(target, false);
    co_return co_await saving;
}

QCoro::Task<bool> EventEditorSession::saveWithInvitations(const EditTarget &target, bool &reloadReminders)
{
    const QPointer<EventEditorSession> self(this);
    // This starting value also covers an unset sendInvitations: the switch then breaks out to the
    // plain save below.
    InviteOutcome outcome = InviteOutcome::needsAccount();
    if (m_services.sendInvitations) {
        QCoro::Task<InviteOutcome> sending = m_services.sendInvitations(target);
        outcome = co_await sending;
        if (!self)
            co_return false;
    }
    switch (outcome.kind) {
    case InviteOutcome::Kind::Sent:
    case InviteOutcome::Kind::SavedWithoutInvitations:
        // The meeting reaches the calendar through its account; the reminders are as they were.
        reloadReminders = false;
        setInviteOutcome(std::move(outcome));
        co_return true;
    case InviteOutcome::Kind::Failed:
    case InviteOutcome::Kind::Uncertain:
    case InviteOutcome::Kind::PartialSuccess:
        // Answering false keeps the editor open with the user's copy, and no plain save is tried
        // after it.
        setInviteOutcome(std::move(outcome));
        co_return false;
    case InviteOutcome::Kind::NeedsAccount:
        break;
    }
    QCoro::Task<bool> saving = saveWithoutInvitations(target);
    const bool saved = co_await saving;
    // The account notice is published only once the plain save succeeded; a failed one leaves the
    // earlier outcome in place.
    if (self && saved)
        setInviteOutcome(std::move(outcome));
    co_return saved;
}

QCoro::Task<> EventEditorSession::saveEventEditor(EditTarget target)
{
    if (!begin())
        co_return;
    // The handed copy is the whole edit: a later "Overwrite with mine" writes this one.
    setEventEditor(target);
    const QPointer<EventEditorSession> self(this);
    bool reloadReminders = true;
    bool saved = false;
    if (target.sendInvitations && !target.invitees.isEmpty()) {
        QCoro::Task<bool> sending = saveWithInvitations(target, reloadReminders);
        saved = co_await sending;
    } else {
        QCoro::Task<bool> saving = saveWithoutInvitations(target);
        saved = co_await saving;
    }
    if (!self)
        co_return;
    if (!saved)
        claimConflict(target);
    // Runs after a failed save as well; only the closing below depends on success.
    QCoro::Task<> finishing = afterWrite(reloadReminders);
    co_await finishing;
    if (!self)
        co_return;
    if (saved)
        closeIf(target.id);
    end();
}

void EventEditorSession::reloadEventEditor()
{
    if (!m_eventEditor) {
        clearConflict();
        return;
    }
    // Looked up by the revision the copy was built from. When nothing is found there is no item
    // left to edit, so the editor closes.
    const CalendarItemPtr current = m_services.calendar.storeGateway().currentItem(m_eventEditor->revision);
    if (!current) {
        setEventEditor(std::nullopt);
        clearConflict();
        return;
    }
    if (const std::optional<PlannedItem> item = m_services.calendar.plannedItem(current)) {
        EditTargetSources sources;
        sources.storeGateway = &m_services.calendar.storeGateway();
        sources.travelTimes = m_services.travelTimes;
        sources.calendar = m_services.calendar.calendar();
        // The copy is built anew from the stored item, which discards the user's unsaved changes.
        setEventEditor(EditTarget::of(*item, sources));
    }
    clearConflict();
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // destroyed.
    QCoro::Task<> reloading = m_services.calendar.reload();
    Q_UNUSED(reloading);
}

QCoro::Task<> EventEditorSession::keepEventEditorChanges()
{
    // Without a conflict of the open copy there is nothing to keep: the revision check stands.
    if (!m_eventEditor || !conflict() || (conflict() == EditorConflict::Deleted && !canRecreate()) || !begin())
        co_return;
    // A copy is needed because the open editor can change or close while the write is suspended.
    const EditTarget target = *m_eventEditor;
    const QPointer<EventEditorSession> self(this);
    bool kept = false;
    if (conflict() == EditorConflict::Deleted) {
        QCoro::Task<bool> recreating = recreate(target);
        kept = co_await recreating;
    } else {
        // True marks the overwrite the user asked for; the ordinary save passes false.
        QCoro::Task<bool> saving = m_services.calendar.saveEdit(target, true);
        kept = co_await saving;
    }
    if (!self)
        co_return;
    QCoro::Task<> finishing = afterWrite();
    co_await finishing;
    if (!self)
        co_return;
    if (kept) {
        clearConflict();
        closeIf(target.id);
    }
    end();
}

QCoro::Task<bool> EventEditorSession::recreate(const EditTarget &target)
{
    if (target.item && target.item->asReminder()) {
        QCoro::Task<bool> recreating = recreateReminder(target);
        co_return co_await recreating;
    }
    EditTarget event = target;
    // Without its item and revision the copy is no longer tied to the deleted event and goes
    // through creation like a new one.
    event.item.reset();
    event.revision.reset();
    QCoro::Task<bool> creating = m_services.calendar.createEvent(event);
    co_return co_await creating;
}

QCoro::Task<bool> EventEditorSession::recreateReminder(const EditTarget &target)
{
    // The copy holds no rule of a repeating reminder: re-creating it would drop the series.
    if (repeatingReminder(target))
        co_return false;
    RemindersViewModel::NewReminder reminder;
    reminder.title = target.title;
    reminder.listID = target.calendarID;
    reminder.due = target.start;
    // The due date as the user had it: kept as loaded while the start did not move.
    reminder.dueComponents = target.reminderDueComponents(m_services.calendar.calendar());
    reminder.notes = target.notes;
    reminder.rule = target.makeRecurrenceRule();
    reminder.alertMinutes = target.alertMinutes;
    // A negative span is raised to zero: an end 30 minutes before the start gives -1800 seconds,
    // stored as 0.
    reminder.plannedDuration = std::max(target.end.secondsSince(target.start), 0.0);
    QCoro::Task<bool> adding = m_services.reminders.addReminder(std::move(reminder));
    co_return co_await adding;
}

CalendarItemPtr EventEditorSession::unchangedItem(const EditTarget &target)
{
    const StoreGateway::RevisionCheck check = m_services.calendar.storeGateway().checkRevision(target.revision);
    // Both conditions are needed: callers use the returned object directly and take null to mean
    // that the user has already been told.
    if (check.outcome != Outcome::Unchanged || !check.item) {
        m_services.toasts.show(itemChangedElsewhere(), true);
        return nullptr;
    }
    return check.item;
}

QCoro::Task<> EventEditorSession::deleteFromEventEditor(EditTarget target)
{
    if (!begin())
        co_return;
    const QPointer<EventEditorSession> self(this);
    bool deleted = false;
    if (target.item) {
        if (const CalendarItemPtr current = unchangedItem(target)) {
            // The type is read from the current store object, since the static casts below are
            // valid only for a matching type. If it differs from the copy's, or the callback is
            // unset, nothing is deleted and the editor stays open.
            const bool isReminder = current->entityType() == EntityType::Reminder;
            if (isReminder && target.item->asReminder() && m_services.deleteReminder) {
                QCoro::Task<bool> deleting = m_services.deleteReminder(std::static_pointer_cast<Reminder>(current));
                deleted = co_await deleting;
            } else if (!isReminder && target.item->asEvent() && m_services.deleteEvent) {
                QCoro::Task<bool> deleting =
                    m_services.deleteEvent(PlannedItem::event(std::static_pointer_cast<Event>(current)));
                deleted = co_await deleting;
            }
        }
    }
    if (!self)
        co_return;
    if (deleted)
        closeIf(target.id);
    end();
}

QCoro::Task<> EventEditorSession::returnReminderToList(EditTarget target)
{
    if (!target.item || !target.item->asReminder() || !begin())
        co_return;
    const QPointer<EventEditorSession> self(this);
    bool returned = false;
    if (const CalendarItemPtr current = unchangedItem(target);
        current && current->entityType() == EntityType::Reminder) {
        // The reference points into the coroutine's own target, so it stays valid across the wait.
        // Start and duration come from the copy's item, the reminder from the store.
        const PlannedItem::ReminderCase &placed = *target.item->asReminder();
        const ReminderPtr reminder = std::static_pointer_cast<Reminder>(current);
        // The model reports a failed write itself.
        QCoro::Task<bool> unscheduling =
            m_services.calendar.unscheduleReminder(PlannedItem::reminder(reminder, placed.start, placed.duration));
        returned = co_await unscheduling;
    }
    if (!self)
        co_return;
    // The list is read again even when the reminder was not returned.
    QCoro::Task<> reloading = m_services.reminders.reload();
    co_await reloading;
    if (!self)
        co_return;
    if (returned)
        closeIf(target.id);
    end();
}

} // namespace talvor
