/*
 * Converts store errors into sync errors and reads a sync error's cause back as a planning rule, a
 * cloud code or a message.
 */
#include "planning/sync/PlanningSyncError.h"

#include <type_traits>

namespace talvor {

PlanningSyncError PlanningSyncError::fromStore(const PlanningStoreError &error)
{
    if (const auto *planning = std::get_if<PlanningError>(&error.cause))
        return {*planning};
    if (const auto *message = std::get_if<LiveDataError>(&error.cause))
        return {*message};
    return {error};
}

PlanningSyncError PlanningSyncError::cancelled()
{
    // Being a cloud error, it has no planningError, so latching a cancellation never blocks the
    // store.
    return {CloudError::make(CloudErrorCode::OperationCancelled, QStringLiteral("planning cloud sync was cancelled"))};
}

std::optional<PlanningError> PlanningSyncError::planningError() const
{
    if (const auto *planning = std::get_if<PlanningError>(&cause))
        return *planning;
    return std::nullopt;
}

std::optional<CloudErrorCode> PlanningSyncError::cloudCode() const
{
    if (const auto *cloud = std::get_if<CloudError>(&cause))
        return cloud->code;
    return std::nullopt;
}

QString PlanningSyncError::description() const
{
    return std::visit(
        [](const auto &error) -> QString {
            using Error = std::decay_t<decltype(error)>;
            // The other causes are wrapped in a PlanningStoreError to borrow its wording. A new
            // alternative of Cause lands in that branch too, so it must either be convertible to a
            // store error's cause or be added to this condition.
            if constexpr (std::is_same_v<Error, PlanningStoreError> || std::is_same_v<Error, CloudError> ||
                          std::is_same_v<Error, CloudDecodingError>)
                return error.description();
            else
                // A planning rule, a ready-made message or a file error reads as the store's does.
                return PlanningStoreError{error}.description();
        },
        cause);
}

} // namespace talvor
