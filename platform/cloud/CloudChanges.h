#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace talvor {

// Where a listing of changes stopped; handed back to list what changed after it. Opaque.
struct CloudChangeToken {
    QByteArray bytes;

    bool operator==(const CloudChangeToken &) const = default;
};

struct CloudRecordDeletion {
    CloudRecordID recordID;
    QString recordType;
};

// Records changed or deleted in one zone.
struct CloudRecordZoneChanges {
    QList<CloudRecord> modifications;
    QList<CloudRecordDeletion> deletions;

    bool isEmpty() const { return modifications.isEmpty() && deletions.isEmpty(); }
};

struct CloudZoneDeletion {
    enum class Reason {
        // Deleted by a program.
        Deleted,
        // Removed by the user with all of the program's data in their account settings.
        Purged,
    };

    CloudZoneID zoneID;
    Reason reason = Reason::Deleted;
};

// Zones that gained changes or went away.
struct CloudDatabaseChanges {
    QList<CloudZoneID> modifications;
    QList<CloudZoneDeletion> deletions;

    bool isEmpty() const { return modifications.isEmpty() && deletions.isEmpty(); }
};

struct CloudFailedRecordSave {
    // The record as it was sent.
    CloudRecord record;
    CloudError error;
};

struct CloudFailedRecordDelete {
    CloudRecordID recordID;
    CloudError error;
};

// The outcome of each item of a save-and-delete request.
struct CloudModifyRecordsResult {
    // The records as the server keeps them now, with their new change tags.
    QList<CloudRecord> savedRecords;
    QList<CloudFailedRecordSave> failedRecordSaves;
    QList<CloudRecordID> deletedRecordIDs;
    QList<CloudFailedRecordDelete> failedRecordDeletes;

    // Nothing when every item succeeded; otherwise a PartialFailure error with each item's error.
    std::optional<CloudError> partialFailure() const;
};

} // namespace talvor
