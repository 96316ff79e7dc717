#pragma once

#include "platform/cloud/CloudChanges.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudSyncStateSerialization.h"

#include <optional>
#include <variant>

namespace talvor {

// The engine's state changed; what the delegate keeps to create the next engine from.
struct CloudStateUpdateEvent {
    CloudSyncStateSerialization stateSerialization;
};

// The account signed in differs from the one the engine worked for. After a sign-out or a
// switch the engine has dropped its tokens and pending changes: they belonged to the old
// account's database.
struct CloudAccountChangeEvent {
    enum class Kind { SignIn, SignOut, SwitchAccounts };

    Kind kind = Kind::SignIn;
    std::optional<CloudRecordID> previousUser;
    std::optional<CloudRecordID> currentUser;
};

// Zones changed or deleted since the last fetch, whatever the fetch's scope.
struct CloudFetchedDatabaseChangesEvent : CloudDatabaseChanges {};

// One page of the record changes of one zone; its token is kept after the delegate had it.
struct CloudFetchedRecordZoneChangesEvent : CloudRecordZoneChanges {};

// The outcome of one batch sent.
struct CloudSentRecordZoneChangesEvent : CloudModifyRecordsResult {};

using CloudSyncEvent = std::variant<CloudStateUpdateEvent, CloudAccountChangeEvent, CloudFetchedDatabaseChangesEvent,
                                    CloudFetchedRecordZoneChangesEvent, CloudSentRecordZoneChangesEvent>;

} // namespace talvor
