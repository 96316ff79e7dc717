#pragma once

#include "app/InterfaceTypes.h"
#include "diagnostics/DiagnosticVocabulary.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace talvor {

class AppSettings;
class DiagnosticsCenter;

// The one application object: it owns the program's stores, services and view models and
// carries the interface state that belongs to no single screen. Views observe the state
// through the change signals; a store of an equal value notifies nobody.
class AppEnvironment : public QObject {
    Q_OBJECT
    Q_PROPERTY(int noteSearchFocusTick READ noteSearchFocusTick NOTIFY noteSearchFocusTickChanged)
    Q_PROPERTY(bool transcriptionShown READ transcriptionShown WRITE setTranscriptionShown NOTIFY transcriptionShownChanged)
    Q_PROPERTY(QString transcriptionEventTitle READ transcriptionEventTitle WRITE setTranscriptionEventTitle NOTIFY transcriptionEventTitleChanged)
    Q_PROPERTY(bool settingsShown READ settingsShown WRITE setSettingsShown NOTIFY settingsShownChanged)
    Q_PROPERTY(int settingsPresentationRequest READ settingsPresentationRequest NOTIFY settingsPresentationRequestChanged)
    Q_PROPERTY(bool onboardingPresentationActive READ onboardingPresentationActive WRITE setOnboardingPresentationActive NOTIFY onboardingPresentationActiveChanged)
    Q_PROPERTY(bool welcomeBootstrapInProgress READ welcomeBootstrapInProgress WRITE setWelcomeBootstrapInProgress NOTIFY welcomeBootstrapInProgressChanged)
    Q_PROPERTY(bool eventEditorSaving READ eventEditorSaving WRITE setEventEditorSaving NOTIFY eventEditorSavingChanged)
    Q_PROPERTY(bool quickAddShown READ quickAddShown WRITE setQuickAddShown NOTIFY quickAddShownChanged)
    Q_PROPERTY(bool slotProposalShown READ slotProposalShown WRITE setSlotProposalShown NOTIFY slotProposalShownChanged)
    Q_PROPERTY(bool newReminderShown READ newReminderShown WRITE setNewReminderShown NOTIFY newReminderShownChanged)
    Q_PROPERTY(bool noteAIShown READ noteAIShown WRITE setNoteAIShown NOTIFY noteAIShownChanged)
    Q_PROPERTY(bool newFolderShown READ newFolderShown WRITE setNewFolderShown NOTIFY newFolderShownChanged)
    Q_PROPERTY(QStringList duplicateScheduleIDs READ duplicateScheduleIDs WRITE setDuplicateScheduleIDs NOTIFY duplicateScheduleIDsChanged)

public:
    using Workspace = talvor::Workspace;
    using SettingsDestination = talvor::SettingsDestination;
    using CaptureRequest = talvor::CaptureRequest;

    AppEnvironment(AppSettings &settings, DiagnosticsCenter &diagnostics, QObject *parent = nullptr);
    ~AppEnvironment() override;

    // The published environment, for code without a view; null before one exists.
    static AppEnvironment *current();

    AppSettings &settings() const { return m_settings; }
    DiagnosticsCenter &diagnostics() const { return m_diagnostics; }

    int noteSearchFocusTick() const { return m_noteSearchFocusTick; }

    Workspace workspace() const { return m_workspace; }
    void setWorkspace(Workspace workspace);

    bool transcriptionShown() const { return m_transcriptionShown; }
    void setTranscriptionShown(bool shown);
    QString transcriptionEventTitle() const { return m_transcriptionEventTitle; }
    void setTranscriptionEventTitle(const QString &title);

    bool settingsShown() const { return m_settingsShown; }
    void setSettingsShown(bool shown);
    SettingsDestination settingsDestination() const { return m_settingsDestination; }
    void setSettingsDestination(SettingsDestination destination);
    int settingsPresentationRequest() const { return m_settingsPresentationRequest; }

    std::optional<QUuid> welcomePresentationRequest() const { return m_welcomePresentationRequest; }
    void setWelcomePresentationRequest(std::optional<QUuid> window);
    bool onboardingPresentationActive() const { return m_onboardingPresentationActive; }
    void setOnboardingPresentationActive(bool active);
    std::optional<QUuid> onboardingTargetWindowID() const { return m_onboardingTargetWindowID; }
    void setOnboardingTargetWindowID(std::optional<QUuid> window);
    bool welcomeBootstrapInProgress() const { return m_welcomeBootstrapInProgress; }
    void setWelcomeBootstrapInProgress(bool running);
    // Plain state of the tour, never observed.
    std::optional<Workspace> onboardingPreviousWorkspace;
    std::optional<QUuid> pendingFirstRunWindowID;

    bool eventEditorSaving() const { return m_eventEditorSaving; }
    void setEventEditorSaving(bool saving);

    std::optional<CaptureRequest> capture() const { return m_capture; }
    void setCapture(std::optional<CaptureRequest> request);
    bool quickAddShown() const { return m_quickAddShown; }
    void setQuickAddShown(bool shown);
    bool slotProposalShown() const { return m_slotProposalShown; }
    void setSlotProposalShown(bool shown);
    bool newReminderShown() const { return m_newReminderShown; }
    void setNewReminderShown(bool shown);
    bool noteAIShown() const { return m_noteAIShown; }
    void setNoteAIShown(bool shown);
    bool newFolderShown() const { return m_newFolderShown; }
    void setNewFolderShown(bool shown);

    QSet<QString> inviteRecoveryInFlight() const { return m_inviteRecoveryInFlight; }
    void setInviteRecoveryInFlight(const QSet<QString> &ids);
    QStringList duplicateScheduleIDs() const { return m_duplicateScheduleIDs; }
    void setDuplicateScheduleIDs(const QStringList &ids);
    QSet<QString> scheduleRepairInFlight() const { return m_scheduleRepairInFlight; }
    void setScheduleRepairInFlight(const QSet<QString> &ids);
    std::optional<QString> contextReminderID() const { return m_contextReminderID; }
    void setContextReminderID(std::optional<QString> id);

    // Opens the settings window, on `destination` when one is given.
    void openSettings(std::optional<SettingsDestination> destination = std::nullopt);
    // The search command: the notes search field in the notes workspaces, else the quick panel.
    void focusSearch();
    // Shows the quick panel in `mode` with dictation started.
    void openQuickPanel(SpotlightSearchMode mode);

    // The screen the diagnostics see: settings while its window is open, else the workspace.
    DiagnosticFeature screenFeature() const;

Q_SIGNALS:
    void noteSearchFocusTickChanged();
    void workspaceChanged();
    void transcriptionShownChanged();
    void transcriptionEventTitleChanged();
    void settingsShownChanged();
    void settingsDestinationChanged();
    void settingsPresentationRequestChanged();
    void welcomePresentationRequestChanged();
    void onboardingPresentationActiveChanged();
    void onboardingTargetWindowIDChanged();
    void welcomeBootstrapInProgressChanged();
    void eventEditorSavingChanged();
    void captureChanged();
    void quickAddShownChanged();
    void slotProposalShownChanged();
    void newReminderShownChanged();
    void noteAIShownChanged();
    void newFolderShownChanged();
    void inviteRecoveryInFlightChanged();
    void duplicateScheduleIDsChanged();
    void scheduleRepairInFlightChanged();
    void contextReminderIDChanged();

private:
    template <typename T>
    bool assign(T &field, const T &value, void (AppEnvironment::*changed)());

    AppSettings &m_settings;
    DiagnosticsCenter &m_diagnostics;

    int m_noteSearchFocusTick = 0;
    Workspace m_workspace = Workspace::Calendar;
    bool m_transcriptionShown = false;
    QString m_transcriptionEventTitle;
    bool m_settingsShown = false;
    SettingsDestination m_settingsDestination = SettingsDestination::General;
    int m_settingsPresentationRequest = 0;
    std::optional<QUuid> m_welcomePresentationRequest;
    bool m_onboardingPresentationActive = false;
    std::optional<QUuid> m_onboardingTargetWindowID;
    bool m_welcomeBootstrapInProgress = false;
    bool m_eventEditorSaving = false;
    std::optional<CaptureRequest> m_capture;
    bool m_quickAddShown = false;
    bool m_slotProposalShown = false;
    bool m_newReminderShown = false;
    bool m_noteAIShown = false;
    bool m_newFolderShown = false;
    QSet<QString> m_inviteRecoveryInFlight;
    QStringList m_duplicateScheduleIDs;
    QSet<QString> m_scheduleRepairInFlight;
    std::optional<QString> m_contextReminderID;
};

} // namespace talvor
