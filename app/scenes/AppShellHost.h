#pragma once

#include "shell/model/ShellHost.h"

namespace talvor {

class AppEnvironment;
class InterfaceState;

// The window shell's view of the environment: its state read and changed in place, its
// change signals passed on, and the commands of the toolbar and the shortcut keys carried out
// on the environment's models. The notes' sync commands of the toolbar answer as idle.
class AppShellHost final : public ShellHost {
    Q_OBJECT

public:
    // `environment` outlives the host.
    explicit AppShellHost(AppEnvironment &environment, QObject *parent = nullptr);

    Workspace workspace() const override;
    void setWorkspace(Workspace workspace) override;

    bool scheduleAccessGranted() const override;
    // Also the store's kept answer, which the start reads into the models only once the
    // week's first read is in.
    bool scheduleAccessExpected() const override;
    QCoro::Task<> start() override;
    QCoro::Task<> startRequestingAccess() override;
    QCoro::Task<> reloadAll() override;

    bool isPaletteShown(Palette palette) const override;
    void setPaletteShown(Palette palette, bool shown) override;
    bool isIdleForOnboarding() const override;

    void focusSearch() override;
    void startDictation() override;
    void setAllListsCollapsed(bool collapsed) override;
    void showTodaysReminders() override;
    void showToday() override;
    void restoreLastDeleted() override;
    void newEvent() override;
    void showTranscription() override;

    bool hasSelectedNote() const override;
    bool notesSyncing() const override { return false; }
    void createNote() override;
    void syncNotes() override {}
    void refreshNotes() override {}

    void openSettings() override;
    void openModelSettings() override;
    bool settingsShown() const override;
    void setSettingsShown(bool shown) override;
    int settingsPresentationRequest() const override;
    QString settingsTitle() const override;

    std::optional<ContactEventChoice> contactEventChoice() const override;
    void setContactEventChoice(const std::optional<ContactEventChoice> &choice) override;
    std::optional<PendingInvite> pendingInvite() const override;
    void setPendingInvite(const std::optional<PendingInvite> &invite) override;
    std::optional<RequiredModel> requiredModel() const override;
    void setRequiredModel(std::optional<RequiredModel> model) override;
    QCoro::Task<> inviteAttendee(QString email, QString displayName, EventPtr event) override;

private:
    AppEnvironment &m_environment;
    InterfaceState &m_interface;
    bool m_accessGranted;
};

} // namespace talvor
