#pragma once

#include "shell/model/PromptRequests.h"
#include "shell/model/Workspace.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

// What the window shell asks of the application object: the app-wide interface state that
// its views show and change, and the operations its buttons, shortcuts and prompts start.
// The program implements it over its environment; the shell keeps no copy of this state and
// follows it through the change signals. A setter given the value in place notifies nobody.
// Main thread only.
class ShellHost : public QObject {
    Q_OBJECT

public:
    // The palettes of the main window, in the order they are stacked, lowest first.
    enum class Palette { QuickPanel, QuickAdd, SlotProposal, NewReminder, NoteAI, NewFolder };
    Q_ENUM(Palette)

    using QObject::QObject;

    // --- Workspaces ---------------------------------------------------------------------------
    virtual Workspace workspace() const = 0;
    virtual void setWorkspace(Workspace workspace) = 0;

    // --- Access and the start paths ---------------------------------------------------------
    // Calendar and reminder access are both full.
    virtual bool scheduleAccessGranted() const = 0;
    // What the window shows before the start has looked at access: the answer the user gave
    // before, so that a window of a user who allowed access shows the calendar from its first
    // frame. Once access is known, the access itself.
    virtual bool scheduleAccessExpected() const { return scheduleAccessGranted(); }
    // The start without an access request, the one after the welcome screen's tour choice
    // (which asks again for what the user denied before), and the catch-up when a main window
    // becomes active.
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> startRequestingAccess() = 0;
    virtual QCoro::Task<> reloadAll() = 0;

    // --- Palettes and modal flows -----------------------------------------------------------
    virtual bool isPaletteShown(Palette palette) const = 0;
    // Showing the quick panel asks for its search mode.
    virtual void setPaletteShown(Palette palette, bool shown) = 0;
    // No modal flow besides the tour is up: no editor, palette, slot picking, task in the
    // context panel, transcription panel or recording.
    virtual bool isIdleForOnboarding() const = 0;

    // --- Commands of the toolbar and the shortcut keys ----------------------------------------
    // The notes search field in the notes workspaces, the quick panel's search elsewhere.
    virtual void focusSearch() = 0;
    // The quick panel in its add mode, dictating at once.
    virtual void startDictation() = 0;
    virtual void setAllListsCollapsed(bool collapsed) = 0;
    virtual void showTodaysReminders() = 0;
    // The calendar's anchor date set to now.
    virtual void showToday() = 0;
    virtual void restoreLastDeleted() = 0;
    // Opens the event editor on a new event.
    virtual void newEvent() = 0;
    // Opens the meeting transcription panel without an event.
    virtual void showTranscription() = 0;

    // --- Notes --------------------------------------------------------------------------------
    virtual bool hasSelectedNote() const = 0;
    virtual bool notesSyncing() const = 0;
    virtual void createNote() = 0;
    virtual void syncNotes() = 0;
    virtual void refreshNotes() = 0;

    // --- Settings -----------------------------------------------------------------------------
    // Opens the settings on the pane chosen last, or on the AI models pane.
    virtual void openSettings() = 0;
    virtual void openModelSettings() = 0;
    virtual bool settingsShown() const = 0;
    virtual void setSettingsShown(bool shown) = 0;
    // Raised by every request to show the settings window.
    virtual int settingsPresentationRequest() const = 0;
    // The title of the pane shown.
    virtual QString settingsTitle() const = 0;

    // --- Prompts of the main window ---------------------------------------------------------
    virtual std::optional<ContactEventChoice> contactEventChoice() const = 0;
    virtual void setContactEventChoice(const std::optional<ContactEventChoice> &choice) = 0;
    virtual std::optional<PendingInvite> pendingInvite() const = 0;
    virtual void setPendingInvite(const std::optional<PendingInvite> &invite) = 0;
    virtual std::optional<RequiredModel> requiredModel() const = 0;
    virtual void setRequiredModel(std::optional<RequiredModel> model) = 0;
    // Adds the guest and sends the invitation, reporting the outcome itself.
    virtual QCoro::Task<> inviteAttendee(QString email, QString displayName, EventPtr event) = 0;

Q_SIGNALS:
    void workspaceChanged();
    void scheduleAccessChanged();
    void paletteChanged(talvor::ShellHost::Palette palette);
    void notesStateChanged();
    void settingsShownChanged();
    void settingsPresentationRequestChanged();
    void settingsTitleChanged();
    void contactEventChoiceChanged();
    void pendingInviteChanged();
    void requiredModelChanged();
};

} // namespace talvor
