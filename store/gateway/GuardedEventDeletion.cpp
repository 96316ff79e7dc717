/*
 * Removes one all-day occurrence through a second store in three stages: find it again and compare
 * it with what was shown, remove and commit, then search for it once more. Every failure before
 * the removal leaves the store as it was, and a failure after the commit means only that the
 * result could not be confirmed.
 */
#include "store/gateway/GuardedEventDeletion.h"

#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QScopeGuard>

namespace talvor {
namespace {

Failure<StoreGatewayError> failed(StoreGatewayError::Kind kind)
{
    return Failure{StoreGatewayError::of(kind)};
}

} // namespace

bool GuardedEventDeletion::applies(const Event &event)
{
    return event.isAllDay() && (event.hasRecurrenceRules() || event.isDetached());
}

Result<void, StoreGatewayError> GuardedEventDeletion::run(const EventPtr &shown)
{
    using Kind = StoreGatewayError::Kind;
    const std::optional<ExternalEditRevision> remembered = StoreEditorRevision::rememberedRevision(shown);
    const std::optional<DateInterval> window = remembered ? remembered->lookupInterval() : std::nullopt;
    // Without a remembered revision, or one with a date, there is nothing to compare or search by,
    // so no store is opened.
    if (!window)
        return failed(Kind::EventChanged);

    // The guard is declared after the store and so runs before the store is destroyed, on every
    // way out.
    EventStore store(m_options);
    const auto resetAfter = qScopeGuard([&store] { store.reset(); });
    const EventPtr current = StoreEditorRevision::findEvent(*remembered, store);
    if (!current || !applies(*current))
        return failed(Kind::EventChanged);
    // Equal in every field, the start included: a moved occurrence counts as changed too.
    if (StoreEditorRevision::eventRevision(*current) != remembered)
        return failed(Kind::EventChanged);
    // Taken before the removal, because the search afterwards needs it.
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*current);
    if (!identity)
        return failed(Kind::EventChanged);

    if (auto removed = store.removeEvent(current, Span::ThisEvent, false); !removed)
        return Failure{StoreGatewayError::fromStore(removed.error())};
    if (auto committed = store.commit(); !committed)
        return Failure{StoreGatewayError::fromStore(committed.error())};

    store.reset();
    // Without access or the calendar, an empty search result would prove nothing.
    if (store.authorizationStatus(EntityType::Event) != AuthorizationStatus::FullAccess
        || !store.calendar(identity->calendarID))
        return failed(Kind::DeletionUnconfirmed);
    for (const EventPtr &event : store.events(window->start, window->end, {identity->calendarID})) {
        if (EventLinkIdentity::of(*event) == identity)
            return failed(Kind::DeletionUnconfirmed);
    }
    return {};
}

} // namespace talvor
