#pragma once

#include "core/Result.h"
#include "planning/records/PlanningObject.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace talvor {

// The identity edges of a state as maps: which planning objects are one object under several
// reference ids, and which were restored as which.
struct IdentityAliases {
    // Every object reference id -> the smallest id (code-point order) of its class of
    // "sameObject" edges; an object without aliases maps to itself.
    QHash<QString, QString> aliasMap;
    // Canonical id of a restored object -> the canonical ids it was restored as.
    QHash<QString, QSet<QString>> restoreTargets;

    // The canonical id of `reference`: its alias map value, else itself.
    QString canonicalID(const QString &reference) const { return aliasMap.value(reference, reference); }
};

// The aliases of `state`: the object records first, then the identity edges of both record
// types by their `kind`; revoked edges, edges whose ends are not objects of exactly the edge's
// object type, and edges of other kinds count for nothing. Fails with the first payload that
// does not decode canonically. The answer for the records asked about last is kept.
Result<IdentityAliases, PlanningStoreError> resolveIdentityAliases(const PlanningStoreState &state);

// The same over `objects`, the object records of `state` decoded already.
Result<IdentityAliases, PlanningStoreError> resolveIdentityAliases(const QList<PlanningObject> &objects,
                                                                   const PlanningStoreState &state);

// The calendar bindings made consistent across alias classes: a class whose bound members
// agree on one local calendar binds every member to it; a class whose members disagree binds
// none of them. Keys that are no object reference ids keep their own binding.
QMap<QString, QString> groupAliasedReferences(const QMap<QString, QString> &calendarBindings,
                                               const QHash<QString, QString> &aliasMap);

} // namespace talvor
