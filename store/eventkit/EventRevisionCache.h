#pragma once

#include "platform/eventstore/Event.h"
#include "store/eventkit/ExternalEditRevision.h"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace talvor {

// The revision each fetched event object had when it was fetched, keyed by the object itself
// (not by its value). An entry lives as long as its object: it is neither seen nor kept once
// every holder has let the object go. The lock is held for single look-ups and stores only.
class EventRevisionCache {
public:
    // The program's one cache.
    static EventRevisionCache &shared();

    // Replaces any earlier entry of the same object.
    void store(const EventPtr &event, const ExternalEditRevision &revision);
    std::optional<ExternalEditRevision> revision(const EventPtr &event) const;
    // The entries whose objects are still alive.
    qsizetype size() const;

private:
    struct Entry {
        std::weak_ptr<const Event> owner;
        ExternalEditRevision revision;
    };

    // Drops the entries of released objects; the caller holds the lock.
    void sweep() const;

    mutable std::mutex m_lock;
    mutable std::unordered_map<const Event *, Entry> m_entries;
    mutable std::size_t m_sweepAt = 64;
};

} // namespace talvor
