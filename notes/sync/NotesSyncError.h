#pragma once

#include "core/DurableFile.h"
#include "notes/store/LocalNotesStoreError.h"
#include "platform/cloud/CloudError.h"

#include <QString>

#include <variant>

namespace talvor {

// The errors the notes sync raises itself; the description is the user text. Whether the
// running program may use the cloud at all is BundleInfo::hasCloudEntitlements().
enum class NotesSyncError {
    // The program lacks the cloud entitlements.
    UnavailableInThisBuild,
    // The account status is anything but available.
    CalDAVUnavailable,
    // The account changed during a pass.
    AccountChanged,
    // A cloud record failed its checks, or a save answer lacks the record sent.
    InvalidCloudDocument,
    // A zone or records known to this store are gone from the cloud.
    CloudRecordsRemoved,
};

QString errorDescription(NotesSyncError error);

// Whatever ended a sync pass.
using NotesSyncFailure = std::variant<CloudError, NotesSyncError, LocalNotesStoreError, FileError>;

// The one short text for a failed pass, in the interface language: the transient cloud errors,
// a missing sign-in, a newer server version and a full quota by their top-level code (a partial
// failure is none of them), the notes sync's own errors by their text, and the general text for
// anything else.
QString cloudSyncErrorMessage(const NotesSyncFailure &failure);

} // namespace talvor
