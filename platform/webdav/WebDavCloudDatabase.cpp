/*
 * Answers zone, record and change calls by passing them on to parts that share one layout:
 * m_folders for folders and zones, m_reader for a zone's loaded state, m_records for turning that
 * state into records, m_writer for batches and m_changes for change pages. The parts are guarded
 * by m_mutex, so a method locks it before it uses one and keeps it until it returns. Zone calls
 * first turn the zone ID into a folder name and then work on that folder. The first error ends a
 * call and goes back to the caller; nothing is retried at this level.
 */
#include "platform/webdav/WebDavCloudDatabase.h"

#include "platform/cloud/CloudContainer.h"
#include "platform/webdav/WebDavRequests.h"

namespace talvor {

// The members are initialized in the order the header declares them. `layout` has been moved from
// by the time the parts are built, so they must be given m_layout, and m_folders, m_reader and
// m_records must stay declared before the parts that take them.
WebDavCloudDatabase::WebDavCloudDatabase(CloudContainer &container, const WebDavClient &client, WebDavLayout layout,
                                         const CloudAssetCache &assets, const Clock &clock,
                                         WebDavDatabaseOptions options)
    : m_container(container),
      m_layout(std::move(layout)),
      m_folders(container, client, m_layout),
      m_reader(client, m_layout, m_folders, clock, options.inFlightSeconds),
      m_records(client, m_layout, assets),
      m_writer(client, m_layout, clock, options, m_folders, m_reader, m_records),
      m_changes(client, m_layout, m_folders, m_reader, m_records)
{
}

Result<void, CloudError> WebDavCloudDatabase::ensureContainerFolder()
{
    QMutexLocker lock(&m_mutex);
    // The account's folder goes first, because a WebDAV server makes a folder only inside one that
    // exists.
    if (Result<void, CloudError> made = m_folders.ensureFolder(QString()); !made)
        return made;
    return m_folders.ensureFolder(m_layout.containerFolder());
}

Result<void, CloudError> WebDavCloudDatabase::checkConditionalWrites()
{
    QMutexLocker lock(&m_mutex);
    return m_folders.checkConditionalWrites();
}

Result<CloudRecordZone, CloudError> WebDavCloudDatabase::fetchZone(const CloudZoneID &zoneID)
{
    QMutexLocker lock(&m_mutex);
    Result<QString, CloudError> folder = m_folders.zoneFolder(zoneID);
    if (!folder)
        return Failure{folder.error()};
    // The incarnation is looked up only to learn whether the zone can be found; its value is
    // dropped and the error is passed on.
    if (Result<QString, CloudError> found = m_folders.incarnation(*folder, zoneID); !found)
        return Failure{found.error()};
    return CloudRecordZone{zoneID};
}

Result<CloudRecordZone, CloudError> WebDavCloudDatabase::saveZone(const CloudRecordZone &zone)
{
    QMutexLocker lock(&m_mutex);
    Result<QString, CloudError> folder = m_folders.zoneFolder(zone.zoneID);
    if (!folder)
        return Failure{folder.error()};
    if (Result<void, CloudError> created = m_folders.createZone(*folder, zone.zoneID); !created)
        return Failure{created.error()};
    return zone;
}

Result<void, CloudError> WebDavCloudDatabase::deleteZone(const CloudZoneID &zoneID)
{
    QMutexLocker lock(&m_mutex);
    Result<QString, CloudError> folder = m_folders.zoneFolder(zoneID);
    if (!folder)
        return Failure{folder.error()};
    Result<QString, CloudError> found = m_folders.incarnation(*folder, zoneID);
    if (!found)
        return Failure{found.error()};
    if (Result<void, CloudError> removed = m_folders.deleteZone(*folder, *found, zoneID); !removed)
        return removed;
    // Dropped only once the deletion succeeded; otherwise a later zone of the same name could be
    // read on top of the deleted one's state.
    m_reader.forget(zoneID.zoneName);
    return {};
}

Result<CloudRecord, CloudError> WebDavCloudDatabase::fetchRecord(const CloudRecordID &recordID,
                                                                 const CloudDesiredKeys &desiredKeys)
{
    QMutexLocker lock(&m_mutex);
    Result<WebDavLoadedZone *, CloudError> zone = m_reader.refresh(recordID.zoneID);
    if (!zone)
        return Failure{zone.error()};
    // `stored` points into the zone state the reader owns, so the lock has to last until
    // materialized() has copied the record out.
    const auto stored = (*zone)->state.records().constFind(recordID.recordName);
    if (stored == (*zone)->state.records().constEnd())
        return Failure{CloudError::make(CloudErrorCode::UnknownItem, QStringLiteral("record \"%1\"").arg(recordID.recordName))};
    Result<QList<CloudRecord>, CloudError> records =
        m_records.materialized(**zone, recordID.zoneID, {{recordID.recordName, &stored.value()}}, desiredKeys);
    if (!records)
        return Failure{records.error()};
    // materialized() returns one record for each one passed in, so the list has exactly one
    // element here.
    return records->constFirst();
}

Result<CloudModifyRecordsResult, CloudError>
WebDavCloudDatabase::modifyRecords(const QList<CloudRecord> &recordsToSave, const QList<CloudRecordID> &recordIDsToDelete,
                                   CloudSavePolicy policy, bool atomically)
{
    // Saves and deletions count together, and a batch of exactly the maximum still passes.
    if (recordsToSave.size() + recordIDsToDelete.size() > maximumItemsPerRequest)
        return Failure{CloudError::make(CloudErrorCode::LimitExceeded,
                                        QStringLiteral("more than %1 items in one request").arg(maximumItemsPerRequest))};
    QList<WebDavRecordWriter::Item> items = WebDavRecordWriter::prepare(recordsToSave, recordIDsToDelete);
    QMutexLocker lock(&m_mutex);
    return m_writer.write(items, policy, atomically);
}

Result<CloudZoneChangesPage, CloudError>
WebDavCloudDatabase::fetchZoneChanges(const CloudZoneID &zoneID, const std::optional<CloudChangeToken> &since,
                                      const CloudDesiredKeys &desiredKeys, int resultsLimit)
{
    QMutexLocker lock(&m_mutex);
    return m_changes.zoneChanges(zoneID, since, desiredKeys, resultsLimit);
}

Result<CloudDatabaseChangesPage, CloudError>
WebDavCloudDatabase::fetchDatabaseChanges(const std::optional<CloudChangeToken> &since)
{
    // Asked before the lock is taken, so this call does not hold m_mutex while the container
    // answers, which may itself create folders through this database.
    Result<CloudRecordID, CloudError> user = m_container.userRecordID();
    if (!user)
        return Failure{user.error()};
    QMutexLocker lock(&m_mutex);
    return m_changes.databaseChanges(user->recordName, since);
}

Result<void, CloudError> WebDavCloudDatabase::saveSubscription(const QString &subscriptionID)
{
    // The ID is only checked for its form; no request is sent, so no lock is needed.
    if (!isValidCloudRecordName(subscriptionID))
        return Failure{webdav::invalid(QStringLiteral("invalid subscription id \"%1\"").arg(subscriptionID))};
    return {};
}

} // namespace talvor
