/*
 * Lists the locators that aren't revoked, each under the canonical ID of its reference and with
 * its bound calendar, if it has one. A single record that doesn't decode fails the whole call, so
 * a returned list has no silent gaps.
 */
#include "planning/coordinator/LiveLocators.h"

#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/PlanningRecordCoding.h"

namespace talvor {

Result<QList<LiveLocator>, PlanningStoreError> liveLocators(const PlanningStoreState &state)
{
    const Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(state);
    if (!aliases)
        return Failure {aliases.error()};
    const QMap<QString, QString> calendars = groupAliasedReferences(state.calendarBindings, aliases->aliasMap);
    QList<LiveLocator> live;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type != PlanningRecordTypes::locator)
            continue;
        Result<PlanningLocator, PlanningStoreError> locator = decodeStoredRecord<PlanningLocator>(entry.payload);
        if (!locator)
            return Failure {locator.error()};
        if (locator->revoked)
            continue;
        // Looked up before the payload is moved into the result, since the key is part of that
        // payload. A locator without a bound calendar is still listed, with an empty optional.
        const auto bound = calendars.constFind(locator->payload.calendarReferenceID);
        live.append({aliases->canonicalID(locator->referenceID), std::move(locator->payload),
                     bound == calendars.cend() ? std::nullopt : std::optional(*bound)});
    }
    return live;
}

} // namespace talvor
