#pragma once

#include "core/Result.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace talvor {

// The records the planning layer adds on its own when it learns something about local
// objects. Each writes only the state's records, every new record checked and stored with the
// upsert rule; on failure the state may hold earlier changes and must be dropped.

// Records that the references `a` and `b` denote one object of `objectType`, proven by
// `proof`, unless a live edge of that pair and type exists; nothing for a = b.
Result<void, PlanningStoreError> addIdentityEdge(PlanningStoreState &state, const QString &a, const QString &b,
                                                 const QString &objectType, const QString &proof);

// Records the document kind of a note candidate, or the e-mail address (else the phone
// number) of a person candidate, for the reference `reference`, unless it is recorded.
Result<void, PlanningStoreError> addDocumentHintOrContactLocator(PlanningStoreState &state, const QString &reference,
                                                                 const PlanningCandidate &candidate);

// Aliases the planning objects that the projection over `localCandidates` found to be one
// local reminder or event ("exactLocalObject"). False, with nothing changed, when there are
// none; PlanningError::UnsupportedRecord when a group holds another kind of object or mixes
// two kinds. The duplicates do not depend on the document redirects and missing references;
// a caller that builds the state's projection with them passes the same, and the build is
// shared (see PlanningProjection::build).
Result<bool, PlanningStoreError> aliasExactLocalObjects(PlanningStoreState &state,
                                                        const QList<PlanningCandidate> &localCandidates,
                                                        const QHash<QString, QString> &documentRedirects = {},
                                                        const QSet<QString> &missingReferences = {});

} // namespace talvor
