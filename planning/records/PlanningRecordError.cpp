/*
 * Widens the error variants of the decoder and the extension records into Cause, keeping the error
 * itself, and turns a cause into user text.
 */
#include "planning/records/PlanningRecordError.h"

#include <type_traits>

namespace talvor {

PlanningRecordError PlanningRecordError::from(const CanonicalDecodeError &error)
{
    return {std::visit([](const auto &cause) { return Cause(cause); }, error.cause)};
}

PlanningRecordError PlanningRecordError::from(const PlanningExtensions::RecordError &error)
{
    return {std::visit([](const auto &cause) { return Cause(cause); }, error.cause)};
}

QString PlanningRecordError::description() const
{
    return std::visit(
        [](const auto &error) {
            using Error = std::decay_t<decltype(error)>;
            // The branch is chosen for each alternative at compile time, so a type newly added to
            // Cause falls into the last one and reads as UnsupportedRecord unless given its own.
            if constexpr (std::is_same_v<Error, JsonDecodeError> || std::is_same_v<Error, JsonEncodeError>)
                return error.description();
            else if constexpr (std::is_same_v<Error, PlanningError>)
                return errorDescription(error);
            else
                return errorDescription(PlanningError::UnsupportedRecord);
        },
        cause);
}

} // namespace talvor
