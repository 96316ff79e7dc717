/*
 * Remembers what each fetched event object looked like and turns that into a revision on first
 * demand. `remember` stores a copy, `revision` has the entry resolve itself, and both work under
 * one lock. Entries are keyed by address, so the weak owner tells a live object from an address
 * that was used before.
 */
#include "store/gateway/EventRevisionCache.h"

#include <algorithm>

namespace talvor {

EventRevisionCache &EventRevisionCache::shared()
{
    static EventRevisionCache cache;
    return cache;
}

const std::optional<ExternalEditRevision> &EventRevisionCache::Entry::resolved()
{
    // Runs under the cache's lock, so a `revise` function must not call back into the cache: the
    // mutex is not recursive.
    if (snapshot) {
        revision = revise(*snapshot);
        if (!revision)
            revision = std::move(earlier);
        snapshot.reset();
        earlier.reset();
    }
    return revision;
}

void EventRevisionCache::remember(const EventPtr &event, Revise revise)
{
    if (!event || !revise)
        return;
    std::lock_guard guard(m_lock);
    Entry entry{event, *event, revise, std::nullopt, std::nullopt};
    // Resolved now, because the old entry is about to be overwritten. An expired owner means
    // another object once had this address, and its revision must not be inherited.
    if (const auto found = m_entries.find(event.get()); found != m_entries.end() && !found->second.owner.expired())
        entry.earlier = found->second.resolved();
    m_entries.insert_or_assign(event.get(), std::move(entry));
    // Doubling the limit keeps sweeps rare as the cache grows: with 40 entries left the next sweep
    // comes at 80, with 10 left at 64.
    if (m_entries.size() >= m_sweepAt) {
        sweep();
        m_sweepAt = std::max<std::size_t>(64, 2 * m_entries.size());
    }
}

std::optional<ExternalEditRevision> EventRevisionCache::revision(const EventPtr &event) const
{
    if (!event)
        return std::nullopt;
    std::lock_guard guard(m_lock);
    const auto found = m_entries.find(event.get());
    if (found == m_entries.end())
        return std::nullopt;
    // A released object's entry, whose address a new object took over.
    if (found->second.owner.expired()) {
        m_entries.erase(found);
        return std::nullopt;
    }
    return found->second.resolved();
}

qsizetype EventRevisionCache::size() const
{
    std::lock_guard guard(m_lock);
    sweep();
    return qsizetype(m_entries.size());
}

void EventRevisionCache::sweep() const
{
    std::erase_if(m_entries, [](const auto &entry) { return entry.second.owner.expired(); });
}

} // namespace talvor
