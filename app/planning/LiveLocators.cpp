/*
 * Works out the live locators of a planning state and remembers the last successful answer.
 * liveLocators() builds a key from four record types and the calendar bindings, returns the
 * remembered list when the key is known, and otherwise runs locatorsOf(). That resolves the
 * aliases first, because both the canonical ids and the grouped calendar bindings need them.
 */
#include "app/planning/LiveLocators.h"

#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/LastResult.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/SelectedRecords.h"

namespace talvor {
namespace {

Result<QList<LiveLocator>, PlanningStoreError> locatorsOf(const PlanningStoreState &state)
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
        // The mark is part of the decoded record, so a record that does not decode fails the call
        // before anyone can tell whether it was revoked.
        if (locator->revoked)
            continue;
        const auto bound = calendars.constFind(locator->payload.calendarReferenceID);
        // The payload is moved out here, which is why the calendar was looked up on the line
        // before; referenceID lies outside the payload and can still be read.
        live.append({aliases->canonicalID(locator->referenceID), std::move(locator->payload),
                     bound == calendars.cend() ? std::nullopt : std::optional(*bound)});
    }
    return live;
}

// What the live locators are worked out from.
struct LocatorInputs {
    // Those of the locators and of the aliases.
    SelectedRecordsKey records;
    QMap<QString, QString> calendarBindings;

    // Anything further that locatorsOf() comes to read must become part of this comparison, or a
    // changed state would get the old list.
    bool operator==(const LocatorInputs &) const = default;
};

} // namespace

Result<QList<LiveLocator>, PlanningStoreError> liveLocators(const PlanningStoreState &state)
{
    // A pass decodes the locators of each state it loads, most of them the same state.
    static LastResult<LocatorInputs, QList<LiveLocator>> last;
    LocatorInputs inputs {SelectedRecordsKey(state, {PlanningRecordTypes::locator, PlanningRecordTypes::object,
                                                  PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect}),
                          state.calendarBindings};
    if (std::optional<QList<LiveLocator>> known = last.find(inputs))
        return std::move(*known);
    Result<QList<LiveLocator>, PlanningStoreError> live = locatorsOf(state);
    // A failure is not remembered, so the next call for the same state works it out again.
    if (live)
        last.remember(std::move(inputs), *live);
    return live;
}

} // namespace talvor
