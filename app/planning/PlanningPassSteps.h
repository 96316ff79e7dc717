#pragma once

#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/ScheduleStore.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QList>
#include <QStringList>

namespace talvor {

// The pure steps of a planning sync pass.

// One event candidate per completed receipt, from the event as it was before the edit,
// unless a local candidate has its reference; a candidate equal to an earlier one is dropped.
QList<PlanningCandidate> receiptCandidates(const QList<EventIdentityJournal::Receipt> &completed,
                                           const QList<PlanningCandidate> &localCandidates);

// A schedule row for every reminder the projection places, by its external identifier: its
// current revision's start (on the calendar when it has one) and duration.
QList<ScheduleStore::SyncRecord> syncRecordsFromSlots(const PlanningProjection &projection);

// The planning order of the reminder lists, then the lists of `local` it does not name, in
// their local order.
QStringList mergedListOrder(const QStringList &planning, const QStringList &local);

// The candidates sorted by title in code-point order, stable.
QList<PlanningCandidate> candidatesByTitle(QList<PlanningCandidate> candidates);

} // namespace talvor
