/*
 * Deletes a single occurrence of an all-day repeating or detached event, but only while it still
 * equals the revision remembered for the shown object. The event is found again in a fresh store,
 * compared, removed and committed, then searched for once more. `EventChanged` is returned before
 * anything is removed; `DeletionUnconfirmed` comes after the commit, when the event may already be
 * gone.
 */
#include "store/eventkit/GuardedEventDeletion.h"

#include "store/eventkit/EventKitEditorRevision.h"
#include "store/eventkit/EventLinkIdentity.h"

#include <QScopeGuard>

namespace talvor {
namespace {

Failure<EventKitError> failed(EventKitError::Kind kind)
{
    return Failure{EventKitError::of(kind)};
}

} // namespace

bool GuardedEventDeletion::applies(const Event &event)
{
    // `run` asks this again of the event it finds, as that may have changed since it was shown.
    return event.isAllDay() && (event.hasRecurrenceRules() || event.isDetached());
}

Result<void, EventKitError> GuardedEventDeletion::run(const EventPtr &shown)
{
    using Kind = EventKitError::Kind;
    const std::optional<ExternalEditRevision> remembered = EventKitEditorRevision::rememberedRevision(shown);
    const std::optional<DateInterval> window = remembered ? remembered->lookupInterval() : std::nullopt;
    if (!window)
        return failed(Kind::EventChanged);

    EventStore store(m_options);
    // Covers every return below, the early failures included.
    const auto resetAfter = qScopeGuard([&store] { store.reset(); });
    const EventPtr current = EventKitEditorRevision::findEvent(*remembered, store);
    if (!current || !applies(*current))
        return failed(Kind::EventChanged);
    // Equal in every field, the start included: a moved occurrence counts as changed too.
    if (EventKitEditorRevision::eventRevision(*current) != remembered)
        return failed(Kind::EventChanged);
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*current);
    if (!identity)
        return failed(Kind::EventChanged);

    // The `false` leaves the removal pending until `commit` below.
    if (auto removed = store.removeEvent(current, Span::ThisEvent, false); !removed)
        return Failure{EventKitError::fromStore(removed.error())};
    if (auto committed = store.commit(); !committed)
        return Failure{EventKitError::fromStore(committed.error())};

    // Makes the search below start from a reset store instead of the state left by the removal.
    store.reset();
    // Without full access or without the calendar, finding no event would prove nothing.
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
