#pragma once

#include "core/Clock.h"
#include "platform/cloud/CloudAssetCache.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/webdav/WebDavChangeFeed.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavDatabaseOptions.h"
#include "platform/webdav/WebDavLayout.h"
#include "platform/webdav/WebDavRecordReader.h"
#include "platform/webdav/WebDavRecordWriter.h"
#include "platform/webdav/WebDavZoneFolders.h"
#include "platform/webdav/WebDavZoneReader.h"

#include <QRecursiveMutex>

namespace talvor {

// The private database of a WebDAV account, in the layout of docs/webdav-layout.md: a folder
// per zone, one commit file per batch, snapshots. Keeps each zone's state as last read and
// reads only the commits after it. Calls block, may come from any thread and run one at a time.
class WebDavCloudDatabase final : public CloudDatabase {
public:
    WebDavCloudDatabase(CloudContainer &container, const WebDavClient &client, WebDavLayout layout,
                        const CloudAssetCache &assets, const Clock &clock, WebDavDatabaseOptions options);

    CloudContainer &container() override { return m_container; }

    Result<CloudRecordZone, CloudError> fetchZone(const CloudZoneID &zoneID) override;
    Result<CloudRecordZone, CloudError> saveZone(const CloudRecordZone &zone) override;
    Result<void, CloudError> deleteZone(const CloudZoneID &zoneID) override;
    // AssetFileNotFound when an attachment of the record is gone from the server.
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
    // The server cannot push: syncing asks it again each time. Accepted and kept nowhere.
    Result<void, CloudError> saveSubscription(const QString &subscriptionID) override;

    // Whether the server may be written to at all: see WebDavZoneFolders::checkConditionalWrites.
    Result<void, CloudError> checkConditionalWrites();
    // Creates the folder of the account and of this container when they are missing.
    Result<void, CloudError> ensureContainerFolder();

private:
    CloudContainer &m_container;
    const WebDavLayout m_layout;
    // Recursive: a call may need the account's user, whose first reading creates the folders.
    QRecursiveMutex m_mutex;
    // The parts below are called under m_mutex only.
    WebDavZoneFolders m_folders;
    WebDavZoneReader m_reader;
    WebDavRecordReader m_records;
    WebDavRecordWriter m_writer;
    WebDavChangeFeed m_changes;
};

} // namespace talvor
