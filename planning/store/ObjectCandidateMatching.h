#pragma once

#include "planning/preview/PreviewReference.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningObject.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace talvor {

// The matching stage of the planning projection: the planning objects grouped by canonical
// id, each group looked up among the device's local candidates, and the groups that stand for
// exactly one local item resolved to it. A group that is not resolved is shown through its
// cloud reference ("cloud:" + canonical id). Reads decoded values only and cannot fail.
struct ObjectCandidateMatching {
    struct Inputs {
        // The decoded objects in collection order, calendar objects left out.
        const QList<PlanningObject> &objects;
        // Locators and contact locators not revoked, and every document hint.
        const QList<PlanningLocator> &locators;
        const QList<PlanningExtensions::ContactLocator> &contactLocators;
        const QList<PlanningExtensions::DocumentHint> &documentHints;
        const IdentityAliases &aliases;
        // The calendar bindings spread over the alias classes.
        const QMap<QString, QString> &calendarBindings;
        // Its bindings and quarantine are read.
        const PlanningStoreState &state;
        const QList<PlanningCandidate> &localCandidates;
        // Document id -> the id of the local document that replaced it.
        const QHash<QString, QString> &documentRedirects;
        // Canonical ids whose local item is known to be gone.
        const QSet<QString> &missingReferences;
    };

    // Key string of each group's cloud reference -> the group's title.
    QHash<QString, QString> objectTitles;
    // Cloud references of the groups left unresolved, unordered.
    QList<PreviewReference> unresolvedObjects;
    // Every object reference id of a resolved group -> its candidate.
    QMap<QString, PlanningCandidate> resolvedCandidates;
    // The same without the groups that inherited their candidate.
    QMap<QString, PlanningCandidate> bindings;
    // Canonical ids resolved to one and the same local reminder or event, each list and the
    // lists sorted.
    QList<QStringList> duplicateGroups;

    // Object reference id -> the reference it is shown under.
    QHash<QString, PreviewReference> resolvedReferences;
    // Canonical id -> its group's candidate, inherited ones included, contested ones too.
    QHash<QString, PlanningCandidate> candidates;
    // The canonical ids of the groups that have a kind, ascending by code point.
    QStringList canonicalIDs;
    // Canonical ids whose group found a candidate, took one over from a restore target, or
    // shares its candidate with another group.
    QSet<QString> present;
    QSet<QString> inherited;
    QSet<QString> contested;

    static ObjectCandidateMatching run(const Inputs &inputs);
};

} // namespace talvor
