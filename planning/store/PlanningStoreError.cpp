/*
 * Widens the errors of the record rules and the JSON coders to a store error, and answers which
 * rule was broken and which text to show.
 */
#include "planning/store/PlanningStoreError.h"

#include <type_traits>

namespace talvor {

PlanningStoreError PlanningStoreError::from(const PlanningRecordError &error)
{
    // Each alternative of the narrower variant must convert to Cause, or this does not compile.
    return {std::visit([](const auto &cause) { return Cause(cause); }, error.cause)};
}

PlanningStoreError PlanningStoreError::from(const CanonicalDecodeError &error)
{
    return {std::visit([](const auto &cause) { return Cause(cause); }, error.cause)};
}

bool PlanningStoreError::is(PlanningError error) const
{
    const PlanningError *planning = std::get_if<PlanningError>(&cause);
    return planning && *planning == error;
}

QString PlanningStoreError::description() const
{
    return std::visit(
        [](const auto &error) {
            using Error = std::decay_t<decltype(error)>;
            // The branches are chosen at compile time, as the alternatives hold their text
            // differently; a new alternative without a branch needs a description() method.
            if constexpr (std::is_same_v<Error, PlanningError>)
                return errorDescription(error);
            else if constexpr (std::is_same_v<Error, LinkRecord::Invalid> || std::is_same_v<Error, PlanningExtensions::Invalid>)
                return errorDescription(PlanningError::UnsupportedRecord);
            else if constexpr (std::is_same_v<Error, FileError>)
                return error.description;
            else
                return error.description();
        },
        cause);
}

} // namespace talvor
