#pragma once

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/operations/CalendarReveal.h"
#include "app/scenes/AppCommands.h"
#include "app/scenes/AppShellHost.h"
#include "app/scenes/AppSidebarHost.h"
#include "app/scenes/AppTheme.h"
#include "app/scenes/AppWorkspaces.h"
#include "app/scenes/MainWindow.h"
#include "app/scenes/MenuBarPanel.h"
#include "app/scenes/WidgetLinkRouter.h"
#include "calendar/blocks/model/GhostBox.h"
#include "planning/widgetlinks/WidgetURLHandler.h"
#include "settings/localdata/LocalDataInventory.h"
#include "platform/desktop/ApplicationAppearance.h"
#include "platform/desktop/DockBadge.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/SystemAppearance.h"
#include "shell/menubar/MenuBarModel.h"
#include "shell/model/LiveOnboarding.h"
#include "toolkit/Motion.h"
#include "shell/view/SettingsWindowController.h"
#include "shell/view/ShellContext.h"
#include "shell/window/WindowFrameSaver.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

namespace talvor {

class MenuBarView;
class RootView;
class SingleInstance;
class TranscriptionLayer;
class TrayEntry;

// The application: its delegate, its one environment and its scenes (the main window and
// the tray entry with its panel). Created once, after the single-instance election. The main
// window's first showing starts the environment; its later activations catch up; the
// program's `talvor:` links (its own command line and those later starts forward) open the
// quick panel ("capture", "search") or go to the widget link handler.
class TalvorApp : public QObject {
    Q_OBJECT

public:
    // `quitApplication` ends the program once the guarded quit allows it (the event loop's quit
    // by default).
    explicit TalvorApp(SingleInstance &instance, AppEnvironment::Options options = {},
                       std::function<void()> quitApplication = {}, QObject *parent = nullptr);
    ~TalvorApp() override;

    AppDelegate &delegate() { return m_delegate; }
    AppEnvironment &environment() { return m_environment; }
    AppCommands &commands() { return m_commands; }
    MainWindow &mainWindow() { return m_mainWindow; }
    RootView &rootView() { return *m_rootView; }
    MenuBarPanel &trayPanel() { return m_panel; }
    // The tray's panel content, made now when the panel was never opened.
    MenuBarView &trayView();
    WidgetLinkRouter &linkTarget() { return m_linkTarget; }
    GlobalShortcuts &globalShortcuts() { return m_shortcuts; }
    // Whether the start of the first main window ran to its end.
    bool launched() const { return m_launched; }
    // What the deletion of local data at this launch left: failures are shown once the main
    // window is up, and in the settings' local data section.
    void setLaunchErasure(LocalDataInventory::EraseResult result);

private:
    // A `talvor:` link: the quick panel's own, else the widget link handler's.
    void openLink(const QUrl &url);
    // What the main window's root view is built over.
    ShellContext shellContext();
    // The window's editor, drag-ghost and new-reminder layers.
    void setUpWindowLayers();
    // The transcription layer over the meeting recorder, once.
    void setUpTranscriptionLayer();
    // The tray panel's content: its month grid bound to the panel model's chosen day, and its requests.
    MenuBarView *makeTrayView();
    // Once: the tray entry where the desktop has one, else closing the window quits and the View
    // menu opens the tray panel.
    void settleTray();
    void onMainWindowFirstShown();
    // Arms a scheduled deletion of local data at quit; a refused quit says why.
    void setUpPendingErasure();
    // A quit waits a little for a sign-out of the invitation accounts the secret service has
    // not answered yet: cut short, it would leave the passwords in place.
    void setUpSignOutWait();
    void showLaunchErasure();
    // The start: the shown range's events first, the rest after the window's first paint.
    QCoro::Task<> launch();
    QCoro::Task<> showFirstEvents();
    QCoro::Task<> finishLaunch();

    AppDelegate m_delegate;
    AppEnvironment m_environment;
    // The store's first read of the shown range, on a worker from the environment's making
    // on, while the window is built; the start and the end wait for it.
    QFuture<void> m_firstEventsRead;
    // Opens events reached from the context panel in the calendar.
    CalendarReveal m_reveal;
    SystemAppearance m_systemAppearance;
    ApplicationAppearance m_appearance;
    DockBadge m_dockBadge;
    AppTheme m_theme;
    // The quick panel's shortcuts while another program has the keyboard, where the desktop
    // binds them; their ids are the hosts of the quick panel's links.
    GlobalShortcuts m_shortcuts;
    AppCommands m_commands;
    // The window shell's objects, one for the program.
    AppShellHost m_host;
    AppSidebarHost m_sidebarHost;
    LiveOnboarding m_onboarding;
    Motion m_motion;
    WindowFrameSaver m_frameSaver;
    SettingsWindowController m_settingsWindow;
    // The drag ghost of the main window.
    GhostBox m_ghosts;
    // The workspaces of the main window's root view.
    AppWorkspaces m_workspaces;
    MenuBarModel m_menuBarModel;
    // Owned by the panel, made when it first opens.
    MenuBarView *m_trayView = nullptr;
    MenuBarPanel m_panel;
    std::unique_ptr<TrayEntry> m_tray;
    bool m_traySettled = false;
    MainWindow m_mainWindow;
    RootView *m_rootView;
    TranscriptionLayer *m_transcriptionLayer = nullptr;
    WidgetLinkRouter m_linkTarget;
    WidgetURLHandler m_linkHandler;
    bool m_launched = false;
    std::optional<LocalDataInventory::EraseResult> m_launchErasure;
};

} // namespace talvor
