#pragma once

#include "platform/autostart/AutostartEntry.h"
#include "settings/localdata/LocalDataInventory.h"
#include "settings/model/GeneralPreferences.h"
#include "settings/model/LocalDataSection.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace talvor {

class AppEnvironment;
class SettingsView;

// The settings window's content for the application: the panes over the environment's
// services, the pane shown following the environment's choice. Everything it holds (typed
// state, the local data inventory, pending confirmations) lives as long as the window.
class SettingsContent : public QWidget {
    Q_OBJECT

public:
    // `environment` outlives the content; `quit` asks the application to quit; `launchErasure`
    // is what the deletion at this run's launch left to show.
    SettingsContent(AppEnvironment &environment, std::function<void()> quit,
                    std::optional<LocalDataInventory::EraseResult> launchErasure, QWidget *parent = nullptr);

    SettingsView &view() const { return *m_view; }

private:
    // Builds the sidebar and the pane shown in the interface language, replacing the last ones.
    void buildView();
    // The reminders with more than one schedule record, for the trash pane.
    void refreshDuplicates();
    QWidget *generalPane(QWidget *parent);
    QWidget *trashPane(QWidget *parent);
    QWidget *invitesPane(QWidget *parent);

    AppEnvironment &m_environment;
    std::function<void()> m_quit;
    AutostartEntry m_autostart;
    GeneralPreferences m_general;
    LocalDataSection m_localData;
    SettingsView *m_view = nullptr;
};

} // namespace talvor
