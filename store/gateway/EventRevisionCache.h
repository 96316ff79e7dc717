#pragma once

#include "platform/eventstore/Event.h"
#include "store/gateway/ExternalEditRevision.h"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace talvor {

// The revision each fetched event object had when it was fetched, keyed by the object itself
// (not by its value). An entry lives as long as its object: it is neither seen nor kept once
// every holder has let the object go. Most fetched objects are never edited, so an entry keeps
// a copy of the object as it was (its fields shared with it until either is written) and works
// the revision out only when first asked for it. The lock is held for single look-ups and stores only.
class EventRevisionCache {
public:
    // The revision of an event as it is; none when it cannot be formed.
    using Revise = std::optional<ExternalEditRevision> (*)(const Event &event);

    // The program's one cache.
    static EventRevisionCache &shared();

    // Keeps the object as it is now, for the revision `revise` gives of it. When that cannot be
    // formed, the object's earlier entry (if any) stands.
    void remember(const EventPtr &event, Revise revise);
    std::optional<ExternalEditRevision> revision(const EventPtr &event) const;
    // The entries whose objects are still alive.
    qsizetype size() const;

private:
    struct Entry {
        std::weak_ptr<const Event> owner;
        // The object as it was, until its revision is worked out.
        std::optional<Event> snapshot;
        Revise revise = nullptr;
        std::optional<ExternalEditRevision> revision;
        // What stands when the snapshot gives no revision.
        std::optional<ExternalEditRevision> earlier;

        // Works out the revision, once; the caller holds the lock.
        const std::optional<ExternalEditRevision> &resolved();
    };

    // Drops the entries of released objects; the caller holds the lock.
    void sweep() const;

    mutable std::mutex m_lock;
    mutable std::unordered_map<const Event *, Entry> m_entries;
    mutable std::size_t m_sweepAt = 64;
};

} // namespace talvor
