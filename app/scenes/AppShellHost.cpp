/*
 * Adapts the application's environment to the interface the window shell works with. Queries and
 * setters go straight to the interface state or to a model; the one value kept here is the last
 * access answer, which tells a real change from a repeated signal. Signals run the other way: the
 * constructor links those of the interface state, the notes and the store gateway to the host's
 * own. Starting, reloading and inviting hand back coroutine tasks, and startRequestingAccess adds
 * steps of its own before the environment starts.
 */
#include "app/scenes/AppShellHost.h"

#include "app/AppEnvironment.h"
#include "app/scenes/MeetingScene.h"
#include "platform/eventstore/StoreAccess.h"

#include <QPointer>

#include <tuple>

namespace talvor {

AppShellHost::AppShellHost(AppEnvironment &environment, QObject *parent)
    : ShellHost(parent), m_environment(environment), m_interface(environment.interfaceState()),
      m_accessGranted(environment.accessGranted())
{
    AppEnvironment *e = &m_environment;
    connect(&m_interface, &InterfaceState::workspaceChanged, this, &ShellHost::workspaceChanged);
    connect(&e->notes(), &NotesViewModel::selectionChanged, this, &ShellHost::notesStateChanged);
    // Calendar and reminder access change by separate signals, while the shell gets one answer for
    // both. If that answer stays false after the first signal and turns true after the second,
    // scheduleAccessChanged is emitted once. The new value is stored before the emit, so a slot
    // that leads back here finds nothing left to report.
    const auto followAccess = [this] {
        const bool granted = m_environment.accessGranted();
        if (granted == m_accessGranted)
            return;
        m_accessGranted = granted;
        Q_EMIT scheduleAccessChanged();
    };
    connect(&e->storeGateway(), &StoreGateway::calendarAccessChanged, this, followAccess);
    connect(&e->storeGateway(), &StoreGateway::reminderAccessChanged, this, followAccess);
    // The quick panel has no shown flag of its own: it counts as shown while a capture is set, so
    // its palette signal follows the capture.
    connect(&m_interface, &InterfaceState::captureChanged, this,
            [this] { Q_EMIT paletteChanged(Palette::QuickPanel); });
    connect(&m_interface, &InterfaceState::quickAddShownChanged, this,
            [this] { Q_EMIT paletteChanged(Palette::QuickAdd); });
    connect(&m_interface, &InterfaceState::slotProposalShownChanged, this,
            [this] { Q_EMIT paletteChanged(Palette::SlotProposal); });
    connect(&m_interface, &InterfaceState::newReminderShownChanged, this,
            [this] { Q_EMIT paletteChanged(Palette::NewReminder); });
    connect(&m_interface, &InterfaceState::noteAIShownChanged, this,
            [this] { Q_EMIT paletteChanged(Palette::NoteAI); });
    connect(&m_interface, &InterfaceState::newFolderShownChanged, this,
            [this] { Q_EMIT paletteChanged(Palette::NewFolder); });
    connect(&m_interface, &InterfaceState::settingsShownChanged, this, &ShellHost::settingsShownChanged);
    connect(&m_interface, &InterfaceState::settingsPresentationRequestChanged, this,
            &ShellHost::settingsPresentationRequestChanged);
    connect(&m_interface, &InterfaceState::settingsDestinationChanged, this, &ShellHost::settingsTitleChanged);
    connect(&m_interface, &InterfaceState::contactEventChoiceChanged, this, &ShellHost::contactEventChoiceChanged);
    connect(&m_interface, &InterfaceState::pendingInviteChanged, this, &ShellHost::pendingInviteChanged);
    connect(&m_interface, &InterfaceState::requiredModelChanged, this, &ShellHost::requiredModelChanged);
}

Workspace AppShellHost::workspace() const { return m_interface.workspace(); }
void AppShellHost::setWorkspace(Workspace workspace) { m_interface.setWorkspace(workspace); }

bool AppShellHost::scheduleAccessGranted() const { return m_environment.accessGranted(); }
bool AppShellHost::scheduleAccessExpected() const
{
    // This can be true before scheduleAccessGranted is, as the store's kept answer is read
    // directly. Both kinds are needed: full access to events with reminders undecided gives false
    // unless access is granted already.
    const StoreAccess &kept = m_environment.storeGateway().store().access();
    return scheduleAccessGranted() || (kept.hasFullAccess(EntityType::Event) && kept.hasFullAccess(EntityType::Reminder));
}
QCoro::Task<> AppShellHost::start() { return m_environment.start(); }
QCoro::Task<> AppShellHost::startRequestingAccess()
{
    // The host may be destroyed while the notification request is suspended, and m_environment is
    // reached through it, so the pointer is tested before the next member is used. After the
    // second await no member is touched, so that one needs no test.
    const QPointer<AppShellHost> self(this);
    // Desktop notifications need no question of their own; the answer is kept for the alarms.
    QCoro::Task<bool> notifications = m_environment.notifications().requestAuthorization();
    co_await notifications;
    if (!self)
        co_return;
    // The program's own question stands in for the system's: a choice to start with access is
    // the user's way to revise an earlier "Don't Allow", so a denial is asked again.
    StoreAccess &access = m_environment.storeGateway().store().access();
    // Has to run before the environment's start, which would otherwise meet the old denial. Only
    // Denied is put back; granted access and a question still open stay as they are. The result of
    // setStatus is dropped, so the start goes ahead whatever it says.
    for (const EntityType type : {EntityType::Event, EntityType::Reminder}) {
        if (access.status(type) == AuthorizationStatus::Denied)
            std::ignore = access.setStatus(type, AuthorizationStatus::NotDetermined);
    }
    QCoro::Task<> starting = m_environment.startRequestingAccess();
    co_await starting;
}
QCoro::Task<> AppShellHost::reloadAll() { return m_environment.reloadAll(); }

bool AppShellHost::isPaletteShown(Palette palette) const
{
    // There is no default case, so with switch warnings on the compiler points out a palette that
    // is in the enum but not here.
    switch (palette) {
    case Palette::QuickPanel:
        return m_interface.capture().has_value();
    case Palette::QuickAdd:
        return m_interface.quickAddShown();
    case Palette::SlotProposal:
        return m_interface.slotProposalShown();
    case Palette::NewReminder:
        return m_interface.newReminderShown();
    case Palette::NoteAI:
        return m_interface.noteAIShown();
    case Palette::NewFolder:
        return m_interface.newFolderShown();
    }
    return false;
}

void AppShellHost::setPaletteShown(Palette palette, bool shown)
{
    switch (palette) {
    case Palette::QuickPanel:
        // Acts only on a difference: showing a panel that already has a capture would replace it,
        // so one opened in Add mode would fall back to Search.
        if (shown != m_interface.capture().has_value())
            m_interface.setCapture(shown ? std::optional(CaptureRequest{QuickPanelMode::Search, false})
                                           : std::nullopt);
        return;
    case Palette::QuickAdd:
        return m_interface.setQuickAddShown(shown);
    case Palette::SlotProposal:
        return m_interface.setSlotProposalShown(shown);
    case Palette::NewReminder:
        return m_interface.setNewReminderShown(shown);
    case Palette::NoteAI:
        return m_interface.setNoteAIShown(shown);
    case Palette::NewFolder:
        return m_interface.setNewFolderShown(shown);
    }
}

// AppWorkspaces::canvasTakesKeys asks this too, so a condition added here also stops the canvas
// from taking keys. The palettes are listed by hand, and a new one has to be added.
bool AppShellHost::isIdleForOnboarding() const
{
    for (const Palette palette : {Palette::QuickPanel, Palette::QuickAdd, Palette::SlotProposal, Palette::NewReminder,
                                  Palette::NoteAI, Palette::NewFolder}) {
        if (isPaletteShown(palette))
            return false;
    }
    EventEditorSession &editor = m_environment.eventEditor();
    // Saving is tested apart from the editor, so a save that outlasts its editor still counts as
    // busy.
    return !editor.eventEditor() && !editor.eventEditorSaving() && !m_interface.contextReminderID()
        && !m_interface.transcriptionShown();
}

void AppShellHost::focusSearch() { m_interface.focusSearch(); }
void AppShellHost::startDictation() { m_interface.openQuickPanel(QuickPanelMode::Add); }
void AppShellHost::setAllListsCollapsed(bool collapsed) { m_environment.reminders().setAllListsCollapsed(collapsed); }
void AppShellHost::showTodaysReminders() { m_environment.reminders().setFilter(ReminderFilter::Today); }
void AppShellHost::showToday() { m_environment.showToday(); }
void AppShellHost::restoreLastDeleted() { m_environment.restoreLastDeleted(); }
void AppShellHost::newEvent() { m_environment.newEvent(); }
void AppShellHost::showTranscription() { MeetingScene::openRecording(m_environment); }

bool AppShellHost::hasSelectedNote() const { return m_environment.notes().selectedNoteID().has_value(); }
void AppShellHost::createNote() { m_interface.requestNewNote(); }

void AppShellHost::openSettings() { m_interface.openSettings(); }
void AppShellHost::openModelSettings() { m_interface.openSettings(SettingsDestination::AiModels); }
bool AppShellHost::settingsShown() const { return m_interface.settingsShown(); }
void AppShellHost::setSettingsShown(bool shown) { m_interface.setSettingsShown(shown); }
int AppShellHost::settingsPresentationRequest() const { return m_interface.settingsPresentationRequest(); }
QString AppShellHost::settingsTitle() const { return title(m_interface.settingsDestination()); }

std::optional<ContactEventChoice> AppShellHost::contactEventChoice() const { return m_interface.contactEventChoice(); }
void AppShellHost::setContactEventChoice(const std::optional<ContactEventChoice> &choice) { m_interface.setContactEventChoice(choice); }
std::optional<PendingInvite> AppShellHost::pendingInvite() const { return m_interface.pendingInvite(); }
void AppShellHost::setPendingInvite(const std::optional<PendingInvite> &invite) { m_interface.setPendingInvite(invite); }
std::optional<RequiredModel> AppShellHost::requiredModel() const { return m_interface.requiredModel(); }
void AppShellHost::setRequiredModel(std::optional<RequiredModel> model) { m_interface.setRequiredModel(model); }

// A plain function that passes on the environment's task, so no coroutine frame is made here.
QCoro::Task<> AppShellHost::inviteAttendee(QString email, QString displayName, EventPtr event)
{
    return m_environment.inviteAttendee(std::move(email), std::move(displayName), std::move(event));
}

} // namespace talvor
