#pragma once

#include "platform/cloud/CloudSyncEngineDelegate.h"

namespace talvor {

class PlanningSyncSession;

// What planning sync does with its engine's reports and requests: persists the engine's
// state, applies fetched records, confirms sent ones, settles conflicts through the store, and
// stops instead of following an account change or a removal of planning data on the server.
// Nothing is thrown to the engine: every problem goes into the session's failure latch, which
// the waiting run throws. It also builds the batches of each upload, at most
// maximumBatchRecords records each.
class PlanningSyncDelegate final : public CloudSyncEngineDelegate {
public:
    static constexpr qsizetype maximumBatchRecords = 100;

    explicit PlanningSyncDelegate(PlanningSyncSession &session) : m_session(session) {}

    void handleEvent(const CloudSyncEvent &event, CloudSyncEngine &engine) override;
    std::optional<CloudRecordZoneChangeBatch> nextRecordZoneChangeBatch(const CloudSendChangesOptions &options,
                                                                        CloudSyncEngine &engine) override;
    // Always the four planning zones, whatever was proposed.
    CloudFetchChangesOptions nextFetchChangesOptions(const CloudFetchChangesOptions &proposed,
                                                     CloudSyncEngine &engine) override;

private:
    void handle(const CloudStateUpdateEvent &event);
    void handle(const CloudAccountChangeEvent &event);
    void handle(const CloudFetchedDatabaseChangesEvent &event);
    void handle(const CloudFetchedRecordZoneChangesEvent &event);
    void handle(const CloudSentRecordZoneChangesEvent &event);
    // The account check and the cancellation check of a report; false, with the failure
    // latched, when either fails.
    bool stillEntitled();

    PlanningSyncSession &m_session;
};

} // namespace talvor
