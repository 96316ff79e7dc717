/*
 * Puts a thin layer around a local cloud container so that a test can step in between the requests
 * of the code under test. The container hands out its own database object, whose requests all pass
 * through one private helper: it runs the hook, then returns the inner private database, which
 * receives the request with its arguments unchanged. Save requests also leave their record names
 * in a list guarded by a mutex; the hook has no such guard.
 */
#pragma once

#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudFaultPlan.h"
#include "platform/cloud/LocalCloudContainer.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <functional>
#include <memory>

namespace talvor::test {

// A local cloud container whose database calls can be watched and interrupted: `before` runs
// ahead of each call, on the caller's thread, so that a test can let another device act at
// that moment; the records of every save request are noted.
class InterposedContainer final : public CloudContainer {
public:
    // The pointer must not be null, since the forwarding calls dereference it unchecked. The
    // database member only keeps the reference to this object, which is still being constructed
    // here.
    explicit InterposedContainer(std::unique_ptr<LocalCloudContainer> inner) : m_inner(std::move(inner)), m_database(*this) {}

    // Calls made through the inner container skip both the hook and the list of batches, so a hook
    // can use it to play another device without triggering itself.
    LocalCloudContainer &local() { return *m_inner; }

    QString identifier() const override { return m_inner->identifier(); }
    Result<CloudAccountStatus, CloudError> accountStatus() override { return m_inner->accountStatus(); }
    Result<CloudRecordID, CloudError> userRecordID() override { return m_inner->userRecordID(); }
    // Returning the wrapper, not the inner database, is what puts the hook in the path of every
    // request.
    CloudDatabase &privateCloudDatabase() override { return m_database; }

    // Set before a run starts, read after it ended.
    std::function<void(CloudOperation)> before;

    // The names of the records in each save request, in order.
    QList<QStringList> sentBatches() const
    {
        // The copy is made before the lock is released, so the caller can read it while further
        // saves are added.
        const QMutexLocker lock(&m_mutex);
        return m_sentBatches;
    }
    void clearSentBatches()
    {
        const QMutexLocker lock(&m_mutex);
        m_sentBatches.clear();
    }

private:
    class Database final : public CloudDatabase {
    public:
        explicit Database(InterposedContainer &owner) : m_owner(owner) {}

        // Names the wrapper as the container, so code that goes from the database back to its
        // container stays on the watched path.
        CloudContainer &container() override { return m_owner; }
        Result<CloudRecordZone, CloudError> fetchZone(const CloudZoneID &zoneID) override
        {
            return call(CloudOperation::FetchZone).fetchZone(zoneID);
        }
        Result<CloudRecordZone, CloudError> saveZone(const CloudRecordZone &zone) override
        {
            return call(CloudOperation::SaveZone).saveZone(zone);
        }
        Result<void, CloudError> deleteZone(const CloudZoneID &zoneID) override
        {
            return call(CloudOperation::DeleteZone).deleteZone(zoneID);
        }
        Result<CloudRecord, CloudError> fetchRecord(const CloudRecordID &recordID, const CloudDesiredKeys &desiredKeys) override
        {
            return call(CloudOperation::FetchRecord).fetchRecord(recordID, desiredKeys);
        }
        Result<CloudModifyRecordsResult, CloudError> modifyRecords(const QList<CloudRecord> &recordsToSave,
                                                                   const QList<CloudRecordID> &recordIDsToDelete,
                                                                   CloudSavePolicy policy, bool atomically) override
        {
            // Only saves are noted. A request that just deletes adds an empty list: saving a and
            // b, then deleting a, gives [[a, b], []].
            QStringList names;
            for (const CloudRecord &record : recordsToSave)
                names.append(record.recordID().recordName);
            {
                // The lock ends with this block, before the hook runs. The mutex is not recursive,
                // so a hook that reads or clears the batches would otherwise deadlock. Because the
                // names are added before the request is forwarded, a request that fails is listed
                // too.
                const QMutexLocker lock(&m_owner.m_mutex);
                m_owner.m_sentBatches.append(names);
            }
            return call(CloudOperation::ModifyRecords).modifyRecords(recordsToSave, recordIDsToDelete, policy, atomically);
        }
        Result<CloudZoneChangesPage, CloudError> fetchZoneChanges(const CloudZoneID &zoneID,
                                                                  const std::optional<CloudChangeToken> &since,
                                                                  const CloudDesiredKeys &desiredKeys, int resultsLimit) override
        {
            return call(CloudOperation::FetchZoneChanges).fetchZoneChanges(zoneID, since, desiredKeys, resultsLimit);
        }
        Result<CloudDatabaseChangesPage, CloudError> fetchDatabaseChanges(const std::optional<CloudChangeToken> &since) override
        {
            return call(CloudOperation::FetchDatabaseChanges).fetchDatabaseChanges(since);
        }
        Result<void, CloudError> saveSubscription(const QString &subscriptionID) override
        {
            return call(CloudOperation::SaveSubscription).saveSubscription(subscriptionID);
        }

    private:
        CloudDatabase &call(CloudOperation operation)
        {
            // Calling an empty std::function throws, so a test that sets no hook gets plain
            // forwarding.
            if (m_owner.before)
                m_owner.before(operation);
            // Reached only after the hook has returned, so the request meets whatever the hook
            // changed in the inner container.
            return m_owner.m_inner->privateCloudDatabase();
        }

        InterposedContainer &m_owner;
    };

    std::unique_ptr<LocalCloudContainer> m_inner;
    Database m_database;
    // Mutable so that the const reader can lock it as well.
    mutable QMutex m_mutex;
    QList<QStringList> m_sentBatches;
};

} // namespace talvor::test
