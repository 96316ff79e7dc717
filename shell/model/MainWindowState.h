#pragma once

#include "shell/model/Workspace.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace talvor {

class AppSettings;
class LiveOnboarding;
class ShellHost;
class UserDefaults;

// The state of one main window's content, apart from its widgets: whether it shows the
// welcome screen, whether the reminders column is open (a choice kept in the preferences for
// the next windows and the next run, opened by the tour in its window and given back as it
// was afterwards), the context panel and its width from the preferences, and what the
// window's first show, activations and close start (the reload, the first-run tour). The
// view lays out and animates what it answers. Main thread only.
class MainWindowState {
public:
    // Whether the user left the reminders column open.
    static const QString sidebarShownKey;

    // All of them outlive the state.
    struct Services {
        ShellHost &host;
        LiveOnboarding &onboarding;
        AppSettings &settings;
        UserDefaults &defaults;
    };

    explicit MainWindowState(Services services, QUuid windowID = QUuid::createUuid());

    // This window's identity inside the application.
    QUuid windowID() const { return m_windowID; }

    // Until the user has started, or while this window asked for it again.
    bool showsWelcome() const;
    void setWelcomeRequested(bool requested) { m_welcomeRequested = requested; }
    // Takes the application's request for the welcome screen when it names this window;
    // answers whether it did.
    bool takeWelcomeRequest();

    // The reminders column shows: a calendar workspace with the column open.
    bool isSidebarShown() const;
    // The user's toggle and close, kept in the preferences; outside the calendar workspaces
    // they do nothing. Each answers whether the column's visibility changed.
    bool toggleSidebar();
    bool closeSidebar();
    // The tour's presentation started or ended: the tour's window opens the column and gets it
    // back as it was once the tour ends. Answers whether the column's visibility changed.
    bool followTourPresentation();

    // The notes panel shows: a calendar workspace with schedule access (or, before the start
    // has looked, the access given before) and the panel visible in this window.
    bool isContextPanelShown() const;
    // The panel is visible in this window whatever the workspace (the tour may hold it open).
    bool isContextPanelVisible() const;
    // Shows or hides the panel in the calendar workspaces; the choice is kept.
    void toggleContextPanel();
    // The width from the preferences, kept within the resize handle's range.
    double contextPanelWidth() const;
    // The least width the calendar keeps beside the columns: the hour ruler and seven days
    // that a date and a short title fit in.
    static constexpr int calendarLeastWidth = 50 + 7 * 48;
    // Whether a reminders column of `sidebarWidth` gives way in a window of `windowWidth`:
    // beside the notes panel of `panelWidth` (none while hidden) it would leave the calendar
    // less than its least width.
    static bool sidebarGivesWay(int windowWidth, int sidebarWidth, std::optional<int> panelWidth);
    // The trailing padding of the floating toolbar that keeps it clear of the context panel.
    static double floatingToolbarTrailingPadding(Workspace workspace, bool contextPanelShown, double panelWidth);

    // Whether the column or the panel shows differently from the last time this was asked.
    bool takeColumnsChange();

    // The window was shown for the first time, active or not: an active one starts the
    // pending first-run tour.
    void firstShown(bool active);
    // The window became active or inactive: every activation after the first reloads the
    // application (the start sequence loads the first time) and starts the pending tour.
    void activationChanged(bool active);
    // Schedule access changed: whether the pending first-run tour should now be started.
    bool startsTourAfterAccessChange() const;
    // Starts the pending first-run tour in this window.
    void startPendingTour(bool active);
    // The window closes: it is no longer the first-run window, and a tour in it ends.
    void windowClosed();

private:
    bool isCalendar() const;
    bool setColumnVisibility(bool allColumns);

    Services m_services;
    QUuid m_windowID;
    // Whether the reminders column is open in the calendar workspaces.
    bool m_allColumns = true;
    std::optional<bool> m_visibilityBeforeTour;
    std::optional<std::pair<bool, bool>> m_columnsTold;
    bool m_welcomeRequested = false;
    bool m_wasActive = false;
    bool m_activatedBefore = false;
};

} // namespace talvor
