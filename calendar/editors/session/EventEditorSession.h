#pragma once

#include "planning/edittarget/EditTarget.h"
#include "calendar/model/CalendarViewModel.h"
#include "invitations/InviteOutcome.h"
#include "platform/eventstore/Reminder.h"

#include <QObject>
#include <QUuid>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class RemindersViewModel;
class ToastCenter;
class TravelTimeStore;

// The program's one event editor: the copy open in it (at most one, shown by every main
// window), whether one of its writes runs, the conflict that belongs to that copy, and the
// writes the editor asks for (save, delete, load the newer version, keep my version). The
// writes go through the calendar and reminders models; each refuses to start while another
// runs and clears the running flag at its end, whatever the result. A conflict belongs to the
// copy whose save found it: it is dropped whenever another copy is opened or the editor
// closes, so it never reaches the next item. Main thread only.
class EventEditorSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool eventEditorSaving READ eventEditorSaving NOTIFY eventEditorSavingChanged)

public:
    struct Services {
        CalendarViewModel &calendar;
        RemindersViewModel &reminders;
        ToastCenter &toasts;
        // The travel times a rebuilt copy reads; none reads none.
        const TravelTimeStore *travelTimes = nullptr;
        // Deletes an event (or placed reminder) keeping its undo copy; true when deleted.
        std::function<QCoro::Task<bool>(PlannedItem)> deleteEvent;
        // Deletes a reminder keeping its undo copy; true when deleted.
        std::function<QCoro::Task<bool>(ReminderPtr)> deleteReminder;
        // Moves object links to the new identities of re-created events and reminders.
        std::function<QCoro::Task<>()> rekeyEventLinks;
        // Asks the planning layer for a sync after a write.
        std::function<void()> requestPlanningSync;
        // Sends the invitations of a meeting through the account of its calendar; none
        // answers that no account is set up.
        std::function<QCoro::Task<InviteOutcome>(EditTarget)> sendInvitations;
    };

    using EditorConflict = CalendarViewModel::EditorConflict;

    explicit EventEditorSession(Services services, QObject *parent = nullptr);

    // --- State ----------------------------------------------------------------------------
    const std::optional<EditTarget> &eventEditor() const { return m_eventEditor; }
    // Opens the editor on `target`, replaces the open copy, or closes the editor (none). A copy
    // of another identity, or none, drops the conflict of the copy before.
    void setEventEditor(std::optional<EditTarget> target);
    bool eventEditorSaving() const { return m_saving; }
    // The calendar model's conflict while it belongs to the open copy.
    std::optional<EditorConflict> conflict() const;
    // Whether "Recreate with mine" can bring back the open copy's item: not for a reminder that
    // repeats, whose rule the copy does not carry.
    bool canRecreate() const;
    // The result of the invitations the last save sent, until the view that shows it clears it.
    const std::optional<InviteOutcome> &inviteOutcome() const { return m_inviteOutcome; }
    void setInviteOutcome(std::optional<InviteOutcome> outcome);
    // The event calendars a copy may be moved to.
    QList<StoreCalendar> writableEventCalendars() const;

    // --- Writes the editor asks for --------------------------------------------------------
    // Each starts at once and may be left to run; tests await the task.

    // Stores `target` as the open copy, then creates its event (no item) or writes it over its
    // item with the revision check; the editor closes when the write succeeded. A meeting with
    // guests to invite is sent instead: sent closes the editor; failed, uncertain and partly
    // sent keep it open; without an account the event is saved as it is. Each result of a
    // send is kept in `inviteOutcome` (without an account only once that save succeeded).
    QCoro::Task<> saveEventEditor(EditTarget target);
    // "Load newer version": the open copy is rebuilt from the item as the store holds it now
    // (the user's edits are dropped) and the conflict cleared; the editor closes when the item
    // is gone. A reminder the calendar cannot place keeps the open copy.
    void reloadEventEditor();
    // "Overwrite with mine" / "Recreate with mine": writes the open copy over the newer version
    // without the revision check, or creates its item anew when it was deleted. Does nothing
    // unless the open copy has a conflict.
    QCoro::Task<> keepEventEditorChanges();
    // Deletes the copy's item, when it is still as the copy was built from, keeping an undo
    // copy; the editor closes when it was deleted. A copy without an item deletes nothing.
    QCoro::Task<> deleteFromEventEditor(EditTarget target);
    // Takes the copy's placed reminder off the calendar back to its list, when it is still as
    // the copy was built from; the editor closes when that was written.
    QCoro::Task<> returnReminderToList(EditTarget target);

Q_SIGNALS:
    void eventEditorChanged();
    void eventEditorSavingChanged();
    void conflictChanged();
    void inviteOutcomeChanged();

private:
    // Sets the running flag; false when a write already runs.
    bool begin();
    void end();
    void clearConflict();
    // Records that the calendar's conflict, when one is set, belongs to `target`.
    void claimConflict(const EditTarget &target);
    // The reminders reload (unless skipped), the link re-keying and the sync request every
    // write ends with.
    QCoro::Task<> afterWrite(bool reloadReminders = true);
    // Sends the copy's invitations; whether the save counts as done.
    QCoro::Task<bool> saveWithInvitations(const EditTarget &target, bool &reloadReminders);
    QCoro::Task<bool> saveWithoutInvitations(const EditTarget &target);
    QCoro::Task<bool> recreate(const EditTarget &target);
    QCoro::Task<bool> recreateReminder(const EditTarget &target);
    // The item the copy names, when the store still holds it as the copy was built from;
    // otherwise the error toast and none.
    CalendarItemPtr unchangedItem(const EditTarget &target);
    // Closes the editor when it still shows the copy `id`.
    void closeIf(const QUuid &id);

    Services m_services;
    std::optional<EditTarget> m_eventEditor;
    bool m_saving = false;
    // The copy the calendar's conflict was found for.
    std::optional<QUuid> m_conflictOwner;
    std::optional<InviteOutcome> m_inviteOutcome;
};

} // namespace talvor
