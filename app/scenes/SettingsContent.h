#pragma once

#include "invitations/InviteAccountsPaneModel.h"
#include "platform/autostart/AutostartEntry.h"
#include "settings/localdata/LocalDataInventory.h"
#include "settings/model/GeneralPreferences.h"
#include "settings/model/LocalDataSection.h"
#include "settings/view/RecentlyDeletedSection.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class AppEnvironment;
class LiveOnboarding;
class SettingsView;
class ShellHost;

// The settings window's content for the application: the panes over the environment's
// services, the pane shown following the environment's choice. Everything it holds (typed
// state, the local data inventory, pending confirmations) lives as long as the window.
class SettingsContent : public QWidget {
    Q_OBJECT

public:
    // The tour the onboarding section starts again, in the main window the settings were
    // opened from; without an onboarding the section's buttons stay disabled.
    struct Tour {
        LiveOnboarding *onboarding = nullptr;
        ShellHost *host = nullptr;
        std::optional<QUuid> window;
    };

    // `environment` (and the tour's objects) outlive the content; `quit` asks the application
    // to quit; `launchErasure` is what the deletion at this run's launch left to show.
    SettingsContent(AppEnvironment &environment, std::function<void()> quit,
                    std::optional<LocalDataInventory::EraseResult> launchErasure, Tour tour,
                    QWidget *parent = nullptr);

    SettingsView &view() const { return *m_view; }

private:
    // Builds the sidebar and the pane shown in the interface language, replacing the last ones.
    void buildView();
    // The reminders with more than one schedule record, for the trash pane.
    void refreshDuplicates();
    QWidget *generalPane(QWidget *parent);
    QWidget *tutorialSection();
    QWidget *planningSync();
    QWidget *listsPane(QWidget *parent);
    QWidget *invitationsPane(QWidget *parent);
    QWidget *trashPane(QWidget *parent);

    AppEnvironment &m_environment;
    std::function<void()> m_quit;
    Tour m_tour;
    AutostartEntry m_autostart;
    GeneralPreferences m_general;
    // The passwords typed in the invitations pane live as long as the window.
    InviteAccountsPaneModel m_inviteAccounts;
    LocalDataSection m_localData;
    RunningRestores m_runningRestores;
    SettingsView *m_view = nullptr;
};

} // namespace talvor
