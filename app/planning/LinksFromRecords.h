#pragma once

#include "core/Result.h"
#include "links/store/ObjectLink.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QStringList>

namespace talvor {

// The content of the link store that the planning link records imply: the current links
// without those whose record is deleted, and one link for every live record whose two ends
// the projection binds to two different local objects (recordings excepted), carrying the
// metadata of the link it replaces. Links that share an id are left as they are. Version 1,
// sorted by id, the transcript note ids as given. Fails with the first link record that does
// not decode or breaks the link rules. Changes nothing.
Result<LinksData, PlanningStoreError> linksFromRecords(const QList<ObjectLink> &links,
                                                       const QStringList &transcriptNoteIDs,
                                                       const PlanningStoreState &state,
                                                       const PlanningProjection &projection);

} // namespace talvor
