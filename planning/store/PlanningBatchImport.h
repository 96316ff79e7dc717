#pragma once

#include "core/Result.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace talvor {

// A prepared batch for the planning store, applied whole or not at all.
struct PlanningImportBatch {
    // Only the name, type and payload of each are used.
    QList<PlanningStoreEntry> records;
    QMap<QString, PlanningCandidate> bindings;
    QMap<QString, QString> calendarBindings;
    // Names the batch; a batch whose marker is recorded is not applied again.
    QString importMarker;
    // When set, the marker also becomes the migration digest if there is none yet.
    bool recordsMigration = false;
    // The bindings the caller read from the store before it prepared the batch.
    QMap<QString, PlanningCandidate> expectedBindings;
};

// Applies `batch` to `state`: every record through the record check and the upsert rule, the
// bindings unless the store changed them since the caller read them, the calendar bindings
// unless one would change, then the marker. False, with `state` untouched, when the marker is
// recorded already. On failure `state` may be partly changed and must be dropped.
Result<bool, PlanningStoreError> applyImportBatch(PlanningStoreState &state, const PlanningImportBatch &batch);

// Fails with PlanningError::IncompatibleRecords when an object of `touchedIDs`, directly or
// through an alias, has a quarantined object, time-block or locator record.
Result<void, PlanningStoreError> checkQuarantineConflicts(const PlanningStoreState &state, const QSet<QString> &touchedIDs);

} // namespace talvor
