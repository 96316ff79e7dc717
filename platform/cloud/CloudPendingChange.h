#pragma once

#include "platform/cloud/CloudIdentifiers.h"

namespace talvor {

// A change a sync engine still has to send: save the record of that id, or delete it.
struct CloudPendingRecordZoneChange {
    enum class Kind { SaveRecord, DeleteRecord };

    Kind kind = Kind::SaveRecord;
    CloudRecordID recordID;

    static CloudPendingRecordZoneChange saveRecord(CloudRecordID recordID)
    {
        return {Kind::SaveRecord, std::move(recordID)};
    }
    static CloudPendingRecordZoneChange deleteRecord(CloudRecordID recordID)
    {
        return {Kind::DeleteRecord, std::move(recordID)};
    }

    bool operator==(const CloudPendingRecordZoneChange &) const = default;
};

inline size_t qHash(const CloudPendingRecordZoneChange &change, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(change.kind), change.recordID);
}

} // namespace talvor
