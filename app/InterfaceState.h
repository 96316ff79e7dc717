#pragma once

#include "app/InterfaceRequests.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "shell/model/PromptRequests.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

class DiagnosticsCenter;

// The interface state that belongs to no single screen: the workspace shown, the settings
// window and its pane, the palettes and the quick panel's request, the meeting transcription
// panel, the duplicate schedule records and their repairs, the task of the context panel and
// the main window's prompts. Views observe it through the change signals; a store of an equal
// value notifies nobody. The diagnostics follow the screen shown. Main thread only.
class InterfaceState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int noteSearchFocusTick READ noteSearchFocusTick NOTIFY noteSearchFocusTickChanged)
    Q_PROPERTY(bool transcriptionShown READ transcriptionShown WRITE setTranscriptionShown NOTIFY transcriptionShownChanged)
    Q_PROPERTY(QString transcriptionEventTitle READ transcriptionEventTitle WRITE setTranscriptionEventTitle NOTIFY transcriptionEventTitleChanged)
    Q_PROPERTY(bool settingsShown READ settingsShown WRITE setSettingsShown NOTIFY settingsShownChanged)
    Q_PROPERTY(int settingsPresentationRequest READ settingsPresentationRequest NOTIFY settingsPresentationRequestChanged)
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

    // `diagnostics` outlives the state.
    explicit InterfaceState(DiagnosticsCenter &diagnostics, QObject *parent = nullptr);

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

    QStringList duplicateScheduleIDs() const { return m_duplicateScheduleIDs; }
    void setDuplicateScheduleIDs(const QStringList &ids);
    QSet<QString> scheduleRepairInFlight() const { return m_scheduleRepairInFlight; }
    void setScheduleRepairInFlight(const QSet<QString> &ids);
    std::optional<QString> contextReminderID() const { return m_contextReminderID; }
    void setContextReminderID(std::optional<QString> id);

    // The main window's prompts: the address to invite a contact with, an invitation to
    // confirm, a model file a feature needs.
    std::optional<ContactEventChoice> contactEventChoice() const { return m_contactEventChoice; }
    void setContactEventChoice(const std::optional<ContactEventChoice> &choice);
    std::optional<PendingInvite> pendingInvite() const { return m_pendingInvite; }
    void setPendingInvite(const std::optional<PendingInvite> &invite);
    std::optional<RequiredModel> requiredModel() const { return m_requiredModel; }
    void setRequiredModel(std::optional<RequiredModel> model);

    // Opens the settings window, on `destination` when one is given.
    void openSettings(std::optional<SettingsDestination> destination = std::nullopt);
    // The search command: the notes search field in the notes workspaces, else the quick panel.
    void focusSearch();
    // Shows the quick panel in `mode` with dictation started.
    void openQuickPanel(QuickPanelMode mode);
    // The toolbar's "New note": the notes workspace makes the note and opens it.
    void requestNewNote();

    // The screen the diagnostics see: settings while its window is open, else the workspace.
    DiagnosticFeature screenFeature() const;
    // The workspace's screen, whether the settings window is open or not.
    DiagnosticFeature workspaceFeature() const;

Q_SIGNALS:
    void noteSearchFocusTickChanged();
    void newNoteRequested();
    void workspaceChanged();
    void transcriptionShownChanged();
    void transcriptionEventTitleChanged();
    void settingsShownChanged();
    void settingsDestinationChanged();
    void settingsPresentationRequestChanged();
    void captureChanged();
    void quickAddShownChanged();
    void slotProposalShownChanged();
    void newReminderShownChanged();
    void noteAIShownChanged();
    void newFolderShownChanged();
    void duplicateScheduleIDsChanged();
    void scheduleRepairInFlightChanged();
    void contextReminderIDChanged();
    void contactEventChoiceChanged();
    void pendingInviteChanged();
    void requiredModelChanged();

private:
    template <typename T>
    bool assign(T &field, const T &value, void (InterfaceState::*changed)());

    DiagnosticsCenter &m_diagnostics;
    int m_noteSearchFocusTick = 0;
    Workspace m_workspace = Workspace::Calendar;
    bool m_transcriptionShown = false;
    QString m_transcriptionEventTitle;
    bool m_settingsShown = false;
    SettingsDestination m_settingsDestination = SettingsDestination::General;
    int m_settingsPresentationRequest = 0;
    std::optional<CaptureRequest> m_capture;
    bool m_quickAddShown = false;
    bool m_slotProposalShown = false;
    bool m_newReminderShown = false;
    bool m_noteAIShown = false;
    bool m_newFolderShown = false;
    QStringList m_duplicateScheduleIDs;
    QSet<QString> m_scheduleRepairInFlight;
    std::optional<QString> m_contextReminderID;
    std::optional<ContactEventChoice> m_contactEventChoice;
    std::optional<PendingInvite> m_pendingInvite;
    std::optional<RequiredModel> m_requiredModel;
};

} // namespace talvor
