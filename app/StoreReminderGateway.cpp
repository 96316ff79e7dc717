/*
 * Answers the widget's reminder commands from the calendar store. Both lookups pass each reminder
 * they return through describe(), which also keeps the store's object in m_found under its local
 * identifier. completeReminder() takes the object from there, so a lookup has to come first.
 */
#include "app/StoreReminderGateway.h"

#include "store/gateway/StoreGateway.h"
#include "store/widgetcontract/WidgetTask.h"

namespace talvor {

StoreReminderGateway::StoreReminderGateway(StoreGateway &storeGateway) : m_storeGateway(storeGateway) {}

bool StoreReminderGateway::hasFullReminderAccess() const
{
    m_storeGateway.refreshAccess();
    return m_storeGateway.reminderAccess() == StoreGateway::Access::FullAccess;
}

std::optional<WidgetReminderGateway::Reminder> StoreReminderGateway::reminder(const QString &calendarItemIdentifier)
{
    m_storeGateway.resetStore();
    const auto found = std::dynamic_pointer_cast<talvor::Reminder>(m_storeGateway.store().calendarItem(calendarItemIdentifier));
    if (!found)
        return std::nullopt;
    return describe(found);
}

QList<WidgetReminderGateway::Reminder> StoreReminderGateway::remindersWithExternalIdentifier(
    const QString &externalIdentifier)
{
    QList<Reminder> reminders;
    for (const CalendarItemPtr &item : m_storeGateway.store().calendarItems(externalIdentifier)) {
        // Calendar items of other kinds can come back under an external identifier too; the cast
        // leaves them out.
        if (const auto reminder = std::dynamic_pointer_cast<talvor::Reminder>(item))
            reminders.append(describe(reminder));
    }
    return reminders;
}

Result<void, QString> StoreReminderGateway::completeReminder(const QString &calendarItemIdentifier)
{
    // value() gives a null pointer for an identifier that no lookup has stored, which becomes the
    // failure below.
    const ReminderPtr reminder = m_found.value(calendarItemIdentifier);
    if (!reminder)
        return Failure{QStringLiteral("The reminder was not looked up: ") + calendarItemIdentifier};
    const Result<void, StoreError> saved = m_storeGateway.setReminderCompleted(reminder, true);
    if (!saved)
        return Failure{saved.error().description()};
    return {};
}

WidgetReminderGateway::Reminder StoreReminderGateway::describe(const ReminderPtr &reminder)
{
    // Inserting under a known identifier replaces the object, so a completion writes to the one
    // looked up last.
    m_found.insert(reminder->calendarItemIdentifier(), reminder);
    Reminder described;
    described.calendarItemIdentifier = reminder->calendarItemIdentifier();
    if (!reminder->externalIdentifier().isEmpty())
        described.externalIdentifier = reminder->externalIdentifier();
    described.completed = reminder->isCompleted();
    // A reminder without a list counts as not writable.
    described.listIsWritable = reminder->calendar() && reminder->calendar()->allowsContentModifications;
    described.dueSignature = WidgetTask::makeDueSignature(reminder->dueDateComponents());
    return described;
}

} // namespace talvor
