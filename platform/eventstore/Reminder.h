#pragma once

#include "platform/eventstore/CalendarItem.h"

#include <memory>

namespace talvor {

// A reminder (a task) of a reminder list.
class Reminder : public CalendarItem {
public:
    Reminder() : CalendarItem(EntityType::Reminder) {}

    const std::optional<DateComponents> &startDateComponents() const { return m_fields->startComponents; }
    void setStartDateComponents(const std::optional<DateComponents> &components) { m_fields->startComponents = components; }
    const std::optional<DateComponents> &dueDateComponents() const { return m_fields->dueComponents; }
    void setDueDateComponents(const std::optional<DateComponents> &components) { m_fields->dueComponents = components; }
    // The zone of the due date; "" when it floats or there is none.
    QString timeZone() const;

    bool isCompleted() const { return m_fields->completed; }
    // Completing without a completion date takes the time of the save; uncompleting clears it.
    void setCompleted(bool completed);
    const std::optional<Date> &completionDate() const { return m_fields->completionDate; }
    // A date completes the reminder, none reopens it.
    void setCompletionDate(const std::optional<Date> &date);

    // 0 none, 1 highest to 9 lowest.
    int priority() const { return m_fields->priority; }
    void setPriority(int priority) { m_fields->priority = priority; }
};

using ReminderPtr = std::shared_ptr<Reminder>;

} // namespace talvor
