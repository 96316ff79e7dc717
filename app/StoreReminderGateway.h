#pragma once

#include "platform/eventstore/Reminder.h"
#include "store/widgetcontract/WidgetReminderGateway.h"

#include <QHash>

namespace talvor {

class StoreGateway;

// The widget command intake's view of the calendar store: reminders looked up through the
// gateway, after a reset of the store's cached state (at most one per 0.2 s), and completed
// with the gateway's own write. Lives for one command run.
class StoreReminderGateway final : public WidgetReminderGateway {
public:
    explicit StoreReminderGateway(StoreGateway &storeGateway);

    bool hasFullReminderAccess() const override;
    std::optional<Reminder> reminder(const QString &calendarItemIdentifier) override;
    QList<Reminder> remindersWithExternalIdentifier(const QString &externalIdentifier) override;
    // Only a reminder this gateway has handed out can be completed.
    Result<void, QString> completeReminder(const QString &calendarItemIdentifier) override;

private:
    Reminder describe(const ReminderPtr &reminder);

    StoreGateway &m_storeGateway;
    QHash<QString, ReminderPtr> m_found;
};

} // namespace talvor
