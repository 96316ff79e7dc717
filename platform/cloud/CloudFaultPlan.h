#pragma once

#include "platform/cloud/CloudError.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace talvor {

// The calls of a cloud backend that a fault can be put on.
enum class CloudOperation {
    AccountStatus,
    UserRecordID,
    FetchZone,
    SaveZone,
    DeleteZone,
    FetchRecord,
    // A whole save-and-delete request.
    ModifyRecords,
    // One record of a request; the others go on.
    SaveRecord,
    DeleteRecord,
    FetchZoneChanges,
    FetchDatabaseChanges,
    SaveSubscription,
};

// An error a backend gives instead of doing the call, for tests of how callers cope.
struct CloudFault {
    CloudFault(CloudOperation operation, CloudErrorCode code, int times = 1, QString recordName = QString())
        : operation(operation), code(code), times(times), recordName(std::move(recordName))
    {
    }

    CloudOperation operation;
    CloudErrorCode code;
    // How many calls fail; negative for every call until the plan is cleared.
    int times;
    // For SaveRecord and DeleteRecord: only this record; empty for every record.
    QString recordName;
    std::optional<double> retryAfterSeconds;
};

// The faults waiting on a backend, used in order. Thread-safe.
class CloudFaultPlan {
public:
    void add(CloudFault fault);
    void clear();
    // The error of the first fault that matches the call, counted as used.
    std::optional<CloudError> take(CloudOperation operation, const QString &recordName = QString());

private:
    QMutex m_mutex;
    QList<CloudFault> m_faults;
};

} // namespace talvor
