/*
 * Lets the reminders sidebar reach the environment through a narrow interface: the context
 * reminder is read and written in the interface state, and editor, deletion and link requests go
 * to the environment's objects for them. Nothing is cached, so after a change signal the sidebar
 * reads the current value here.
 */
#include "app/scenes/AppSidebarHost.h"

#include "app/AppEnvironment.h"
#include "store/gateway/EventLinkIdentity.h"

namespace talvor {

AppSidebarHost::AppSidebarHost(AppEnvironment &environment, QObject *parent)
    : RemindersSidebarHost(parent), m_environment(environment), m_interface(environment.interfaceState())
{
    connect(&m_interface, &InterfaceState::contextReminderIDChanged, this,
            &RemindersSidebarHost::contextReminderIDChanged);
    connect(&environment.eventEditor(), &EventEditorSession::eventEditorChanged, this,
            &RemindersSidebarHost::eventEditorChanged);
}

std::optional<QString> AppSidebarHost::contextReminderID() const { return m_interface.contextReminderID(); }
void AppSidebarHost::setContextReminderID(const std::optional<QString> &id) { m_interface.setContextReminderID(id); }

// Empty when the editor is closed, when its target holds no item, when the item is not an event,
// or when no identity can be formed for the event.
std::optional<QString> AppSidebarHost::editedEventLinkID() const
{
    const std::optional<EditTarget> &target = m_environment.eventEditor().eventEditor();
    if (!target || !target->item)
        return std::nullopt;
    const PlannedItem::EventCase *event = target->item->asEvent();
    if (!event)
        return std::nullopt;
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*event->event);
    return identity ? std::optional(identity->encoded()) : std::nullopt;
}

void AppSidebarHost::closeEventEditor() { m_environment.eventEditor().setEventEditor(std::nullopt); }

QCoro::Task<bool> AppSidebarHost::deleteReminder(ReminderPtr reminder)
{
    return m_environment.deletion().deleteReminder(std::move(reminder));
}

QCoro::Task<bool> AppSidebarHost::linkObjectToReminder(ContextDrag item, QString externalID)
{
    return m_environment.environmentLinks().linkObjectToReminder(std::move(item), std::move(externalID));
}

} // namespace talvor
