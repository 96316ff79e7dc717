/*
 * Leads a revision that one of our saves replaced to the one our latest save of that reminder
 * left.
 */
#include "reminders/model/OwnReminderSaves.h"

namespace talvor {

std::optional<ExternalEditRevision> OwnReminderSaves::current(const std::optional<ExternalEditRevision> &revision) const
{
    if (!revision)
        return revision;
    const auto saves = m_saves.constFind(revision->identifier);
    if (saves == m_saves.cend() || !saves->replaced.contains(*revision))
        return revision;
    return saves->latest;
}

void OwnReminderSaves::record(const ExternalEditRevision &replaced, const ExternalEditRevision &saved)
{
    Saves &saves = m_saves[saved.identifier];
    if (!saves.replaced.contains(replaced))
        saves.replaced.append(replaced);
    // The oldest goes first: a 17th distinct revision pushes out the first, which current() then
    // returns unchanged.
    while (saves.replaced.size() > capacity)
        saves.replaced.removeFirst();
    saves.latest = saved;
}

} // namespace talvor
