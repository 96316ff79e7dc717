#include "app/scenes/WidgetLinkRouter.h"

#include "app/AppEnvironment.h"
#include "planning/item/PlannedItem.h"

#include <QDateTime>

namespace talvor {
namespace {

void notAvailable(const char *what, const QString &detail = {})
{
    qInfo("Widget link: %s is not available yet%s%s", what, detail.isEmpty() ? "" : ": ", qPrintable(detail));
}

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
    notAvailable("the calendar day", day.toDateTime().toString(Qt::ISODate));
    co_return;
}

void WidgetLinkRouter::openEditor(const PlannedItem &item)
{
    notAvailable("the editor", item.id());
}

void WidgetLinkRouter::showErrorToast(const QString &message)
{
    notAvailable("the toast", message);
}

void WidgetLinkRouter::openQuickTaskWindow()
{
    notAvailable("the quick task window");
}

void WidgetLinkRouter::activate()
{
    m_activate();
}

} // namespace talvor
