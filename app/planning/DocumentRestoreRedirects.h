#pragma once

#include "core/Result.h"
#include "app/planning/PlanningCoordinatorError.h"
#include "app/planning/PlanningCoordinatorInputs.h"
#include "planning/records/PlanningDocumentRecoveryGraph.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

namespace talvor {

class PlanningStore;

// The recovery graph of the notes trash over the restore redirects stored in `state`, with
// the record names quarantined by the planning store and by the notes. Fails with the first
// stored redirect that does not decode canonically, or when the graph cannot be built.
Result<PlanningDocumentRecoveryGraph, PlanningStoreError> documentRecoveryGraph(const PlanningStoreState &state,
                                                                                const PlanningNotesRecovery &notes);

// Stores every redirect the notes trash implies, one application each under its record name
// as the operation id (so each is written once), then answers the mapping of deleted
// documents to the restored ones that the state now supports. Redirects applied before a
// failure stay.
QCoro::Task<Result<QHash<QString, QString>, PlanningCoordinatorError>>
recordDocumentRestoreRedirects(PlanningStore &store, PlanningNotesSource &notes);

} // namespace talvor
