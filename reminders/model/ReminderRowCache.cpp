#include "reminders/model/ReminderRowCache.h"

namespace talvor {

ReminderRowData ReminderRowCache::row(const ReminderPtr &reminder, int generation, const Build &build)
{
    const QString untitled = ReminderRowData::untitled();
    if (m_generation != generation || m_untitled != untitled) {
        m_rows.clear();
        m_index.clear();
        m_next = 0;
        m_generation = generation;
        m_untitled = untitled;
    }
    // A pass in the order of the last one finds each row right after the one before, without
    // a look-up in the index, whose table is spread over more memory than the rows.
    if (m_next < m_rows.size() && m_rows.at(m_next).reminder.get() == reminder.get())
        return m_rows.at(m_next++);
    if (const auto found = m_index.constFind(reminder.get()); found != m_index.cend()) {
        m_next = *found + 1;
        return m_rows.at(*found);
    }
    m_rows.append(build(reminder));
    m_index.insert(reminder.get(), m_rows.size() - 1);
    m_next = m_rows.size();
    return m_rows.constLast();
}

} // namespace talvor
