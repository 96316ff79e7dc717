/*
 * Looks reminders up in the event store for the widget and completes one found that way. Both
 * lookups pass each hit through `describe`, which files the live object in `m_found` under its
 * calendar item identifier and returns a plain description. Completion reads `m_found` alone, so a
 * lookup has to come first.
 */
#include "app/EventKitReminderGateway.h"

#include "store/eventkit/EventKitService.h"
#include "store/widgetcontract/WidgetTask.h"

namespace talvor {

EventKitReminderGateway::EventKitReminderGateway(EventKitService &eventKit) : m_eventKit(eventKit) {}

bool EventKitReminderGateway::hasFullReminderAccess() const
{
    m_eventKit.refreshAccess();
    return m_eventKit.reminderAccess() == EventKitService::Access::FullAccess;
}

std::optional<WidgetReminderGateway::Reminder> EventKitReminderGateway::reminder(const QString &calendarItemIdentifier)
{
    m_eventKit.resetStore();
    // A null item and an item that is not a reminder both cast to null, so either gives nullopt.
    const auto found = std::dynamic_pointer_cast<talvor::Reminder>(m_eventKit.store().calendarItem(calendarItemIdentifier));
    if (!found)
        return std::nullopt;
    return describe(found);
}

QList<WidgetReminderGateway::Reminder> EventKitReminderGateway::remindersWithExternalIdentifier(
    const QString &externalIdentifier)
{
    QList<Reminder> reminders;
    for (const CalendarItemPtr &item : m_eventKit.store().calendarItems(externalIdentifier)) {
        if (const auto reminder = std::dynamic_pointer_cast<talvor::Reminder>(item))
            reminders.append(describe(reminder));
    }
    return reminders;
}

Result<void, QString> EventKitReminderGateway::completeReminder(const QString &calendarItemIdentifier)
{
    // The store is not searched here: an identifier no lookup has filed gives a null pointer, and
    // so the failure below.
    const ReminderPtr reminder = m_found.value(calendarItemIdentifier);
    if (!reminder)
        return Failure{QStringLiteral("The reminder was not looked up: ") + calendarItemIdentifier};
    const Result<void, StoreError> saved = m_eventKit.setReminderCompleted(reminder, true);
    if (!saved)
        return Failure{saved.error().description()};
    return {};
}

WidgetReminderGateway::Reminder EventKitReminderGateway::describe(const ReminderPtr &reminder)
{
    // When a reminder is looked up again, the object of the latest lookup is the one completed.
    m_found.insert(reminder->calendarItemIdentifier(), reminder);
    Reminder described;
    described.calendarItemIdentifier = reminder->calendarItemIdentifier();
    if (!reminder->externalIdentifier().isEmpty())
        described.externalIdentifier = reminder->externalIdentifier();
    described.completed = reminder->isCompleted();
    // A reminder without a calendar counts as not writable.
    described.listIsWritable = reminder->calendar() && reminder->calendar()->allowsContentModifications;
    described.dueSignature = WidgetTask::makeDueSignature(reminder->dueDateComponents());
    return described;
}

} // namespace talvor
