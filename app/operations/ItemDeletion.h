#pragma once

#include "core/Clock.h"
#include "planning/item/PlannedItem.h"
#include "platform/eventstore/Reminder.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class CalendarViewModel;
class StoreGateway;
class RecentlyDeletedStore;
class RemindersViewModel;
class ToastCenter;
class UndoCopies;
struct DeletedItem;

// The modal question before one occurrence of a series is deleted, in the interface language.
struct OccurrenceDeletionQuestion {
    QString message;
    QString informativeText;
    // The first button; the only answer that deletes.
    QString deleteButton;
    QString cancelButton;

    static OccurrenceDeletionQuestion make();
};

// What the deletions use; all of it outlives the ItemDeletion.
struct ItemDeletionServices {
    StoreGateway &storeGateway;
    RecentlyDeletedStore &journal;
    UndoCopies &undoCopies;
    CalendarViewModel &calendar;
    RemindersViewModel &reminders;
    ToastCenter &toasts;
    const Clock &clock;
    // Shows the question as a modal alert; true only for its delete button.
    std::function<QCoro::Task<bool>(OccurrenceDeletionQuestion)> confirmOccurrenceDeletion;
};

// Deleting an event or a reminder from anywhere in the interface, with an undo copy: the item
// is re-read and must still be as it was shown (for an event, as its remembered revision says), the undo copy must be
// possible and is stored in the journal before anything is deleted, and it is withdrawn again when the deletion fails
// (except for one occurrence of a series, whose deletion may have happened). Every refusal and failure is told in an
// error toast. Main thread only.
class ItemDeletion {
public:
    using Services = ItemDeletionServices;

    explicit ItemDeletion(Services services);

    // An event (only this occurrence) or a reminder placed on the calendar; true when deleted.
    QCoro::Task<bool> deleteEvent(PlannedItem item);
    QCoro::Task<bool> deleteReminder(ReminderPtr reminder);

private:
    // The event as the store holds it, when it is still the version `revision` names.
    EventPtr currentEvent(const std::optional<ExternalEditRevision> &revision);
    // The reminder as the store holds it, when another program has not changed it since it
    // was read: a change made elsewhere would be lost with it, and missing from its undo copy.
    ReminderPtr currentReminder(const Reminder &reminder);
    // Checks and records the copy; shows the refusal and answers none when it cannot.
    // A PlannedItem or a Reminder.
    template <typename Item> std::optional<DeletedItem> recordCopy(const Item &item);
    void showError(const QString &message);

    Services m_services;
};

} // namespace talvor
