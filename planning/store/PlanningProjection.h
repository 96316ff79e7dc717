#pragma once

#include "core/Result.h"
#include "planning/preview/PreviewLink.h"
#include "planning/preview/PreviewReference.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/records/SourceDescriptor.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace talvor {

// The read-only view of one planning state that the planning bridge applies to the device:
// which planning objects are which local items, what stays unresolved, the links between
// local items, the planned time of each reminder, and the calendars still to be bound.
// Computed, never stored.
struct PlanningProjection {
    // "related" links between resolved references, one per pair of objects, ordered by id.
    QList<PreviewLink> links;
    // Key string of each object group's cloud reference -> the group's title.
    QHash<QString, QString> objectTitles;
    // Cloud references of the groups not resolved, ordered by key string.
    QList<PreviewReference> unresolvedObjects;
    // Key string of a resolved reminder's local reference -> the effective revision of its
    // time block.
    QHash<QString, PlanningSlotV2::Revision> slotRevisions;
    // Resolved reminders whose time block has two or more heads.
    int conflicts = 0;
    // Object reference id of every resolved group -> its local candidate.
    QMap<QString, PlanningCandidate> resolvedCandidates;
    // The same without the candidates inherited through restore redirects.
    QMap<QString, PlanningCandidate> bindings;
    // One descriptor per calendar reference without a calendar binding, ordered by label.
    QList<PlanningExtensions::SourceDescriptor> unresolvedSources;
    // Local identifiers of the reminder lists in the planning layer's order.
    QStringList listOrder;
    // Canonical ids that resolved to one local reminder or event.
    QList<QStringList> duplicateGroups;

    // The projection of `state` over the device's `localCandidates`, the `documentRedirects`
    // (document id -> the local document that replaced it) and the `missingReferences`
    // (canonical ids whose local item is gone; empty turns restore inheritance off). Fails
    // with the first record that does not decode or check, in the order of the steps; the
    // state is only read. The last projection built is kept with what it was built from,
    // and is the answer to the same arguments again.
    static Result<PlanningProjection, PlanningStoreError> build(const PlanningStoreState &state,
                                                                const QList<PlanningCandidate> &localCandidates,
                                                                const QHash<QString, QString> &documentRedirects,
                                                                const QSet<QString> &missingReferences);

    bool operator==(const PlanningProjection &) const = default;
};

} // namespace talvor
