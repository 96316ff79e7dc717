/*
 * Folds the failures of a save-and-delete request into one error that carries an entry for each
 * failed item.
 */
#include "platform/cloud/CloudChanges.h"

namespace talvor {

std::optional<CloudError> CloudModifyRecordsResult::partialFailure() const
{
    if (failedRecordSaves.isEmpty() && failedRecordDeletes.isEmpty())
        return std::nullopt;
    // With 3 records saved, 1 save failed, 1 record deleted and 1 delete failed, the text is "2 of
    // 6 items failed".
    CloudError error = CloudError::make(CloudErrorCode::PartialFailure,
                                        QStringLiteral("%1 of %2 items failed")
                                            .arg(failedRecordSaves.size() + failedRecordDeletes.size())
                                            .arg(savedRecords.size() + failedRecordSaves.size() +
                                                 deletedRecordIDs.size() + failedRecordDeletes.size()));
    // Failed saves come before failed deletes, each group in the order of its list.
    for (const CloudFailedRecordSave &failed : failedRecordSaves)
        error.itemErrors.push_back(CloudItemError{failed.record.recordID(), failed.error});
    for (const CloudFailedRecordDelete &failed : failedRecordDeletes)
        error.itemErrors.push_back(CloudItemError{failed.recordID, failed.error});
    return error;
}

} // namespace talvor
