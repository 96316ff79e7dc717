/*
 * Answers what kind of failure a bridge error is by looking at which alternative its cause holds,
 * and passes on that alternative's own description.
 */
#include "planning/bridge/PlanningBridgeError.h"

#include <type_traits>

namespace talvor {

bool PlanningBridgeError::is(PlanningError error) const
{
    const PlanningStoreError *store = std::get_if<PlanningStoreError>(&cause);
    return store && store->is(error);
}

std::optional<LocalPlanningJournalError::Kind> PlanningBridgeError::journalFailure() const
{
    if (const LocalPlanningJournalError *journal = std::get_if<LocalPlanningJournalError>(&cause))
        return journal->kind;
    return std::nullopt;
}

bool PlanningBridgeError::refusesContent() const
{
    return std::visit(
        []([[maybe_unused]] const auto &error) {
            using Error = std::decay_t<decltype(error)>;
            // A store error counts as refused content unless live data or a file lies beneath it.
            // This has to be `if constexpr`: the visitor is compiled for each alternative, and the
            // nested cause is read for PlanningStoreError only. Journal and backup failures end up
            // false below.
            if constexpr (std::is_same_v<Error, PlanningStoreError>)
                return !std::holds_alternative<LiveDataError>(error.cause) &&
                    !std::holds_alternative<FileError>(error.cause);
            else
                return std::is_same_v<Error, DomainError> || std::is_same_v<Error, EventIdentityJournal::Error>;
        },
        cause);
}

QString PlanningBridgeError::description() const
{
    return std::visit([](const auto &error) { return error.description(); }, cause);
}

} // namespace talvor
