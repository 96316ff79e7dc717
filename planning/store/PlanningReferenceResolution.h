#pragma once

#include "core/Result.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// What a planning reference is resolved with.
struct ReferenceResolutionInputs {
    // References that have a local counterpart now; none turns restore redirects off.
    std::optional<QSet<QString>> present;
    // References whose local counterpart is known to be gone; only these follow redirects.
    QSet<QString> missing;
    // Reference -> the canonical reference of its alias class.
    QHash<QString, QString> aliasMap;
    // Canonical reference -> the canonical references it was restored as.
    QHash<QString, QSet<QString>> restoreTargets;
};

// The reference the planning layer uses now for `reference`: its canonical reference, and
// for a missing one not present, the end of its chain of single restore redirects through
// missing references, stopping at the first present one. None when the chain forks or loops.
std::optional<QString> resolvePlanningReference(const QString &reference, const ReferenceResolutionInputs &inputs);

// The same after the alias step: `canonical` is already the canonical reference of its class.
// It stays as it is unless it is missing and not present.
std::optional<QString> resolveCanonicalReference(const QString &canonical, const ReferenceResolutionInputs &inputs);

// The time block `entry` holds, as a second-version block under its own stored reminder
// reference: a first-version block upgraded, none for other record types and for a
// first-version block that the second-version record of its reminder in `records` replaces.
Result<std::optional<PlanningSlotV2>, PlanningStoreError> storedTimeBlock(const PlanningStoreEntry &entry,
                                                                          const QMap<QString, PlanningStoreEntry> &records);

// `slot` under the reminder reference `reminder`: same revisions, id "slot2-" + reminder.
PlanningSlotV2 rekeyedTimeBlock(PlanningSlotV2 slot, const QString &reminder);

// `blocks` of one reminder merged in order; none for an empty list.
Result<std::optional<PlanningSlotV2>, PlanningStoreError> mergedTimeBlocks(const QList<PlanningSlotV2> &blocks);

// The effective time block of the reminder `reminder`: every time block of the state whose
// reminder resolves as `reminder` resolves, re-keyed to that reference and merged. None when
// the reminder does not resolve or has no block. Fails with the first time block that does
// not decode, upgrade or merge. Scans and decodes every time block on each call.
Result<std::optional<PlanningSlotV2>, PlanningStoreError> mergedSlotV2(const QString &reminder, const PlanningStoreState &state,
                                                                       const ReferenceResolutionInputs &inputs);

// The references of `references` grouped by their canonical reference by the alias step alone,
// in the order given.
QHash<QString, QStringList> groupReferencesByCanonical(const QStringList &references, const QHash<QString, QString> &aliasMap);

} // namespace talvor
