#pragma once

#include "core/Result.h"
#include "planning/store/PlanningReferenceCache.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace talvor {

// What cloud sync does to a planning state, each a plain function of the state the planning
// store loaded and will save. On failure the state may be partly changed and must be dropped.
namespace PlanningSyncRecords {

// Every form the incompatible-records message has in the interface languages: a block that
// cloud sync wrote with it in any language may be lifted.
QStringList incompatibleRecordsTexts();

// Whether a stored block can be lifted now: it is the incompatible-records message and the
// records that caused it are in the quarantine.
bool isLiftableBlock(const PlanningStoreState &state);

// The dirty entries that may be sent, ascending by name; PlanningError::IncompatibleRecords
// while sync is blocked. The entries' references are read through `references`.
Result<QList<PlanningStoreEntry>, PlanningStoreError> pendingRecords(const PlanningStoreState &state,
                                                                     PlanningReferenceCache &references);

// Whether the dirty entry `entry` may be sent: not quarantined, and naming no quarantined
// object (`quarantinedObjectIDs`); a first-version time block only while its reminder has no
// second-version record.
Result<bool, PlanningStoreError> isPendingEligible(const PlanningStoreState &state, const PlanningStoreEntry &entry,
                                                   const QSet<QString> &quarantinedObjectIDs,
                                                   PlanningReferenceCache &references);

// Stores the system fields the cloud returned for the version `generation` of `entry`; clean
// when the entry is still at that version.
void confirmSaved(PlanningStoreEntry &entry, qint64 generation, const QByteArray &systemFields);

// The same for the entry `name`; PlanningError::UnsupportedRecord for an unknown name.
Result<void, PlanningStoreError> markSaved(PlanningStoreState &state, const QString &name, qint64 generation,
                                           const QByteArray &systemFields);

// Appends `payload` to the quarantine of `name`.
void quarantineRecord(PlanningStoreState &state, const QString &name, const QByteArray &payload);

// Takes over a fetched record through the record check: an unchanged one clean, one the merge
// widened dirty, a first-version time block mirrored into its second version. Fails, for
// the caller to quarantine it, on a type change, a refused record, a payload that is not JSON
// or a failed mirror.
Result<void, PlanningStoreError> applyFetchedRecord(PlanningStoreState &state, const QString &name, const QString &type,
                                                    const QByteArray &payload, const QByteArray &systemFields);

// Copies the first-version time block `entry` into the second-version record of its reminder,
// merging with what that record holds.
Result<void, PlanningStoreError> mirrorTimeBlockV1(PlanningStoreState &state, const PlanningStoreEntry &entry);

// Mirrors every first-version time block not in the quarantine.
Result<void, PlanningStoreError> mirrorTimeBlocksV1(PlanningStoreState &state);

} // namespace PlanningSyncRecords
} // namespace talvor
