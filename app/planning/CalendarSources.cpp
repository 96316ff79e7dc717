#include "app/planning/CalendarSources.h"

#include "planning/records/PlanningLocator.h"
#include "platform/eventstore/EventStore.h"
#include "store/gateway/ProviderClass.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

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

// Whether the locator's item may be confirmed gone: its kind is readable and its calendar is
// the one it was bound to. Then it is gone when the store holds no item of its UID.
bool locatorItemCheckable(StoreCalendarLookup &lookup, const LiveLocator &locator, const FullAccess &access)
{
    const PlanningLocator::Payload &payload = locator.payload;
    if (payload.entityType == u"event") {
        if (!access.events)
            return false;
    } else if (payload.entityType == u"reminder") {
        if (!access.reminders)
            return false;
    } else {
        return false;
    }
    if (!locator.calendarID)
        return false;
    const std::optional<StoreCalendar> calendar = lookup.calendar(*locator.calendarID);
    return calendar && providerClass(calendar->source.type) == payload.providerClass;
}

} // namespace

std::optional<StoreCalendar> StoreCalendarLookup::calendar(const QString &identifier)
{
    auto found = m_found.find(identifier);
    if (found == m_found.end())
        found = m_found.insert(identifier, m_store.calendar(identifier));
    return *found;
}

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

QSet<QString> confirmedMissingReferences(EventStore &store, const QList<LiveLocator> &live)
{
    const FullAccess access = fullAccess(store);

    // Canonical reference -> the UIDs its live locators name; none for a locator whose item
    // cannot be confirmed gone.
    QHash<QString, QList<std::optional<QString>>> locators;
    QSet<QString> asked;
    StoreCalendarLookup lookup(store);
    for (const LiveLocator &locator : live) {
        std::optional<QString> uid;
        if (locatorItemCheckable(lookup, locator, access)) {
            uid = locator.payload.externalID;
            asked.insert(*uid);
        }
        locators[locator.canonicalReference].append(uid);
    }
    // One look at the store for every UID asked; an empty one names no item.
    const QSet<QString> held = store.heldExternalIdentifiers(asked);

    if (fullAccess(store) != access)
        return QSet<QString>();
    QSet<QString> missing;
    for (auto reference = locators.cbegin(); reference != locators.cend(); ++reference) {
        const bool allGone = std::all_of(reference->cbegin(), reference->cend(), [&held](const std::optional<QString> &uid) {
            return uid && (uid->isEmpty() || !held.contains(*uid));
        });
        if (allGone)
            missing.insert(reference.key());
    }
    return missing;
}

} // namespace talvor
