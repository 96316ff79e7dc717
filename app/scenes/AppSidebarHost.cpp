#include "app/scenes/AppSidebarHost.h"

#include "app/AppEnvironment.h"

namespace talvor {

AppSidebarHost::AppSidebarHost(AppEnvironment &environment, QObject *parent)
    : RemindersSidebarHost(parent), m_environment(environment)
{
    connect(&environment, &AppEnvironment::contextReminderIDChanged, this,
            &RemindersSidebarHost::contextReminderIDChanged);
}

std::optional<QString> AppSidebarHost::contextReminderID() const { return m_environment.contextReminderID(); }
void AppSidebarHost::setContextReminderID(const std::optional<QString> &id) { m_environment.setContextReminderID(id); }

std::optional<QString> AppSidebarHost::editedEventLinkID() const
{
    // The event editor joins the environment with the editors.
    return std::nullopt;
}

void AppSidebarHost::closeEventEditor() {}

QCoro::Task<bool> AppSidebarHost::deleteReminder(ReminderPtr reminder)
{
    return m_environment.deletion().deleteReminder(std::move(reminder));
}

QCoro::Task<bool> AppSidebarHost::linkObjectToReminder(ContextDrag item, QString externalID)
{
    return m_environment.environmentLinks().linkObjectToReminder(std::move(item), std::move(externalID));
}

} // namespace talvor
