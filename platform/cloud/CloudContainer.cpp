/*
 * Builds the user's record identifier and translates an account status into the error that calls
 * fail with.
 */
#include "platform/cloud/CloudContainer.h"

namespace talvor {

CloudRecordID cloudUserRecordID(const QString &recordName)
{
    return CloudRecordID{recordName, CloudZoneID{QStringLiteral("_defaultZone")}};
}

std::optional<CloudError> cloudAccountError(CloudAccountStatus status)
{
    switch (status) {
    case CloudAccountStatus::Available:
        return std::nullopt;
    // A missing and a restricted account share one code and differ only in their text, so callers
    // that look at the code treat them alike. The two statuses below likewise share the temporary
    // code.
    case CloudAccountStatus::NoAccount:
        return CloudError::make(CloudErrorCode::NotAuthenticated, QStringLiteral("no account is signed in"));
    case CloudAccountStatus::Restricted:
        return CloudError::make(CloudErrorCode::NotAuthenticated, QStringLiteral("the account is restricted"));
    case CloudAccountStatus::CouldNotDetermine:
        return CloudError::make(CloudErrorCode::AccountTemporarilyUnavailable,
                                QStringLiteral("the account status could not be determined"));
    case CloudAccountStatus::TemporarilyUnavailable:
        return CloudError::make(CloudErrorCode::AccountTemporarilyUnavailable,
                                QStringLiteral("the account is temporarily unavailable"));
    }
    // Reached only by a number outside the enumeration, such as 7 cast to the type; it gives an
    // error rather than passing as available.
    return CloudError::make(CloudErrorCode::InternalError, QStringLiteral("unknown account status"));
}

} // namespace talvor
