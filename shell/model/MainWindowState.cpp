/*
 * Answers what one main window shows and applies the user's, the tour's and the window's own
 * events to that state. Column choices pass through setColumnVisibility, which acts only in a
 * calendar workspace; toggling and closing also write the preference, while the tour changes the
 * column without writing it. Application-wide facts are read from the shared services on each
 * call, so only the window's own flags live here. firstShown sets the activation flags that
 * activationChanged relies on, so it has to come first.
 */
#include "shell/model/MainWindowState.h"

#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "preferences/ContextPanelWidth.h"
#include "shell/model/LiveOnboarding.h"
#include "shell/model/ShellHost.h"

#include <tuple>

namespace talvor {

using namespace Qt::StringLiterals;

const QString MainWindowState::sidebarShownKey = u"remindersSidebarShown"_s;

MainWindowState::MainWindowState(Services services, QUuid windowID) : m_services(services), m_windowID(windowID)
{
    // The default of an open column stays unless the preferences hold a value that reads as a
    // boolean.
    if (const auto stored = m_services.defaults.object(sidebarShownKey); stored && stored->boolean())
        m_allColumns = *stored->boolean();
}

bool MainWindowState::showsWelcome() const
{
    return !m_services.settings.welcomeShown() || m_welcomeRequested;
}

bool MainWindowState::takeWelcomeRequest()
{
    // An empty request compares unequal to any window ID, so this also covers the case of no
    // request. The flag set below keeps the welcome screen up after the shared request is cleared.
    if (m_services.onboarding.welcomePresentationRequest() != m_windowID)
        return false;
    m_welcomeRequested = true;
    m_services.onboarding.setWelcomePresentationRequest(std::nullopt);
    return true;
}

bool MainWindowState::isCalendar() const
{
    return isCalendarWorkspace(m_services.host.workspace());
}

bool MainWindowState::isSidebarShown() const
{
    return isCalendar() && m_allColumns;
}

bool MainWindowState::setColumnVisibility(bool allColumns)
{
    if (!isCalendar() || allColumns == m_allColumns)
        return false;
    m_allColumns = allColumns;
    return true;
}

bool MainWindowState::toggleSidebar()
{
    if (!isCalendar())
        return false;
    // Past the guard the workspace is a calendar one, so isSidebarShown equals m_allColumns and
    // its negation is a real flip.
    const bool changed = setColumnVisibility(!isSidebarShown());
    std::ignore = m_services.defaults.set(sidebarShownKey, m_allColumns);
    return changed;
}

bool MainWindowState::closeSidebar()
{
    if (!isCalendar())
        return false;
    const bool changed = setColumnVisibility(false);
    std::ignore = m_services.defaults.set(sidebarShownKey, false);
    return changed;
}

bool MainWindowState::followTourPresentation()
{
    const LiveOnboarding &tour = m_services.onboarding;
    if (tour.presentationActive() && tour.targetWindowID() == m_windowID) {
        // The earlier visibility is recorded before the column opens; read afterwards, it would be
        // true and a closed column would not be restored.
        m_visibilityBeforeTour = isSidebarShown();
        return setColumnVisibility(true);
    }
    if (!tour.presentationActive() && m_visibilityBeforeTour) {
        const bool changed = setColumnVisibility(*m_visibilityBeforeTour);
        m_visibilityBeforeTour.reset();
        return changed;
    }
    return false;
}

bool MainWindowState::isContextPanelShown() const
{
    return isCalendar() && m_services.host.scheduleAccessExpected() && isContextPanelVisible();
}

bool MainWindowState::isContextPanelVisible() const
{
    return m_services.onboarding.isContextPanelVisible(m_windowID);
}

void MainWindowState::toggleContextPanel()
{
    if (!isCalendar())
        return;
    m_services.settings.setContextPanelShown(!isContextPanelShown());
}

double MainWindowState::contextPanelWidth() const
{
    return ContextPanelWidth::kept(m_services.defaults);
}

double MainWindowState::floatingToolbarTrailingPadding(Workspace workspace, bool contextPanelShown, double panelWidth)
{
    if (!isCalendarWorkspace(workspace) || !contextPanelShown)
        return 0;
    // A panel 300 wide gives a padding of 319; outside the calendar, or with the panel hidden, the
    // padding is 0.
    return panelWidth + 19;
}

bool MainWindowState::sidebarGivesWay(int windowWidth, int sidebarWidth, std::optional<int> panelWidth)
{
    // The least width is 50 + 7 * 48 = 386. With a column of 300 and a panel of 320, a window of
    // 1000 leaves 380 and the column gives way; at 1006 exactly 386 remains and it stays.
    return panelWidth && windowWidth - sidebarWidth - *panelWidth < calendarLeastWidth;
}

bool MainWindowState::takeColumnsChange()
{
    const std::pair<bool, bool> shown{isSidebarShown(), isContextPanelShown()};
    // Nothing has been told before the first call, so that call reports a change whatever is
    // shown.
    if (m_columnsTold == shown)
        return false;
    m_columnsTold = shown;
    return true;
}

void MainWindowState::firstShown(bool active)
{
    m_wasActive = active;
    m_activatedBefore = active;
    if (active)
        m_services.onboarding.startPendingFirstRunTour(m_windowID, true);
}

void MainWindowState::activationChanged(bool active)
{
    // Only a step from inactive to active counts; a repeated active report does nothing. A window
    // first shown active has already set m_activatedBefore, so its next return to the front
    // reloads.
    if (active && !m_wasActive) {
        if (m_activatedBefore)
            m_services.host.reloadAll();
        m_activatedBefore = true;
        m_services.onboarding.startPendingFirstRunTour(m_windowID, true);
    }
    m_wasActive = active;
}

bool MainWindowState::startsTourAfterAccessChange() const
{
    return m_services.host.scheduleAccessGranted() && m_services.settings.welcomeShown();
}

void MainWindowState::startPendingTour(bool active)
{
    m_services.onboarding.startPendingFirstRunTour(m_windowID, active);
}

void MainWindowState::windowClosed()
{
    m_services.onboarding.releaseFirstRunWindow(m_windowID);
    // Only a tour aimed at this window is ended, so closing another window leaves it running.
    if (m_services.onboarding.targetWindowID() == m_windowID)
        m_services.onboarding.finishLiveOnboarding();
}

} // namespace talvor
