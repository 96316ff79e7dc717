/*
 * Carries out the requests behind the widget's links by handing each one to the part of
 * AppEnvironment that holds the matching state. The quick task window is the one object owned
 * here, and raising the main window is left to the callback given at construction. The environment
 * is held by reference, so it has to outlive the router.
 */
#include "app/scenes/WidgetLinkRouter.h"

#include "app/AppEnvironment.h"
#include "capture/view/QuickTaskWindow.h"
#include "planning/item/PlannedItem.h"

namespace talvor {

WidgetLinkRouter::WidgetLinkRouter(AppEnvironment &environment, std::function<void()> activate)
    : m_environment(environment), m_activate(std::move(activate))
{
}

// Defined here because deleting the window through unique_ptr needs the full QuickTaskWindow type,
// which the header only declares.
WidgetLinkRouter::~WidgetLinkRouter() = default;

void WidgetLinkRouter::showCalendarWorkspace()
{
    m_environment.interfaceState().setWorkspace(Workspace::Calendar);
}

QCoro::Task<> WidgetLinkRouter::showDay(Date day)
{
    CalendarViewModel &calendar = m_environment.calendar();
    calendar.setAnchorDate(day);
    // The anchor date is set before the reload starts, so the reload already runs with the new
    // day.
    QCoro::Task<> reloading = calendar.reload();
    co_await reloading;
}

void WidgetLinkRouter::openEditor(const PlannedItem &item)
{
    m_environment.openEditor(item);
}

void WidgetLinkRouter::showErrorToast(const QString &message)
{
    m_environment.toasts().show(message, true);
}

void WidgetLinkRouter::openQuickTaskWindow()
{
    if (!m_quickTaskWindow) {
        AppEnvironment &e = m_environment;
        m_quickTaskWindow = std::make_unique<QuickTaskWindow>(e.quickTask(),
                                                              [&e] { return e.storeGateway().writableReminderLists(); });
    }
    m_quickTaskWindow->present();
}

void WidgetLinkRouter::activate()
{
    m_activate();
}

} // namespace talvor
