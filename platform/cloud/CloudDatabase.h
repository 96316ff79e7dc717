#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudChanges.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

class CloudContainer;

struct CloudRecordZone {
    CloudZoneID zoneID;
};

enum class CloudSavePolicy {
    // A record with a change tag updates the server record only while the server still has
    // that tag; a record without one is only created. Anything else: ServerRecordChanged with
    // the server's record, or UnknownItem when the server record is gone.
    IfServerRecordUnchanged,
    // Replaces the server record whatever it is.
    AllKeys,
};

// Which fields a fetch returns; none means all. Asset values are written to files only when
// their key is asked for.
using CloudDesiredKeys = std::optional<QStringList>;

struct CloudZoneChangesPage {
    CloudRecordZoneChanges changes;
    // Hand back to list the changes after this page.
    CloudChangeToken changeToken;
    bool moreComing = false;
};

struct CloudDatabaseChangesPage {
    CloudDatabaseChanges changes;
    CloudChangeToken changeToken;
};

// One cloud database: record zones, records and the changes to them. Every call blocks and
// may run on any thread. The errors are those of the cloud: ZoneNotFound (26) or
// UserDeletedZone (28) for a zone that is gone, UnknownItem (11) for a record that is gone,
// ServerRecordChanged (14) for a stale change tag, NotAuthenticated (9) without an account.
class CloudDatabase {
public:
    // At most this many records to save and delete in one request (LimitExceeded).
    static constexpr qsizetype maximumItemsPerRequest = 400;
    // At most this many bytes of non-asset field values in one record (LimitExceeded).
    static constexpr qsizetype maximumRecordBytes = 1'000'000;
    // At most this many bytes in one asset (LimitExceeded).
    static constexpr qint64 maximumAssetBytes = 50'000'000;

    virtual ~CloudDatabase() = default;

    virtual CloudContainer &container() = 0;

    virtual Result<CloudRecordZone, CloudError> fetchZone(const CloudZoneID &zoneID) = 0;
    // Creates the zone; saving a zone that exists changes nothing.
    virtual Result<CloudRecordZone, CloudError> saveZone(const CloudRecordZone &zone) = 0;
    // Deletes the zone with every record in it.
    virtual Result<void, CloudError> deleteZone(const CloudZoneID &zoneID) = 0;

    virtual Result<CloudRecord, CloudError> fetchRecord(const CloudRecordID &recordID,
                                                        const CloudDesiredKeys &desiredKeys = std::nullopt) = 0;
    // Saves and deletes records. Fails as a whole only when the request itself cannot run;
    // otherwise each item has its outcome in the result. Atomic: when an item of a zone fails,
    // nothing of that zone is written and its other items fail with BatchRequestFailed.
    virtual Result<CloudModifyRecordsResult, CloudError> modifyRecords(const QList<CloudRecord> &recordsToSave,
                                                                       const QList<CloudRecordID> &recordIDsToDelete,
                                                                       CloudSavePolicy policy, bool atomically) = 0;

    // The zone's record changes after `since`, oldest first, at most `resultsLimit` items per
    // page; from no token, the records as they are now without deletions. A token of another
    // zone, account, container or of an earlier zone of that name: ChangeTokenExpired.
    virtual Result<CloudZoneChangesPage, CloudError> fetchZoneChanges(const CloudZoneID &zoneID,
                                                                      const std::optional<CloudChangeToken> &since,
                                                                      const CloudDesiredKeys &desiredKeys,
                                                                      int resultsLimit) = 0;
    // The zones changed or deleted after `since`; from no token, every zone and no deletions.
    virtual Result<CloudDatabaseChangesPage, CloudError>
    fetchDatabaseChanges(const std::optional<CloudChangeToken> &since) = 0;

    // Registers a subscription to the database's changes under `subscriptionID`.
    virtual Result<void, CloudError> saveSubscription(const QString &subscriptionID) = 0;
};

} // namespace talvor
