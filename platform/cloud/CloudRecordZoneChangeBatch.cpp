/*
 * Turns queued changes into one request by asking the provider for the current content of each
 * record to save.
 */
#include "platform/cloud/CloudRecordZoneChangeBatch.h"

#include "platform/cloud/CloudDatabase.h"

namespace talvor {

CloudRecordZoneChangeBatch
CloudRecordZoneChangeBatch::fromPendingChanges(const QList<CloudPendingRecordZoneChange> &changes,
                                               const RecordProvider &recordProvider)
{
    CloudRecordZoneChangeBatch batch;
    for (const CloudPendingRecordZoneChange &change : changes) {
        // Counts what was added, not what was looked at: a save skipped for lack of a record uses
        // no room. Once the batch is full, the provider is not asked again and the remaining
        // changes are left to the caller.
        if (batch.size() >= CloudDatabase::maximumItemsPerRequest)
            break;
        if (change.kind == CloudPendingRecordZoneChange::Kind::DeleteRecord) {
            batch.recordIDsToDelete.append(change.recordID);
        } else if (std::optional<CloudRecord> record = recordProvider(change.recordID)) {
            batch.recordsToSave.append(std::move(*record));
        }
    }
    return batch;
}

} // namespace talvor
