/*
 * Turns an identity text back into a live event. `resolve` gathers candidates from the external
 * identifier, the occurrence date and the lookup hints, then keeps those whose own identity equals
 * the wanted one and answers only when exactly one is left. A text that does not decode as an
 * identity goes to the stricter look-up for bare external identifiers. `index` records the hints
 * that a later `resolve` reads, so each success through an identity renews the trail to its event.
 */
#include "store/gateway/EventResolver.h"

#include "platform/eventstore/EventStore.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/EventLinkIdentity.h"
#include "store/gateway/EventLookupHints.h"

#include <QSet>

namespace talvor {
namespace {

constexpr double secondsBefore = 2 * 86400;
constexpr double secondsAfter = 3 * 86400;

// Both tests are needed: an occurrence detached from its series counts even when it carries no
// rules of its own.
bool isOccurrence(const Event &event)
{
    return event.hasRecurrenceRules() || event.isDetached();
}

QList<EventPtr> singleEventsOf(const QList<CalendarItemPtr> &items)
{
    QList<EventPtr> events;
    for (const CalendarItemPtr &item : items) {
        if (item->entityType() != EntityType::Event)
            continue;
        EventPtr event = std::static_pointer_cast<Event>(item);
        if (!isOccurrence(*event))
            events.append(event);
    }
    return events;
}

} // namespace

EventPtr EventResolver::resolve(const QString &text)
{
    if (m_store.authorizationStatus(EntityType::Event) != AuthorizationStatus::FullAccess)
        return nullptr;
    const std::optional<EventLinkIdentity> identity = EventLinkIdentity::fromEncoded(text);
    if (!identity) {
        if (text.isEmpty() || text.startsWith(QLatin1String("tvevent1:")))
            return nullptr;
        return resolveLegacy(text);
    }
    if (!m_store.calendar(identity->calendarID))
        return nullptr;

    // Repeating and detached events are left out here, as the external identifier does not say
    // which occurrence is meant; they come in through the date windows below.
    QList<EventPtr> candidates = singleEventsOf(m_store.calendarItems(identity->externalID));
    if (const std::optional<Date> date = EventLinkIdentity::occurrenceDate(identity->occurrence, QTimeZone::systemTimeZone()))
        candidates += eventsNear(identity->calendarID, *date);
    for (const EventLookupHints::Hint &hint : m_hints.hints(text)) {
        if (hint.nativeIdentifier) {
            if (const EventPtr seen = m_store.event(*hint.nativeIdentifier)) {
                // A single event is taken as it is, wherever its start has moved to. A repeating
                // one only lends its start as the middle of another window.
                if (!isOccurrence(*seen))
                    candidates.append(seen);
                else if (seen->startDate())
                    candidates += eventsNear(identity->calendarID, *seen->startDate());
            }
        }
        // Searched even when the native identifier led somewhere, as that identifier may be out of
        // date while the start still holds.
        candidates += eventsNear(identity->calendarID, hint.start);
    }

    QList<EventPtr> matches;
    QSet<QString> seenKeys;
    for (const EventPtr &candidate : candidates) {
        // The candidates are only guesses; this comparison decides. One that has no identity fails
        // it, since `identity` is set here.
        if (EventLinkIdentity::of(*candidate) != identity)
            continue;
        // The same event often arrives by several routes and must not pass for an ambiguity: found
        // by its external identifier and in two windows, it gives three candidates but one match.
        const QString key = candidate->calendarItemIdentifier() + QLatin1Char('|') + identity->occurrence;
        if (!seenKeys.contains(key)) {
            seenKeys.insert(key);
            matches.append(candidate);
        }
    }
    if (matches.size() != 1)
        return nullptr;
    index(matches);
    return matches.first();
}

EventPtr EventResolver::resolveLegacy(const QString &externalIdentifier)
{
    QList<EventPtr> events;
    for (const CalendarItemPtr &item : m_store.calendarItems(externalIdentifier)) {
        if (item->entityType() == EntityType::Event)
            events.append(std::static_pointer_cast<Event>(item));
    }
    if (events.size() != 1 || isOccurrence(*events.first()))
        return nullptr;
    return events.first();
}

QList<EventPtr> EventResolver::eventsNear(const QString &calendarIdentifier, Date around)
{
    return m_store.events(around.addingSeconds(-secondsBefore), around.addingSeconds(secondsAfter), {calendarIdentifier});
}

void EventResolver::index(const QList<EventPtr> &events)
{
    for (const EventPtr &event : events)
        StoreEditorRevision::rememberRevision(event);
    QList<EventLookupHints::Sighting> sightings;
    for (const EventPtr &event : events) {
        const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(*event);
        // Such an event gets no hint, but its revision was already remembered above.
        if (!identity || !event->startDate())
            continue;
        const QString native = event->eventIdentifier();
        sightings.append({identity->encoded(),
                          EventLookupHints::Hint{native.isEmpty() ? std::nullopt : std::optional(native), *event->startDate()}});
    }
    m_hints.record(sightings);
}

} // namespace talvor
