#include "reminders/model/ReminderRowCache.h"

namespace talvor {

ReminderRowData ReminderRowCache::row(const ReminderPtr &reminder, int generation, const Build &build)
{
    const QString untitled = ReminderRowData::untitled();
    if (m_generation != generation || m_untitled != untitled) {
        m_rows.clear();
        m_generation = generation;
        m_untitled = untitled;
    }
    auto found = m_rows.find(reminder.get());
    if (found == m_rows.end())
        found = m_rows.insert(reminder.get(), build(reminder));
    return *found;
}

} // namespace talvor
