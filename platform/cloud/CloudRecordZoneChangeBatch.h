#pragma once

#include "platform/cloud/CloudPendingChange.h"
#include "platform/cloud/CloudRecord.h"

#include <QList>

#include <functional>
#include <optional>

namespace talvor {

// What a sync engine sends in one request: records to save and records to delete.
struct CloudRecordZoneChangeBatch {
    QList<CloudRecord> recordsToSave;
    QList<CloudRecordID> recordIDsToDelete;
    // When a record of a zone fails, nothing of that zone is written.
    bool atomicByZone = false;

    bool isEmpty() const { return recordsToSave.isEmpty() && recordIDsToDelete.isEmpty(); }
    qsizetype size() const { return recordsToSave.size() + recordIDsToDelete.size(); }

    using RecordProvider = std::function<std::optional<CloudRecord>(const CloudRecordID &)>;

    // The pending changes in their order, up to the items one request may carry; a save whose
    // record the provider does not give is left out.
    static CloudRecordZoneChangeBatch fromPendingChanges(const QList<CloudPendingRecordZoneChange> &changes,
                                                         const RecordProvider &recordProvider);
};

} // namespace talvor
