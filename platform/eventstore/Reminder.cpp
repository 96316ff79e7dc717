/*
 * Keeps a reminder's completed flag and completion date in step, and reads the zone from the due
 * date.
 */
#include "platform/eventstore/Reminder.h"

namespace talvor {

QString Reminder::timeZone() const
{
    if (!m_fields->dueComponents || !m_fields->dueComponents->timeZoneIdentifier)
        return {};
    return *m_fields->dueComponents->timeZoneIdentifier;
}

void Reminder::setCompleted(bool completed)
{
    m_fields->completed = completed;
    // Setting the flag leaves an absent date absent.
    if (!completed)
        m_fields->completionDate.reset();
}

void Reminder::setCompletionDate(const std::optional<Date> &date)
{
    m_fields->completionDate = date;
    m_fields->completed = date.has_value();
}

} // namespace talvor
