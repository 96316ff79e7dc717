/*
 * Builds display rows on demand and keeps them in lists that run side by side, so one place number
 * finds a row, its reminder, its list and its due date. Requests first pass through `refresh`,
 * which empties everything when the generation or the language moved on, and then through `take`,
 * which finds a row or builds it. `replace` swaps a single row in place, so the other places stay
 * valid.
 */
#include "reminders/model/ReminderRowCache.h"

namespace talvor {

ReminderRowData ReminderRowCache::row(const ReminderPtr &reminder, int generation, const Build &build)
{
    refresh(generation);
    return *m_rows.at(take(reminder, build));
}

SharedReminderRows ReminderRowCache::rows(const QList<ReminderPtr> &reminders, int generation, const Build &build)
{
    refresh(generation);
    SharedReminderRows rows;
    rows.positions.reserve(reminders.size());
    for (const ReminderPtr &reminder : reminders)
        rows.positions.append(take(reminder, build));
    // Shared once every row is built: a row added while they are shared copies the lists.
    rows.all = m_rows;
    rows.listPlaces = m_listPlaces;
    rows.dues = m_dues;
    rows.lists = m_lists;
    return rows;
}

void ReminderRowCache::replace(const Reminder *replaced, const ReminderPtr &replacement, int generation,
                               const Build &build)
{
    refresh(generation);
    const auto found = m_index.constFind(replaced);
    // An object can be the key of one row only; a replacement already cached would take a second
    // place under the same key.
    if (found == m_index.cend() || m_index.contains(replacement.get()))
        return;
    // Copied out first, because erasing the entry invalidates `found`.
    const qsizetype place = *found;
    m_index.erase(found);
    const ReminderRow &row = m_rows[place] = std::make_shared<const ReminderRowData>(build(replacement));
    m_keys[place] = replacement.get();
    m_index.insert(replacement.get(), place);
    m_listPlaces[place] = listPlace(row->listID);
    m_dues[place] = row->due;
}

void ReminderRowCache::refresh(int generation)
{
    const QString untitled = ReminderRowData::untitled();
    if (m_generation == generation && m_untitled == untitled)
        return;
    m_rows.clear();
    m_keys.clear();
    m_index.clear();
    m_listPlaces.clear();
    m_dues.clear();
    m_lists.clear();
    m_listPlace.clear();
    m_next = 0;
    m_generation = generation;
    m_untitled = untitled;
}

qsizetype ReminderRowCache::take(const ReminderPtr &reminder, const Build &build)
{
    // A pass in the order of the last one finds each row right after the one before, without
    // a look-up in the index, whose table is spread over more memory than the rows.
    if (m_next < m_keys.size() && m_keys.at(m_next) == reminder.get())
        return m_next++;
    // A hit out of order moves the cursor too. With rows A, B, C and D, asking for A and then C
    // sets `m_next` to 3, so D is found without a look-up.
    if (const auto found = m_index.constFind(reminder.get()); found != m_index.cend()) {
        m_next = *found + 1;
        return *found;
    }
    // `build` runs before the row is appended: a builder that asks for the cache's size sees 0 for
    // the first row after a refresh.
    const ReminderRow &row = m_rows.emplace_back(std::make_shared<const ReminderRowData>(build(reminder)));
    m_keys.append(reminder.get());
    m_listPlaces.append(listPlace(row->listID));
    m_dues.append(row->due);
    m_index.insert(reminder.get(), m_rows.size() - 1);
    m_next = m_rows.size();
    return m_rows.size() - 1;
}

qsizetype ReminderRowCache::listPlace(const QString &listID)
{
    if (const auto found = m_listPlace.constFind(listID); found != m_listPlace.cend())
        return *found;
    // The size before the append is the new place: 0 for the first list, 1 for the second.
    m_listPlace.insert(listID, m_lists.size());
    m_lists.append(listID);
    return m_lists.size() - 1;
}

} // namespace talvor
