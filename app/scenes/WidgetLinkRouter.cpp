#include "app/scenes/WidgetLinkRouter.h"

#include "app/AppEnvironment.h"
#include "planning/item/PlannedItem.h"

#include <QLoggingCategory>

namespace talvor {
namespace {

Q_LOGGING_CATEGORY(scenesLog, "talvor.app.scenes")

} // namespace

WidgetLinkRouter::WidgetLinkRouter(AppEnvironment &environment, std::function<void()> activate)
    : m_environment(environment), m_activate(std::move(activate))
{
}

void WidgetLinkRouter::showCalendarWorkspace()
{
    m_environment.setWorkspace(Workspace::Calendar);
}

QCoro::Task<> WidgetLinkRouter::showDay(Date day)
{
    CalendarViewModel &calendar = m_environment.calendar();
    calendar.setAnchorDate(day);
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
    qCInfo(scenesLog, "Widget link: the quick task window is not available yet");
}

void WidgetLinkRouter::activate()
{
    m_activate();
}

} // namespace talvor
