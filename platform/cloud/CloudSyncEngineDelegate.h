#pragma once

#include "platform/cloud/CloudRecordZoneChangeBatch.h"
#include "platform/cloud/CloudSyncEvent.h"
#include "platform/cloud/CloudSyncScope.h"

#include <optional>

namespace talvor {

class CloudSyncEngine;

// What a sync engine asks of its owner. Every call comes on the thread running the engine's
// fetch or send, before that call returns; the delegate may change the engine's pending
// changes from inside them, but not start another fetch or send.
class CloudSyncEngineDelegate {
public:
    virtual ~CloudSyncEngineDelegate() = default;

    virtual void handleEvent(const CloudSyncEvent &event, CloudSyncEngine &engine) = 0;
    // The next batch to send within `options`; none or an empty batch ends the send.
    virtual std::optional<CloudRecordZoneChangeBatch> nextRecordZoneChangeBatch(const CloudSendChangesOptions &options,
                                                                                CloudSyncEngine &engine) = 0;
    // The options a fetch uses; the proposed ones are those the fetch was called with.
    virtual CloudFetchChangesOptions nextFetchChangesOptions(const CloudFetchChangesOptions &proposed,
                                                             CloudSyncEngine &engine)
    {
        Q_UNUSED(engine);
        return proposed;
    }
};

} // namespace talvor
