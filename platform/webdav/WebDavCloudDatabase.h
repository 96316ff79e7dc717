#pragma once

#include "core/Clock.h"
#include "platform/cloud/CloudAssetCache.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/webdav/WebDavClient.h"
#include "platform/webdav/WebDavLayout.h"
#include "platform/webdav/WebDavZoneState.h"

#include <QDateTime>
#include <QHash>
#include <QRecursiveMutex>
#include <QSet>

namespace talvor {

struct WebDavDatabaseOptions {
    // A snapshot is written once this many commits followed the last one.
    qint64 snapshotInterval = 64;
    // How long a claimed commit number without a commit that reads may still be a writer at
    // work (its assets are on the server before it claims); after it the number is void.
    int inFlightSeconds = 120;
    // How often a batch that lost the race for its commit number tries the next number.
    int commitAttempts = 8;
};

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

    // Writes nothing to a server that lets a create-only write replace a file (If-None-Match
    // ignored) or makes a folder that exists without an error: two computers could overwrite
    // each other's batches there. Tried once per object with a probe file and folder.
    Result<void, CloudError> checkConditionalWrites();
    // Creates the folder of the account and of this container when they are missing.
    Result<void, CloudError> ensureContainerFolder();

private:
    struct Zone {
        QString folder;
        QString incarnation;
        WebDavZoneState state;
        bool loaded = false;
        // A commit file that does not read yet stopped the reading: a writer is at work.
        bool busy = false;
        qint64 busyNumber = 0;
        QList<qint64> snapshots;
        QList<qint64> commits;
    };
    struct Item;
    struct Upload {
        QString digest;
        QByteArray bytes;
    };

    Result<QString, CloudError> zoneFolder(const CloudZoneID &zoneID) const;
    // The zone's incarnation from its zone file; ZoneNotFound when there is none.
    Result<QString, CloudError> incarnation(const QString &folder, const CloudZoneID &zoneID) const;
    // Reads the commits after the state kept (or a snapshot and the commits after it).
    Result<Zone *, CloudError> refresh(const CloudZoneID &zoneID);
    Result<void, CloudError> readCommits(Zone &zone, const QHash<qint64, QDateTime> &listed, qint64 last,
                                         bool &restart);
    Result<void, CloudError> ensureFolder(const QString &path);
    Result<QList<CloudRecord>, CloudError>
    materialized(const Zone &zone, const CloudZoneID &zoneID,
                 const QList<std::pair<QString, const WebDavRecordState *>> &records,
                 const CloudDesiredKeys &desiredKeys) const;
    std::optional<CloudError> checkSave(const Zone &zone, const CloudRecord &record,
                                        const WebDavRecordState *stored, CloudSavePolicy policy) const;
    Result<void, CloudError> upload(const Zone &zone, const QList<Upload> &uploads);
    // Writes the zone's commits into one batch: the items of `items` without an error.
    Result<void, CloudError> commitZone(const CloudZoneID &zoneID, QList<Item *> &items, CloudSavePolicy policy,
                                        bool atomically, CloudModifyRecordsResult &result);
    void keepHistoryShort(Zone &zone);
    bool isYoung(const QDateTime &lastModified) const;

    CloudContainer &m_container;
    const WebDavClient &m_client;
    const WebDavLayout m_layout;
    const CloudAssetCache &m_assets;
    const Clock &m_clock;
    const WebDavDatabaseOptions m_options;
    // Recursive: a call may need the account's user, whose first reading creates the folders.
    QRecursiveMutex m_mutex;
    QHash<QString, Zone> m_zones;
    QSet<QString> m_folders;
    std::optional<bool> m_conditionalWritesHonoured;
    // Commit folders this computer claimed and could not fill nor remove yet.
    QSet<QString> m_abandonedClaims;
};

} // namespace talvor
