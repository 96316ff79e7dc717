#pragma once

#include "core/Result.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/EventStore.h"
#include "store/gateway/StoreGatewayError.h"

namespace talvor {

// Deletes one occurrence of an all-day series (or a detached all-day occurrence) in a store
// of its own, only when it is still exactly as it was shown, and confirms afterwards that the
// occurrence is gone: such removals are the ones calendar stores have been seen to drop.
class GuardedEventDeletion {
public:
    // `options` open the second store over the same tree.
    explicit GuardedEventDeletion(EventStore::Options options) : m_options(std::move(options)) {}

    // Whether a deletion of `event` takes this path.
    static bool applies(const Event &event);

    // Fails EventChanged before anything is written when the event cannot be found again or
    // differs from the revision remembered when it was shown; DeletionUnconfirmed when the
    // removal was committed but the occurrence can still be found or the check cannot be made.
    Result<void, StoreGatewayError> run(const EventPtr &shown);

private:
    EventStore::Options m_options;
};

} // namespace talvor
