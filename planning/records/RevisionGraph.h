#pragma once

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "planning/records/PlanningTextRules.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>

namespace talvor {

// The revision history shared by time blocks and list orders: each revision has an `id`
// (UUID text) and names the revisions it replaces in `parents`. Revisions are never taken
// away; a head is a revision no other one names as a parent.

enum class RevisionGraphFault {
    // No revision, a repeated id, an id that is not UUID text, a parents list that is not
    // sorted by code point without repeats, or a parent that is the revision itself or no
    // revision of the list.
    Malformed,
    // The parent links form a cycle.
    Cycle,
};

// What is wrong with the graph of `revisions`, if anything; a malformed list is reported as
// such even when it also has a cycle.
template <typename Revision>
std::optional<RevisionGraphFault> revisionGraphFault(const QList<Revision> &revisions)
{
    QSet<QString> ids;
    for (const Revision &revision : revisions)
        ids.insert(revision.id);
    if (revisions.isEmpty() || ids.size() != revisions.size())
        return RevisionGraphFault::Malformed;
    for (const Revision &revision : revisions) {
        if (!isUuidText(revision.id) || revision.parents.contains(revision.id)
            || revision.parents != sortedDistinctTexts(revision.parents)
            || !std::all_of(revision.parents.begin(), revision.parents.end(),
                            [&ids](const QString &parent) { return ids.contains(parent); }))
            return RevisionGraphFault::Malformed;
    }

    // Places revisions whose parents are all placed until none is left (Kahn's order); the
    // revisions that can never be placed are on or behind a cycle.
    QHash<QString, qsizetype> unplacedParents;
    QHash<QString, QList<QString>> children;
    QList<QString> placeable;
    for (const Revision &revision : revisions) {
        unplacedParents.insert(revision.id, revision.parents.size());
        for (const QString &parent : revision.parents)
            children[parent].append(revision.id);
        if (revision.parents.isEmpty())
            placeable.append(revision.id);
    }
    qsizetype placed = 0;
    while (!placeable.isEmpty()) {
        const QString id = placeable.takeLast();
        ++placed;
        for (const QString &child : children.value(id)) {
            if (--unplacedParents[child] == 0)
                placeable.append(child);
        }
    }
    if (placed != revisions.size())
        return RevisionGraphFault::Cycle;
    return std::nullopt;
}

// `revisions` sorted ascending by id in code-point order; revisions of equal id keep their order.
template <typename Revision>
QList<Revision> sortedById(QList<Revision> revisions)
{
    std::stable_sort(revisions.begin(), revisions.end(),
                     [](const Revision &a, const Revision &b) { return codePointLess(a.id, b.id); });
    return revisions;
}

// The heads of `revisions`, sorted by id.
template <typename Revision>
QList<Revision> headRevisions(const QList<Revision> &revisions)
{
    QSet<QString> parents;
    for (const Revision &revision : revisions) {
        for (const QString &parent : revision.parents)
            parents.insert(parent);
    }
    QList<Revision> heads;
    for (const Revision &revision : revisions) {
        if (!parents.contains(revision.id))
            heads.append(revision);
    }
    return sortedById(std::move(heads));
}

// Every revision of `first` and `second`, one per id, sorted by id; none when one id stands
// for two different revisions (in either list or across them).
template <typename Revision>
std::optional<QList<Revision>> unitedRevisions(const QList<Revision> &first, const QList<Revision> &second)
{
    QHash<QString, qsizetype> indexById;
    QList<Revision> united;
    for (const QList<Revision> *list : {&first, &second}) {
        for (const Revision &revision : *list) {
            const auto known = indexById.constFind(revision.id);
            if (known == indexById.cend()) {
                indexById.insert(revision.id, united.size());
                united.append(revision);
            } else if (!(united.at(*known) == revision)) {
                return std::nullopt;
            }
        }
    }
    return sortedById(std::move(united));
}

} // namespace talvor
