#include "app/AppEnvironment.h"

#include "diagnostics/DiagnosticsCenter.h"

namespace talvor {
namespace {
AppEnvironment *g_current = nullptr;

DiagnosticFeature diagnosticFeature(Workspace workspace)
{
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

AppEnvironment::AppEnvironment(AppSettings &settings, DiagnosticsCenter &diagnostics, QObject *parent)
    : QObject(parent), m_settings(settings), m_diagnostics(diagnostics)
{
    g_current = this;
}

AppEnvironment::~AppEnvironment()
{
    if (g_current == this)
        g_current = nullptr;
}

AppEnvironment *AppEnvironment::current()
{
    return g_current;
}

template <typename T>
bool AppEnvironment::assign(T &field, const T &value, void (AppEnvironment::*changed)())
{
    if (field == value)
        return false;
    field = value;
    Q_EMIT(this->*changed)();
    return true;
}

DiagnosticFeature AppEnvironment::screenFeature() const
{
    return m_settingsShown ? DiagnosticFeature::Settings : diagnosticFeature(m_workspace);
}

void AppEnvironment::setWorkspace(Workspace workspace)
{
    if (assign(m_workspace, workspace, &AppEnvironment::workspaceChanged))
        m_diagnostics.setActiveWorkspace(screenFeature());
}

void AppEnvironment::setSettingsShown(bool shown)
{
    if (assign(m_settingsShown, shown, &AppEnvironment::settingsShownChanged))
        m_diagnostics.setActiveWorkspace(screenFeature());
}

void AppEnvironment::setTranscriptionShown(bool shown) { assign(m_transcriptionShown, shown, &AppEnvironment::transcriptionShownChanged); }
void AppEnvironment::setTranscriptionEventTitle(const QString &title) { assign(m_transcriptionEventTitle, title, &AppEnvironment::transcriptionEventTitleChanged); }
void AppEnvironment::setSettingsDestination(SettingsDestination destination) { assign(m_settingsDestination, destination, &AppEnvironment::settingsDestinationChanged); }
void AppEnvironment::setWelcomePresentationRequest(std::optional<QUuid> window) { assign(m_welcomePresentationRequest, window, &AppEnvironment::welcomePresentationRequestChanged); }
void AppEnvironment::setOnboardingPresentationActive(bool active) { assign(m_onboardingPresentationActive, active, &AppEnvironment::onboardingPresentationActiveChanged); }
void AppEnvironment::setOnboardingTargetWindowID(std::optional<QUuid> window) { assign(m_onboardingTargetWindowID, window, &AppEnvironment::onboardingTargetWindowIDChanged); }
void AppEnvironment::setWelcomeBootstrapInProgress(bool running) { assign(m_welcomeBootstrapInProgress, running, &AppEnvironment::welcomeBootstrapInProgressChanged); }
void AppEnvironment::setEventEditorSaving(bool saving) { assign(m_eventEditorSaving, saving, &AppEnvironment::eventEditorSavingChanged); }
void AppEnvironment::setCapture(std::optional<CaptureRequest> request) { assign(m_capture, request, &AppEnvironment::captureChanged); }
void AppEnvironment::setQuickAddShown(bool shown) { assign(m_quickAddShown, shown, &AppEnvironment::quickAddShownChanged); }
void AppEnvironment::setSlotProposalShown(bool shown) { assign(m_slotProposalShown, shown, &AppEnvironment::slotProposalShownChanged); }
void AppEnvironment::setNewReminderShown(bool shown) { assign(m_newReminderShown, shown, &AppEnvironment::newReminderShownChanged); }
void AppEnvironment::setNoteAIShown(bool shown) { assign(m_noteAIShown, shown, &AppEnvironment::noteAIShownChanged); }
void AppEnvironment::setNewFolderShown(bool shown) { assign(m_newFolderShown, shown, &AppEnvironment::newFolderShownChanged); }
void AppEnvironment::setInviteRecoveryInFlight(const QSet<QString> &ids) { assign(m_inviteRecoveryInFlight, ids, &AppEnvironment::inviteRecoveryInFlightChanged); }
void AppEnvironment::setDuplicateScheduleIDs(const QStringList &ids) { assign(m_duplicateScheduleIDs, ids, &AppEnvironment::duplicateScheduleIDsChanged); }
void AppEnvironment::setScheduleRepairInFlight(const QSet<QString> &ids) { assign(m_scheduleRepairInFlight, ids, &AppEnvironment::scheduleRepairInFlightChanged); }
void AppEnvironment::setContextReminderID(std::optional<QString> id) { assign(m_contextReminderID, id, &AppEnvironment::contextReminderIDChanged); }

void AppEnvironment::openSettings(std::optional<SettingsDestination> destination)
{
    if (destination)
        setSettingsDestination(*destination);
    setSettingsShown(true);
    ++m_settingsPresentationRequest;
    Q_EMIT settingsPresentationRequestChanged();
}

void AppEnvironment::focusSearch()
{
    if (m_workspace == Workspace::Notes || m_workspace == Workspace::Meetings) {
        ++m_noteSearchFocusTick;
        Q_EMIT noteSearchFocusTickChanged();
        return;
    }
    setCapture(CaptureRequest{SpotlightSearchMode::Search, false});
}

void AppEnvironment::openQuickPanel(SpotlightSearchMode mode)
{
    setCapture(CaptureRequest{mode, true});
}

} // namespace talvor
