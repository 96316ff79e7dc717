#pragma once

#include "platform/cloud/CloudIdentifiers.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace talvor {

class CloudRecord;

// The error codes of the cloud database, numbered as its callers know them.
enum class CloudErrorCode {
    InternalError = 1,
    PartialFailure = 2,
    NetworkUnavailable = 3,
    NetworkFailure = 4,
    ServiceUnavailable = 6,
    RequestRateLimited = 7,
    MissingEntitlement = 8,
    NotAuthenticated = 9,
    UnknownItem = 11,
    InvalidArguments = 12,
    ServerRecordChanged = 14,
    AssetFileNotFound = 16,
    OperationCancelled = 20,
    ChangeTokenExpired = 21,
    BatchRequestFailed = 22,
    ZoneBusy = 23,
    QuotaExceeded = 25,
    ZoneNotFound = 26,
    LimitExceeded = 27,
    UserDeletedZone = 28,
    AccountTemporarilyUnavailable = 36,
};

struct CloudItemError;

// A failed cloud call. A conflict (ServerRecordChanged) carries the server's current record;
// a partial failure carries the error of each item that failed; a transient failure may say
// how long to wait before trying again.
struct CloudError {
    CloudErrorCode code = CloudErrorCode::InternalError;
    // What went wrong in detail, for the record; not translated.
    QString detail;
    std::optional<double> retryAfterSeconds;
    std::shared_ptr<const CloudRecord> serverRecord;
    std::vector<CloudItemError> itemErrors;

    static CloudError make(CloudErrorCode code, QString detail = {});

    int codeNumber() const { return int(code); }
    // Whether the same request may succeed later without any change: network, service,
    // rate, zone-busy, quota and account-availability failures, cancellation, and the
    // innocent members of a failed atomic batch.
    bool isRetryable() const;
    // The error of one item of a partial failure.
    const CloudError *itemError(const CloudRecordID &recordID) const;

    // In the interface language, read when asked; the detail follows the sentence.
    QString description() const;
};

struct CloudItemError {
    CloudRecordID recordID;
    CloudError error;
};

} // namespace talvor
