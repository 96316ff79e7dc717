#include "reminders/model/ReminderRowCache.h"

namespace talvor {

ReminderRowData ReminderRowCache::row(const ReminderPtr &reminder, int generation, const Build &build)
{
    const QString untitled = ReminderRowData::untitled();
    if (m_generation != generation || m_untitled != untitled) {
        m_rows.clear();
        m_index.clear();
        m_generation = generation;
        m_untitled = untitled;
    }
    if (const auto found = m_index.constFind(reminder.get()); found != m_index.cend())
        return m_rows.at(*found);
    m_rows.append(build(reminder));
    m_index.insert(reminder.get(), m_rows.size() - 1);
    return m_rows.constLast();
}

} // namespace talvor
