/*
 * Holds the shared interface state and announces its changes. The setters go through `assign`,
 * which stores and signals a value only when it differs; those for the workspace and the settings
 * window then also report the screen to the diagnostics. Requests that must be noticed even when
 * nothing stored would differ use a growing counter or a bare signal instead.
 */
#include "app/InterfaceState.h"

#include "diagnostics/DiagnosticsCenter.h"

namespace talvor {
namespace {

DiagnosticFeature diagnosticFeature(Workspace workspace)
{
    // The switch has no default, so a compiler can warn when a new workspace is left out; the
    // return after it serves only values outside the cases.
    switch (workspace) {
    case Workspace::Calendar:
    case Workspace::CalendarAlternate:
        return DiagnosticFeature::Calendar;
    case Workspace::Notes:
    case Workspace::Meetings:
        return DiagnosticFeature::Notes;
    case Workspace::People:
        return DiagnosticFeature::People;
    case Workspace::Board:
        return DiagnosticFeature::Board;
    }
    return DiagnosticFeature::Calendar;
}

} // namespace

InterfaceState::InterfaceState(DiagnosticsCenter &diagnostics, QObject *parent)
    : QObject(parent), m_diagnostics(diagnostics)
{
}

// The field is written before the signal goes out, so a directly connected slot already reads the
// new value. The answer tells the caller whether anything changed, which decides if the
// diagnostics are told.
template <typename T>
bool InterfaceState::assign(T &field, const T &value, void (InterfaceState::*changed)())
{
    if (field == value)
        return false;
    field = value;
    Q_EMIT(this->*changed)();
    return true;
}

DiagnosticFeature InterfaceState::screenFeature() const
{
    return m_settingsShown ? DiagnosticFeature::Settings : diagnosticFeature(m_workspace);
}

DiagnosticFeature InterfaceState::workspaceFeature() const
{
    return diagnosticFeature(m_workspace);
}

void InterfaceState::setWorkspace(Workspace workspace)
{
    // While the settings window is open this still reports Settings, because `screenFeature` puts
    // the window before the workspace. The new workspace's feature is reported once the window
    // closes.
    if (assign(m_workspace, workspace, &InterfaceState::workspaceChanged))
        m_diagnostics.setActiveWorkspace(screenFeature());
}

void InterfaceState::setSettingsShown(bool shown)
{
    if (assign(m_settingsShown, shown, &InterfaceState::settingsShownChanged))
        m_diagnostics.setActiveWorkspace(screenFeature());
}

void InterfaceState::setTranscriptionShown(bool shown) { assign(m_transcriptionShown, shown, &InterfaceState::transcriptionShownChanged); }
void InterfaceState::setTranscriptionEventTitle(const QString &title) { assign(m_transcriptionEventTitle, title, &InterfaceState::transcriptionEventTitleChanged); }
void InterfaceState::setSettingsDestination(SettingsDestination destination) { assign(m_settingsDestination, destination, &InterfaceState::settingsDestinationChanged); }
// A request equal to the stored one emits nothing, so the same request shows the panel again only
// if the stored one was cleared or replaced in between.
void InterfaceState::setCapture(std::optional<CaptureRequest> request) { assign(m_capture, request, &InterfaceState::captureChanged); }
void InterfaceState::setQuickAddShown(bool shown) { assign(m_quickAddShown, shown, &InterfaceState::quickAddShownChanged); }
void InterfaceState::setSlotProposalShown(bool shown) { assign(m_slotProposalShown, shown, &InterfaceState::slotProposalShownChanged); }
void InterfaceState::setNewReminderShown(bool shown) { assign(m_newReminderShown, shown, &InterfaceState::newReminderShownChanged); }
void InterfaceState::setNoteAIShown(bool shown) { assign(m_noteAIShown, shown, &InterfaceState::noteAIShownChanged); }
void InterfaceState::setNewFolderShown(bool shown) { assign(m_newFolderShown, shown, &InterfaceState::newFolderShownChanged); }
void InterfaceState::setDuplicateScheduleIDs(const QStringList &ids) { assign(m_duplicateScheduleIDs, ids, &InterfaceState::duplicateScheduleIDsChanged); }
void InterfaceState::setScheduleRepairInFlight(const QSet<QString> &ids) { assign(m_scheduleRepairInFlight, ids, &InterfaceState::scheduleRepairInFlightChanged); }
void InterfaceState::setContextReminderID(std::optional<QString> id) { assign(m_contextReminderID, id, &InterfaceState::contextReminderIDChanged); }
void InterfaceState::setContactEventChoice(const std::optional<ContactEventChoice> &choice) { assign(m_contactEventChoice, choice, &InterfaceState::contactEventChoiceChanged); }
void InterfaceState::setPendingInvite(const std::optional<PendingInvite> &invite) { assign(m_pendingInvite, invite, &InterfaceState::pendingInviteChanged); }
void InterfaceState::setRequiredModel(std::optional<RequiredModel> model) { assign(m_requiredModel, model, &InterfaceState::requiredModelChanged); }

void InterfaceState::openSettings(std::optional<SettingsDestination> destination)
{
    // The pane is set before the window is shown, so a view that opens on `settingsShownChanged`
    // finds the right one. Without a destination the last pane stays.
    if (destination)
        setSettingsDestination(*destination);
    setSettingsShown(true);
    // With the window already open, `setSettingsShown(true)` emits nothing; the counter still
    // changes, so a second call is noticed too.
    ++m_settingsPresentationRequest;
    Q_EMIT settingsPresentationRequestChanged();
}

void InterfaceState::requestNewNote()
{
    // The workspace changes first, so its direct observers have reacted before the request goes
    // out. The request itself is not stored: a receiver connected later does not get it.
    setWorkspace(Workspace::Notes);
    Q_EMIT newNoteRequested();
}

void InterfaceState::focusSearch()
{
    if (m_workspace == Workspace::Notes || m_workspace == Workspace::Meetings) {
        // A counter rather than a flag: going from 3 to 4 is a change each time the command is
        // given, and nobody has to reset it.
        ++m_noteSearchFocusTick;
        Q_EMIT noteSearchFocusTickChanged();
        return;
    }
    setCapture(CaptureRequest{QuickPanelMode::Search, false});
}

void InterfaceState::openQuickPanel(QuickPanelMode mode)
{
    setCapture(CaptureRequest{mode, true});
}

} // namespace talvor
