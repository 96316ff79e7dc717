#pragma once

#include "core/Clock.h"
#include "platform/cloud/CloudAssetCache.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudFaultPlan.h"
#include "platform/cloud/LocalContainerFile.h"

#include <functional>
#include <optional>

namespace talvor {

// The private database of a local container: every call is one transaction on the container
// file, for the account signed in at that moment. Faults planned for a call are given instead
// of doing it.
class LocalCloudDatabase final : public CloudDatabase {
public:
    LocalCloudDatabase(CloudContainer &container, LocalContainerFile &file, CloudFaultPlan &faults,
                       const CloudAssetCache &assets, const Clock &clock)
        : m_container(container), m_file(file), m_faults(faults), m_assets(assets), m_clock(clock)
    {
    }

    CloudContainer &container() override { return m_container; }

    Result<CloudRecordZone, CloudError> fetchZone(const CloudZoneID &zoneID) override;
    Result<CloudRecordZone, CloudError> saveZone(const CloudRecordZone &zone) override;
    Result<void, CloudError> deleteZone(const CloudZoneID &zoneID) override;
    Result<CloudRecord, CloudError> fetchRecord(const CloudRecordID &recordID,
                                                const CloudDesiredKeys &desiredKeys) override;
    Result<CloudModifyRecordsResult, CloudError> modifyRecords(const QList<CloudRecord> &recordsToSave,
                                                               const QList<CloudRecordID> &recordIDsToDelete,
                                                               CloudSavePolicy policy, bool atomically) override;
    Result<CloudZoneChangesPage, CloudError> fetchZoneChanges(const CloudZoneID &zoneID,
                                                              const std::optional<CloudChangeToken> &since,
                                                              const CloudDesiredKeys &desiredKeys,
                                                              int resultsLimit) override;
    Result<CloudDatabaseChangesPage, CloudError>
    fetchDatabaseChanges(const std::optional<CloudChangeToken> &since) override;
    Result<void, CloudError> saveSubscription(const QString &subscriptionID) override;

    // Removes the zone as the user does with all of the program's data in their account
    // settings: from then on the zone reads as UserDeletedZone.
    Result<void, CloudError> purgeZone(const CloudZoneID &zoneID);

private:
    struct StoredRecord;
    struct PreparedSave;

    Result<void, CloudError> removeZone(const CloudZoneID &zoneID, bool purged);
    enum class Access { Read, Write };
    template <typename T>
    using AccountWork =
        std::function<Result<T, CloudError>(LocalContainerSession &, const LocalContainerSession::Account &)>;
    // Runs `work` in one transaction for the signed-in user, or fails as the fault planned for
    // `operation` or as the account's state says.
    template <typename T>
    Result<T, CloudError> call(std::optional<CloudOperation> operation, Access access, const AccountWork<T> &work);
    Result<qint64, CloudError> liveZone(LocalContainerSession &session, const LocalContainerSession::Account &account,
                                        const CloudZoneID &zoneID) const;
    std::optional<StoredRecord> storedRecord(LocalContainerSession &session, qint64 zoneRowID,
                                             const QString &name) const;
    Result<CloudRecord, CloudError> materialized(LocalContainerSession &session, const CloudRecordID &recordID,
                                                 const StoredRecord &stored, const CloudDesiredKeys &desiredKeys) const;
    Result<PreparedSave, CloudError> prepareSave(const CloudRecord &record) const;
    std::optional<CloudError> checkSave(LocalContainerSession &session, const CloudRecord &record,
                                        const std::optional<StoredRecord> &stored, CloudSavePolicy policy) const;
    // Fails, and so undoes the whole request, only when an asset file changed since it was measured.
    Result<CloudRecord, CloudError> writeSave(LocalContainerSession &session, const CloudRecord &record,
                                              const PreparedSave &save, qint64 zoneRowID,
                                              const std::optional<StoredRecord> &stored) const;
    void writeDelete(LocalContainerSession &session, qint64 zoneRowID, const QString &name,
                     const std::optional<StoredRecord> &stored) const;

    CloudContainer &m_container;
    LocalContainerFile &m_file;
    CloudFaultPlan &m_faults;
    const CloudAssetCache &m_assets;
    const Clock &m_clock;
};

} // namespace talvor
