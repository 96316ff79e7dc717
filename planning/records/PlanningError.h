#pragma once

#include <QString>

namespace talvor {

// The one error of the planning records, the planning store and planning sync.
enum class PlanningError {
    // A record or payload breaks a rule: not canonical, does not fit its name, fails its
    // rules, conflicts in a merge, or arrives malformed.
    UnsupportedRecord,
    // The store is bound to one cloud account and another one is signed in.
    AccountChanged,
    // Planning zones or records were deleted in the cloud; automatic sync stops.
    CloudRecordsRemoved,
    // A received record could not be used and was set aside untouched.
    IncompatibleRecords,
    // The cloud is not available to the program.
    SignInRequired,
};

// The message of `error` in the interface language.
QString errorDescription(PlanningError error);

} // namespace talvor
