/*
 * Deletes events and reminders in a fixed order: check the item against the store, record an undo
 * copy in the journal, delete, then tidy up. Both deletions go on with the object the store gives
 * back, not the one the caller held, so the copy and the deletion concern the same version. The
 * journal entry links the steps: without one nothing is deleted, and its id is what a failed
 * deletion uses to withdraw it. A change in the order can lose an item without a copy or leave a
 * copy of an item that still exists.
 */
#include "app/operations/ItemDeletion.h"

#include "app/operations/UndoCopies.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/LocalizedText.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"

namespace talvor {
namespace {

QString copyNotSaved()
{
    return localized(u"Удаление отменено: не удалось сохранить копию для Undo",
                     u"Deletion was cancelled because the Undo copy couldn't be saved");
}

QString reminderChanged()
{
    return localized(u"Напоминание изменилось. Откройте его заново перед удалением.",
                     u"The reminder changed. Reopen it before deleting.");
}

QString eventChanged()
{
    return localized(u"Событие изменилось. Откройте его заново перед удалением.",
                     u"The event changed. Reopen it before deleting.");
}

} // namespace

// The fields are filled by position, so the four texts must keep the order in which the struct
// declares them. With the last two swapped, the button that deletes would read as the one that
// cancels.
OccurrenceDeletionQuestion OccurrenceDeletionQuestion::make()
{
    return {localized(u"Удалить только это событие?", u"Delete only this occurrence?"),
            localized(u"Остальные события серии останутся. Ctrl+Z восстановит удалённое событие отдельной копией, без "
                      u"повтора.",
                      u"The other occurrences will stay. Undo will restore this occurrence as a separate event "
                      u"without recurrence."),
            localized(u"Удалить это событие", u"Delete this occurrence"), localized(u"Отмена", u"Cancel")};
}

ItemDeletion::ItemDeletion(Services services) : m_services(std::move(services)) {}

void ItemDeletion::showError(const QString &message)
{
    m_services.toasts.show(message, true);
}

// Answers null unless the revision is unchanged, an item came with the check and that item is an
// event. The static cast below rests on that type test.
EventPtr ItemDeletion::currentEvent(const std::optional<ExternalEditRevision> &revision)
{
    const StoreGateway::RevisionCheck check = m_services.storeGateway.checkRevision(revision);
    if (check.outcome != StoreGateway::RevisionCheck::Outcome::Unchanged || !check.item ||
        check.item->entityType() != EntityType::Event)
        return nullptr;
    return std::static_pointer_cast<Event>(check.item);
}

// The expected revision is computed from the reminder passed in, so the caller must hand over the
// object it showed, not one it has just read again.
ReminderPtr ItemDeletion::currentReminder(const Reminder &reminder)
{
    const StoreGateway::RevisionCheck check =
        m_services.storeGateway.checkRevision(StoreEditorRevision::reminderRevision(reminder));
    if (check.outcome != StoreGateway::RevisionCheck::Outcome::Unchanged || !check.item ||
        check.item->entityType() != EntityType::Reminder)
        return nullptr;
    return std::static_pointer_cast<Reminder>(check.item);
}

// Runs three steps that can each refuse: the reason against deleting, the making of the copy and
// the journal entry. A returned copy is therefore already in the journal, and on an empty answer
// the caller must stop without a toast of its own, because one was shown here.
template <typename Item> std::optional<DeletedItem> ItemDeletion::recordCopy(const Item &item)
{
    if (const std::optional<QString> reason = m_services.undoCopies.deletionCancellationReason(item)) {
        showError(*reason);
        return std::nullopt;
    }
    Result<DeletedItem, QString> copy = m_services.undoCopies.makeUndoCopy(item);
    if (!copy) {
        showError(copy.error());
        return std::nullopt;
    }
    if (!m_services.journal.record(*copy)) {
        showError(copyNotSaved());
        return std::nullopt;
    }
    return std::move(*copy);
}

QCoro::Task<bool> ItemDeletion::deleteEvent(PlannedItem item)
{
    if (const PlannedItem::EventCase *shown = item.asEvent()) {
        const EventPtr current = currentEvent(StoreEditorRevision::rememberedRevision(shown->event));
        if (!current) {
            showError(eventChanged());
            co_return false;
        }
        // From here on the stored event replaces the shown one.
        item = PlannedItem::event(current);
        if (UndoCopies::isOccurrence(*current)) {
            // Asked before the question, so that the user does not confirm a deletion that would
            // be refused anyway. recordCopy() asks again later, because the answer may have
            // changed while the question was open.
            if (const std::optional<QString> reason = m_services.undoCopies.deletionCancellationReason(item)) {
                showError(*reason);
                co_return false;
            }
            // The answer may come much later: the event must still be what the user was asked about.
            const std::optional<ExternalEditRevision> asked = StoreEditorRevision::eventRevision(*current);
            QCoro::Task<bool> asking = m_services.confirmOccurrenceDeletion(OccurrenceDeletionQuestion::make());
            if (!co_await asking)
                co_return false;
            // Compared with the revision taken just before the question, so an edit made while the
            // alert was open ends the deletion before any copy is recorded.
            const EventPtr answered = currentEvent(asked);
            if (!answered) {
                showError(eventChanged());
                co_return false;
            }
            item = PlannedItem::event(answered);
        }
    } else {
        const PlannedItem::ReminderCase *placed = item.asReminder();
        const ReminderPtr current = currentReminder(*placed->reminder);
        if (!current) {
            showError(reminderChanged());
            co_return false;
        }
        // Only the reminder is exchanged for the stored one; the start and duration stay those of
        // the placement on the calendar.
        item = PlannedItem::reminder(current, placed->start, placed->duration);
    }
    const std::optional<DeletedItem> copy = recordCopy(item);
    if (!copy)
        co_return false;
    QCoro::Task<bool> deleting = m_services.calendar.deleteItem(item);
    if (co_await deleting) {
        // The journal is trimmed only after a successful deletion. A failed trim is told but does
        // not change the result, since the item is gone: the method still answers true.
        if (!m_services.journal.pruneExpired(m_services.clock.now()))
            showError(localized(u"Элемент удалён, но журнал Undo не удалось сократить. Копия сохранена.",
                                u"The item was deleted, but the Undo journal couldn't be trimmed. Its copy was kept."));
        QCoro::Task<> reloading = m_services.reminders.reload();
        co_await reloading;
        co_return true;
    }
    // A single occurrence may be gone although the deletion reported failure, so its copy stays as
    // the way back. For other items the copy is withdrawn, otherwise Undo would offer to restore
    // something that still exists.
    if (copy->restoredAsStandaloneOccurrence == true)
        showError(localized(u"Не удалось подтвердить удаление. Копия для восстановления сохранена.",
                            u"Deletion could not be confirmed. The recovery copy was kept."));
    else if (!m_services.journal.remove(copy->id))
        showError(localized(u"Элемент не удалён, но журнал Undo требует проверки",
                            u"The item wasn't deleted, but the Undo journal needs attention"));
    co_return false;
}

QCoro::Task<bool> ItemDeletion::deleteReminder(ReminderPtr reminder)
{
    // The parameter is overwritten with the stored reminder, or with null when it changed, so it
    // must not be used before the check below.
    reminder = currentReminder(*reminder);
    if (!reminder) {
        showError(reminderChanged());
        co_return false;
    }
    const std::optional<DeletedItem> copy = recordCopy(*reminder);
    if (!copy)
        co_return false;
    QCoro::Task<Result<void, StoreError>> removing = m_services.storeGateway.removeReminderAsync(reminder);
    if (const Result<void, StoreError> removed = co_await removing; !removed) {
        // The reason for the failure goes through the reminders model; the toast below speaks only
        // of a journal entry that could not be withdrawn.
        m_services.reminders.reportSaveFailure(removed.error().description());
        QCoro::Task<> reloading = m_services.reminders.reload();
        co_await reloading;
        if (!m_services.journal.remove(copy->id))
            showError(localized(u"Напоминание не удалено, но журнал Undo требует проверки",
                                u"The reminder wasn't deleted, but the Undo journal needs attention"));
        co_return false;
    }
    QCoro::Task<> reloadingReminders = m_services.reminders.reload();
    co_await reloadingReminders;
    // Exactly one toast follows a deletion: the warning about the journal takes the place of the
    // Undo hint.
    if (!m_services.journal.pruneExpired(m_services.clock.now()))
        showError(localized(u"Напоминание удалено, но журнал Undo не удалось сократить. Копия сохранена.",
                            u"The reminder was deleted, but the Undo journal couldn't be trimmed. Its copy was kept."));
    else
        m_services.toasts.show(localizedFormat(u"Напоминание «%@» удалено. Отменить: Ctrl+Z.",
                                               u"The reminder “%@” was deleted. Undo: Ctrl+Z.", {copy->title}),
                               false);
    // The reminder was removed through the gateway, not through the calendar model, so the
    // calendar has to be reloaded as well to stop showing it.
    QCoro::Task<> reloadingCalendar = m_services.calendar.reload();
    co_await reloadingCalendar;
    co_return true;
}

} // namespace talvor
