/*
 * Keeps two lists in step, the due components last seen at each place and the instant worked out
 * from them, so that a pass over an unchanged list converts nothing.
 */
#include "reminders/model/ReminderDueDates.h"

namespace talvor {

const QList<std::optional<Date>> &ReminderDueDates::of(const QList<ReminderPtr> &reminders, const QTimeZone &zone)
{
    if (zone != m_zone) {
        m_zone = zone;
        m_components.clear();
        m_dues.clear();
    }
    // Added places start with no components and no due, which already agree, so a reminder without
    // components is skipped below.
    m_components.resize(reminders.size());
    m_dues.resize(reminders.size());
    for (qsizetype i = 0; i < reminders.size(); ++i) {
        const std::optional<DateComponents> &components = reminders.at(i)->dueDateComponents();
        // A due worked out before from the same components is the same.
        if (m_components.at(i) == components)
            continue;
        m_components[i] = components;
        m_dues[i] = components ? components->date(m_zone) : std::nullopt;
    }
    return m_dues;
}

void ReminderDueDates::move(qsizetype from, qsizetype to)
{
    // Nothing is lost by returning: the next pass compares the components place by place and
    // converts those that differ.
    if (from >= m_dues.size() || to >= m_dues.size())
        return;
    m_components.move(from, to);
    m_dues.move(from, to);
}

void ReminderDueDates::remove(qsizetype at)
{
    if (at >= m_dues.size())
        return;
    m_components.removeAt(at);
    m_dues.removeAt(at);
}

} // namespace talvor
