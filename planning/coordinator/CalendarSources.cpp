/*
 * Lists the event store's calendars as planning sources and works out which planning references
 * have lost their calendar items. For the latter it resolves the aliases, collects one verdict per
 * live locator under the canonical reference, and reports a reference when all its verdicts agree.
 * A locator that can't be examined gives the verdict "not gone", so doubt keeps a reference out of
 * the result.
 */
#include "planning/coordinator/CalendarSources.h"

#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/PlanningRecordCoding.h"
#include "platform/eventstore/EventStore.h"
#include "store/eventkit/ProviderClass.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// A snapshot of both access rights, comparable so that the scan can tell whether they changed
// while it ran.
struct FullAccess {
    bool events = false;
    bool reminders = false;

    bool operator==(const FullAccess &) const = default;
};

FullAccess fullAccess(const EventStore &store)
{
    return {store.authorizationStatus(EntityType::Event) == AuthorizationStatus::FullAccess,
            store.authorizationStatus(EntityType::Reminder) == AuthorizationStatus::FullAccess};
}

// Whether the locator's item is confirmed gone.
bool locatorItemGone(EventStore &store, const PlanningLocator::Payload &payload, const FullAccess &access,
                     const QMap<QString, QString> &calendars)
{
    if (payload.entityType == u"event") {
        if (!access.events)
            return false;
    } else if (payload.entityType == u"reminder") {
        if (!access.reminders)
            return false;
    } else {
        // An entity type other than these two can't be looked up here, so its item is not called
        // gone.
        return false;
    }
    const auto bound = calendars.constFind(payload.calendarReferenceID);
    if (bound == calendars.cend())
        return false;
    const std::optional<StoreCalendar> calendar = store.calendar(*bound);
    if (!calendar || providerClass(calendar->source.type) != payload.providerClass)
        return false;
    // An empty answer means "gone" only after the checks above. Without access, or with the
    // calendar on another kind of account, the lookup could be empty for an item that still
    // exists.
    return store.calendarItems(payload.externalID).isEmpty();
}

} // namespace

QList<PlanningSource> calendarSources(EventStore &store)
{
    QList<PlanningSource> sources;
    const std::pair<EntityType, QString> kinds[] = {{EntityType::Event, u"event"_s},
                                                    {EntityType::Reminder, u"reminder"_s}};
    for (const auto &[type, entityType] : kinds) {
        for (const StoreCalendar &calendar : store.calendars(type))
            sources.append({calendar.identifier, providerClass(calendar.source.type), entityType, calendar.title});
    }
    return sources;
}

Result<QSet<QString>, PlanningStoreError> confirmedMissingReferences(EventStore &store, const PlanningStoreState &state)
{
    const Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(state);
    if (!aliases)
        return Failure {aliases.error()};
    const QMap<QString, QString> calendars = groupAliasedReferences(state.calendarBindings, aliases->aliasMap);
    const FullAccess access = fullAccess(store);

    // Canonical reference -> whether each of its live locators found its item gone.
    QHash<QString, QList<bool>> verdicts;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type != PlanningRecordTypes::locator)
            continue;
        const Result<PlanningLocator, PlanningStoreError> locator = decodeStoredRecord<PlanningLocator>(entry.payload);
        if (!locator)
            return Failure {locator.error()};
        if (locator->revoked)
            continue;
        // Aliases share one list: locators of two aliased references with the verdicts true and
        // false give [true, false], and the reference is not missing.
        verdicts[aliases->canonicalID(locator->referenceID)].append(
            locatorItemGone(store, locator->payload, access, calendars));
    }

    // Access lost midway can empty the later lookups, so all verdicts are thrown away. The empty
    // set is a success that confirms nothing, not an error.
    if (fullAccess(store) != access)
        return QSet<QString>();
    QSet<QString> missing;
    for (auto reference = verdicts.cbegin(); reference != verdicts.cend(); ++reference) {
        // The list can't be empty, as an entry comes into being only with its first verdict. A
        // reference without live locators has no entry and is therefore never reported.
        if (!reference->contains(false))
            missing.insert(reference.key());
    }
    return missing;
}

} // namespace talvor
