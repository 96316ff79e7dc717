#pragma once

#include "core/Result.h"
#include "app/planning/LiveLocators.h"
#include "planning/store/PlanningSource.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

class EventStore;

// The store's calendars by identifier, each asked of the store once: a scan over thousands of
// records that name a few calendars looks at the tree a few times, not once per record.
class StoreCalendarLookup {
public:
    explicit StoreCalendarLookup(EventStore &store) : m_store(store) {}
    std::optional<StoreCalendar> calendar(const QString &identifier);

private:
    EventStore &m_store;
    QHash<QString, std::optional<StoreCalendar>> m_found;
};

// Every event calendar, then every reminder list of the store, each in the store's order.
QList<PlanningSource> calendarSources(EventStore &store);

// The canonical planning references whose calendar items are gone: every live locator of the
// reference was examined and found no item with its external identifier. A locator examines
// only with full access to its entity type, its calendar bound and still on an account of the
// locator's provider class; a change of either access while the scan runs confirms nothing.
QSet<QString> confirmedMissingReferences(EventStore &store, const QList<LiveLocator> &locators);

} // namespace talvor
