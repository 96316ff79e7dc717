#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// What the command intake needs of the calendar and reminder store; the store gateway
// implements it over the system store.
class WidgetReminderGateway {
public:
    // A reminder as the intake compares it with a command.
    struct Reminder {
        QString calendarItemIdentifier;
        std::optional<QString> externalIdentifier;
        bool completed = false;
        // Whether its list allows content changes.
        bool listIsWritable = false;
        // WidgetTask::makeDueSignature of its current due date components.
        QString dueSignature;

        bool operator==(const Reminder &) const = default;
    };

    virtual ~WidgetReminderGateway() = default;

    virtual bool hasFullReminderAccess() const = 0;
    // The calendar item of that identifier when it is a reminder.
    virtual std::optional<Reminder> reminder(const QString &calendarItemIdentifier) = 0;
    // The reminders among the calendar items with that external identifier.
    virtual QList<Reminder> remindersWithExternalIdentifier(const QString &externalIdentifier) = 0;
    // Sets the reminder's completed flag and saves it at once; the error describes a failed save.
    virtual Result<void, QString> completeReminder(const QString &calendarItemIdentifier) = 0;
};

} // namespace talvor
