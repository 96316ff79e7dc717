#pragma once

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/core/AppSettings.h"
#include "app/scenes/AppCommands.h"
#include "app/scenes/AppTheme.h"
#include "app/scenes/MainWindow.h"
#include "app/scenes/MenuBarPanel.h"
#include "platform/desktop/ApplicationAppearance.h"
#include "platform/desktop/DockBadge.h"
#include "platform/desktop/SystemAppearance.h"

#include <QObject>

#include <memory>

namespace talvor {

class SingleInstance;
class TrayEntry;

// The application: its delegate, its one environment and its scenes (the main window and
// the tray entry with its panel). Created once, after the single-instance election.
class TalvorApp : public QObject {
    Q_OBJECT

public:
    explicit TalvorApp(SingleInstance &instance, QObject *parent = nullptr);
    ~TalvorApp() override;

    AppEnvironment &environment() { return m_environment; }
    MainWindow &mainWindow() { return m_mainWindow; }

private:
    void onMainWindowFirstShown();

    AppDelegate m_delegate;
    AppSettings m_settings;
    AppEnvironment m_environment;
    SystemAppearance m_systemAppearance;
    ApplicationAppearance m_appearance;
    DockBadge m_dockBadge;
    AppTheme m_theme;
    AppCommands m_commands;
    MenuBarPanel m_panel;
    std::unique_ptr<TrayEntry> m_tray;
    MainWindow m_mainWindow;
};

} // namespace talvor
