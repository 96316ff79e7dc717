#pragma once

#include "core/Result.h"
#include "planning/store/PlanningSource.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QSet>
#include <QString>

namespace talvor {

class EventStore;

// Every event calendar, then every reminder list of the store, each in the store's order.
QList<PlanningSource> calendarSources(EventStore &store);

// The canonical planning references whose calendar items are gone: every live locator of the
// reference was examined and found no item with its external identifier. A locator examines
// only with full access to its entity type, its calendar bound and still on an account of the
// locator's provider class; a change of either access while the scan runs confirms nothing.
// Fails when the aliases or a locator record do not decode.
Result<QSet<QString>, PlanningStoreError> confirmedMissingReferences(EventStore &store,
                                                                     const PlanningStoreState &state);

} // namespace talvor
