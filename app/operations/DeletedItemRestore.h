#pragma once

#include "core/Clock.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "store/deleted/DeletedItem.h"
#include "store/deleted/PlanningRecreationReceipt.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class CalendarViewModel;
class DiagnosticsCenter;
class StoreGateway;
class RecentlyDeletedStore;
class RemindersViewModel;
class ScheduleStore;
class ToastCenter;
class TravelTimeStore;

// The errors a restore raises itself.
struct UndoRestoreError {
    enum class Kind {
        // The calendar or list the item came from is gone (or no longer takes it).
        OriginalCalendarUnavailable,
        // The copy's time zone is not known to the system.
        UnrecognizedTimeZone,
    };

    Kind kind = Kind::OriginalCalendarUnavailable;
    // The calendar identifier or the time-zone identifier.
    QString value;

    // In the interface language.
    QString description() const;

    bool operator==(const UndoRestoreError &) const = default;
};

// The points of a restore after which the disk holds something new.
enum class RestoreStep {
    // The copy's restore mark is saved in the journal.
    Locked,
    // The item and its own data are in the stores.
    Created,
    // The journal has dropped the copy (and keeps the receipt).
    Completed,
};

// What a restore uses; all of it outlives the DeletedItemRestore.
struct DeletedItemRestoreServices {
    StoreGateway &storeGateway;
    ScheduleStore &schedules;
    TravelTimeStore &travelTimes;
    RecentlyDeletedStore &journal;
    RemindersViewModel &reminders;
    CalendarViewModel &calendar;
    ToastCenter &toasts;
    DiagnosticsCenter &diagnostics;
    const Clock &clock;
    // Moves object links from the old keys of re-created items to the new ones.
    std::function<QCoro::Task<>()> rekeyLinks;
    // Asks the planning layer for a sync pass; may be empty.
    std::function<void()> requestPlanningSync;
    // Asked after each step that reached the disk; false ends the restore there and leaves
    // everything as written, as an interruption would. Empty: always on.
    std::function<bool(RestoreStep)> proceed;
};

// Brings a deleted event or reminder back from its undo copy into the calendar or list it
// came from, with its schedule metadata or travel minutes, and leaves a receipt in the journal
// that the planning layer and the object links follow to the new item. An item found in the
// store again only completes the copy; a copy that may be incomplete is refused. A copy that
// kept the item's stored text brings it back under the same UID with every property; older
// copies re-create it from their fields under a new one. The copy is marked in the journal
// before the store is touched, and the mark is cleared only once the outcome is known: after
// an interruption or an uncertain failure the copy stays marked until the user says, in the
// toast's choices or through toggleRestoredMark, whether it came back. A created item that
// the journal cannot record is deleted again. Every refusal and failure is an error toast;
// success is silent. Main thread only.
class DeletedItemRestore {
public:
    using Services = DeletedItemRestoreServices;

    explicit DeletedItemRestore(Services services);

    // True when the item is in the store afterwards and the copy has left the journal.
    QCoro::Task<bool> restoreDeletedItem(DeletedItem copy);
    // The restore of the copy deleted last that no unfinished restore holds (of the newest
    // copy when all are held); false without one. Callers may drop the task: it runs to its
    // end on its own.
    QCoro::Task<bool> restoreLastDeleted();
    // At a start: settles the restores an earlier run left marked, cut short between the mark
    // and its completion. A copy whose item is in the store again is completed; one whose item
    // is not, and would come back under its own UID, is released for the next Ctrl+Z. Only a
    // copy the store cannot tell about (an older copy re-created under a new UID, a store that
    // cannot be read now) stays marked, for the user to settle at its next Ctrl+Z.
    QCoro::Task<> settleInterruptedRestores();
    // Settles a marked copy by hand: restored (it leaves the journal) or not (retry allowed).
    void toggleRestoredMark(const DeletedItem &copy, bool markRestored);
    // Deletes an item a restore created, with the schedule row or travel minutes written for
    // it; on failure resets the store's cached state. True when one was given and removed.
    bool removeCreatedCopy(const DeletedItem &copy, const ReminderPtr &reminder, const EventPtr &event);

private:
    enum class Presence { Absent, Found, Ambiguous, Unreadable };
    struct Failure {
        QString description;
        // The lock may go: nothing has reached the store.
        bool releasesLock = false;
    };
    struct Created {
        ReminderPtr reminder;
        EventPtr event;
        std::optional<Failure> failure;

        CalendarItemPtr item() const;
    };

    QCoro::Task<Presence> findExisting(const DeletedItem &copy);
    Presence findEvent(const DeletedItem &copy);
    QCoro::Task<bool> completeFound(const DeletedItem &copy);
    Created recreateEvent(const DeletedItem &copy);
    Created recreateReminder(const DeletedItem &copy);
    void recordCreation(bool eventItem, bool succeeded);
    std::optional<PlanningRecreationReceipt> receiptFor(const DeletedItem &copy, const CalendarItem &item) const;
    void failAfterLock(const DeletedItem &copy, const Created &created);
    QCoro::Task<> rollBack(const DeletedItem &copy, const Created &created);
    QCoro::Task<> reloadModels();
    void resetStoreNow();
    bool proceed(RestoreStep step) const;
    void showError(const QString &message);
    // The error toast for a copy held by a restore whose outcome is unknown, with the two
    // answers: the item came back (the copy is settled) or it did not (the restore runs again).
    void offerSettling(const DeletedItem &copy, const QString &message);

    Services m_services;
};

} // namespace talvor
