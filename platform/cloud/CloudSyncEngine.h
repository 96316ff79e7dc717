#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudPendingChange.h"
#include "platform/cloud/CloudSyncEngineDelegate.h"
#include "platform/cloud/CloudSyncScope.h"
#include "platform/cloud/CloudSyncStateSerialization.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>

namespace talvor {

struct CloudSyncEngineConfiguration {
    CloudDatabase &database;
    CloudSyncEngineDelegate &delegate;
    // What an earlier engine left in its last state update; none for a first start.
    std::optional<CloudSyncStateSerialization> stateSerialization = std::nullopt;
    // Registered with the database once per account; empty for none.
    QString subscriptionID = QString();
};

// Keeps a set of local changes and a database in step: fetches what changed on the server
// since the last fetch and sends the pending changes in batches the delegate builds. It never
// runs by itself; every fetch and send is asked for, runs to its end on the calling thread
// and reports through the delegate's events before it returns. One call at a time: run the
// engine on one thread (SerialQueue); only cancelOperations may come from another.
class CloudSyncEngine {
public:
    // Records fetched per page, each page one event.
    static constexpr int fetchPageSize = 200;

    explicit CloudSyncEngine(CloudSyncEngineConfiguration configuration);

    CloudDatabase &database() { return m_database; }

    const QList<CloudPendingRecordZoneChange> &pendingRecordZoneChanges() const
    {
        return m_state.pendingRecordZoneChanges;
    }
    // Adds the changes not pending yet, in order. A change of the pending changes reports a
    // state update before it returns, or, when the delegate makes it during a fetch or send,
    // at that call's next step.
    void addPendingRecordZoneChanges(const QList<CloudPendingRecordZoneChange> &changes);
    void removePendingRecordZoneChanges(const QList<CloudPendingRecordZoneChange> &changes);
    const CloudSyncStateSerialization &stateSerialization() const { return m_state; }

    // Checks the account, then fetches the database's zone changes and the record changes of
    // every changed zone within the scope the delegate confirms, page by page; each page's
    // token is kept only after the delegate had its event. A zone deleted meanwhile is
    // reported as a database change.
    Result<void, CloudError> fetchChanges(const CloudFetchChangesOptions &options = {});
    // Checks the account, then asks the delegate for batches and sends them while changes
    // within the scope are pending. Saved and deleted items leave the pending changes, and so
    // do failed ones unless their error is retryable. A batch that completes nothing, or after
    // which the pending changes in scope are what they were, ends the send: nothing gained
    // from sending the same again now. A request that fails as a whole fails each of its items.
    Result<void, CloudError> sendChanges(const CloudSendChangesOptions &options = {});
    // From any thread: the fetch or send running now ends with OperationCancelled at its next
    // step. Calls started later run normally.
    void cancelOperations();

private:
    class Run;

    std::optional<CloudError> checkAccount();
    std::optional<CloudError> ensureSubscription();
    std::optional<CloudError> fetchDatabaseChanges();
    std::optional<CloudError> fetchZoneChanges(const CloudZoneID &zoneID, const Run &run);
    void forgetZone(const CloudZoneID &zoneID);
    void resetForAccount(std::optional<QString> userRecordName);
    // The pending changes within a scope as a count and an order-free digest: equal values
    // mean the same changes, without copying them.
    struct PendingSnapshot {
        qsizetype count = 0;
        size_t digest = 0;
        bool operator==(const PendingSnapshot &) const = default;
    };
    PendingSnapshot pendingWithin(const CloudSyncScope &scope) const;
    void settleSent(const CloudModifyRecordsResult &result);
    void deliver(const CloudSyncEvent &event);
    void markChanged() { m_stateChanged = true; }
    void flushState();

    CloudDatabase &m_database;
    CloudSyncEngineDelegate &m_delegate;
    const QString m_subscriptionID;
    CloudSyncStateSerialization m_state;
    QSet<CloudPendingRecordZoneChange> m_pendingIndex;
    // The digest of all pending changes, kept as they come and go.
    size_t m_pendingDigest = 0;
    bool m_stateChanged = false;
    bool m_running = false;
    std::atomic<quint64> m_cancelGeneration{0};
};

} // namespace talvor
