#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudIdentifiers.h"

#include <QString>

namespace talvor {

class CloudDatabase;

// Whether a cloud account can be used, numbered as the callers know it.
enum class CloudAccountStatus {
    CouldNotDetermine = 0,
    Available = 1,
    Restricted = 2,
    NoAccount = 3,
    TemporarilyUnavailable = 4,
};

// A program's cloud container: the signed-in account and its private database. Every call
// may run on any thread; calls block until the answer is there (the sync engine and the
// serial queue run them away from the interface thread).
class CloudContainer {
public:
    virtual ~CloudContainer() = default;

    virtual QString identifier() const = 0;
    virtual Result<CloudAccountStatus, CloudError> accountStatus() = 0;
    // The signed-in user's record: its name is the same for that user wherever the container
    // is used. NotAuthenticated without an account, AccountTemporarilyUnavailable while the
    // account cannot be used for now.
    virtual Result<CloudRecordID, CloudError> userRecordID() = 0;
    // The signed-in user's own database.
    virtual CloudDatabase &privateCloudDatabase() = 0;
};

// The record of the user with `recordName`, as userRecordID gives it.
CloudRecordID cloudUserRecordID(const QString &recordName);

// The error every account-bound call fails with while the account has `status`; none when
// it is available.
std::optional<CloudError> cloudAccountError(CloudAccountStatus status);

} // namespace talvor
