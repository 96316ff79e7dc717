#pragma once

#include "platform/eventstore/Event.h"

#include <QList>
#include <QString>

namespace talvor {

class EventLookupHints;
class EventStore;

// Finds the one event an identity text names, and records where fetched events were seen so
// that later look-ups and revision checks find them again.
class EventResolver {
public:
    EventResolver(EventStore &store, EventLookupHints &hints) : m_store(store), m_hints(hints) {}

    // The one event of the store with that identity (or, for a bare external identifier of
    // older data, the one single event with it); none without full access to events, when
    // nothing matches or when several do. A resolved event is indexed again.
    EventPtr resolve(const QString &text);

    // Remembers the revision of each event and records a lookup hint for each that has an
    // identity.
    void index(const QList<EventPtr> &events);

private:
    EventPtr resolveLegacy(const QString &externalIdentifier);
    // The events of one calendar from two days before to three days after `around`.
    QList<EventPtr> eventsNear(const QString &calendarIdentifier, Date around);

    EventStore &m_store;
    EventLookupHints &m_hints;
};

} // namespace talvor
