#pragma once

namespace talvor::PlanningExtensions {

// The error of the extension records; callers cannot tell which rule failed.
enum class Invalid {
    // A payload breaks a rule, does not fit its record name or type, or is not canonical.
    InvalidRecord,
    // An incoming record contradicts the stored record of the same name.
    ConflictingChange,
    // The parent links of a list order's revisions form a cycle.
    RevisionCycle,
};

} // namespace talvor::PlanningExtensions
