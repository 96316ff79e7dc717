/*
 * Decides which local candidate each planning object stands for. Objects are grouped by canonical
 * id, the candidates of all members are gathered through the index, and a group resolves when
 * these share one reference. The passes of run depend on their order: direct matches, duplicates
 * among them, restore inheritance for groups that found nothing, contests over one candidate, and
 * last the references and bindings that remain. Groups and lookups hold pointers and references
 * into the inputs, which must stay unchanged during the run.
 */
#include "planning/store/ObjectCandidateMatching.h"

#include "core/TextFolding.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/records/PlanningObjectType.h"
#include "planning/store/LocalCandidateIndex.h"
#include "planning/store/PlanningReferenceResolution.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The objects of one canonical id, in collection order; the first one represents the group.
struct ObjectGroup {
    QString canonicalID;
    // Points into the input objects. A group is created with its first object, so the list is
    // never empty and representative() may take the first member unchecked.
    QList<const PlanningObject *> members;
    // Stands for the group as long as no local candidate is settled. It is filled only for groups
    // whose object type names a kind.
    PreviewReference cloudReference;

    const PlanningObject &representative() const { return *members.first(); }
};

// Two object types are spelled differently from their kinds and are mapped by hand; the others are
// read as raw kind values. No kind means that groupObjects drops the group.
std::optional<PreviewObjectKind> kindOfObjectType(const QString &objectType)
{
    if (objectType == u"reminder")
        return PreviewObjectKind::Task;
    if (objectType == u"contact")
        return PreviewObjectKind::Person;
    return previewObjectKindFromRawValue(objectType);
}

bool isLocalItemKind(PreviewObjectKind kind)
{
    return kind == PreviewObjectKind::Task || kind == PreviewObjectKind::Event;
}

// The groups of objects whose type names a kind, sorted by canonical id.
QList<ObjectGroup> groupObjects(const QList<PlanningObject> &objects, const IdentityAliases &aliases)
{
    QList<ObjectGroup> groups;
    // Holds positions and not pointers, because appending to the group list may move its elements.
    QHash<QString, qsizetype> groupOf;
    for (const PlanningObject &object : objects) {
        const QString canonicalID = aliases.canonicalID(object.referenceID);
        const auto known = groupOf.constFind(canonicalID);
        if (known != groupOf.cend()) {
            groups[*known].members.append(&object);
            continue;
        }
        groupOf.insert(canonicalID, groups.size());
        groups.append(ObjectGroup{canonicalID, {&object}, {}});
    }
    // The first member's type decides for the whole group. This suffices because sameObject edges
    // count only between objects of the edge's own type, so aliases share one type.
    QList<ObjectGroup> kinded;
    for (ObjectGroup &group : groups) {
        if (const std::optional<PreviewObjectKind> kind = kindOfObjectType(group.representative().objectType)) {
            group.cloudReference = PreviewReference{*kind, u"cloud:"_s + group.canonicalID};
            kinded.append(std::move(group));
        }
    }
    // Canonical ids are unique among the groups, so the order is fully determined, and the id
    // lists that run collects from the groups come out sorted as well.
    std::sort(kinded.begin(), kinded.end(),
              [](const ObjectGroup &a, const ObjectGroup &b) { return codePointLess(a.canonicalID, b.canonicalID); });
    return kinded;
}

// Records with one id keep their collection order. The pointers are valid only while the list they
// came from is unchanged.
template <typename Record>
QHash<QString, QList<const Record *>> byReferenceID(const QList<Record> &records)
{
    QHash<QString, QList<const Record *>> index;
    for (const Record &record : records)
        index[record.referenceID].append(&record);
    return index;
}

// The local candidates one group stands for, member by member.
class GroupLookup {
public:
    GroupLookup(const ObjectCandidateMatching::Inputs &inputs, const LocalCandidateIndex &candidates)
        : m_inputs(inputs),
          m_candidates(candidates),
          m_locators(byReferenceID(inputs.locators)),
          m_contactLocators(byReferenceID(inputs.contactLocators))
    {
    }

    // A position can occur twice when two members find the same candidate. That does no harm: run
    // only asks whether anything was found and whether all of it has one reference.
    QList<qsizetype> candidatesOf(const ObjectGroup &group) const
    {
        QList<qsizetype> found;
        for (const PlanningObject *member : group.members)
            found += candidatesOf(*member, group.cloudReference.kind);
        return found;
    }

private:
    QList<qsizetype> candidatesOf(const PlanningObject &member, PreviewObjectKind kind) const
    {
        // For a note with a document the document id alone decides; bindings and locators are not
        // consulted. The redirect is followed one step, and a document without one keeps its own
        // id.
        if (member.documentID && kind == PreviewObjectKind::Note)
            return m_candidates.notesWithKey(m_inputs.documentRedirects.value(*member.documentID, *member.documentID));
        QList<qsizetype> found;
        // The binding's matches and those of the locators are added up, not ranked. If they lead
        // to different references, the group becomes ambiguous.
        if (const auto binding = m_inputs.state.bindings.constFind(member.referenceID); binding != m_inputs.state.bindings.cend())
            found += m_candidates.matchingBinding(*binding);
        if (isLocalItemKind(kind)) {
            const QString entityType = planningObjectType(kind);
            for (const PlanningLocator *locator : m_locators.value(member.referenceID)) {
                if (locator->locatorType != u"eventKit" || locator->payload.entityType != entityType)
                    continue;
                // A locator names its calendar by reference id, while candidates carry the local
                // calendar id. Without a binding between the two the locator finds nothing.
                const auto calendar = m_inputs.calendarBindings.constFind(locator->payload.calendarReferenceID);
                if (calendar != m_inputs.calendarBindings.cend())
                    found += m_candidates.matchingLocator(kind, *calendar, locator->payload);
            }
        } else if (kind == PreviewObjectKind::Person) {
            for (const PlanningExtensions::ContactLocator *locator : m_contactLocators.value(member.referenceID))
                found += m_candidates.matchingContact(*locator);
        }
        return found;
    }

    const ObjectCandidateMatching::Inputs &m_inputs;
    const LocalCandidateIndex &m_candidates;
    QHash<QString, QList<const PlanningLocator *>> m_locators;
    QHash<QString, QList<const PlanningExtensions::ContactLocator *>> m_contactLocators;
};

// The one candidate `found` stands for, when all of them have one reference.
std::optional<qsizetype> singleReference(const QList<qsizetype> &found, const LocalCandidateIndex &candidates)
{
    if (found.isEmpty())
        return std::nullopt;
    // Several positions with one reference count as one match: positions 4 and 7 that both refer
    // to A give 4, while A and B give nothing.
    const PreviewReference &first = candidates.at(found.first()).reference;
    const bool single = std::all_of(found.cbegin(), found.cend(),
                                    [&](qsizetype position) { return candidates.at(position).reference == first; });
    return single ? std::optional(found.first()) : std::nullopt;
}

QString groupTitle(const ObjectGroup &group, const QHash<QString, QSet<QString>> &documentKinds)
{
    const PlanningObject &representative = group.representative();
    if (!representative.documentID)
        return representative.snapshot.title;
    // The title of a document object comes from the hints of all members together. The transcript
    // text needs exactly the set {transcript}; no hint at all, or a second kind beside it, gives
    // the pending text.
    QSet<QString> kinds;
    for (const PlanningObject *member : group.members)
        kinds.unite(documentKinds.value(member->referenceID));
    const LivePlanningText &text =
        kinds == QSet<QString>{u"transcript"_s} ? LivePlanningTexts::transcript : LivePlanningTexts::documentTypePending;
    return liveDataMessage(text.russian.toString());
}

// One quarantined member is enough to keep the whole group out of the duplicates.
bool hasQuarantinedMember(const ObjectGroup &group, const PlanningStoreState &state)
{
    return std::any_of(group.members.cbegin(), group.members.cend(), [&state](const PlanningObject *member) {
        return state.quarantine.contains(u"object-"_s + member->referenceID);
    });
}

// The canonical ids of `ids` grouped by their candidate's reference, groups of two or more.
QList<QStringList> sharedCandidates(const QStringList &ids, const QHash<QString, PlanningCandidate> &candidates)
{
    QHash<PreviewReference, QStringList> byReference;
    // Remembers the references as first seen, since iterating the hash would give the groups in an
    // arbitrary order.
    QList<PreviewReference> order;
    for (const QString &id : ids) {
        // Expects a candidate for each id; ids without one would all fall together under a default
        // reference. Both calls in run pass only ids that have one.
        QStringList &sharing = byReference[candidates.value(id).reference];
        if (sharing.isEmpty())
            order.append(candidates.value(id).reference);
        sharing.append(id);
    }
    QList<QStringList> shared;
    for (const PreviewReference &reference : order) {
        if (byReference.value(reference).size() >= 2)
            shared.append(byReference.value(reference));
    }
    return shared;
}

} // namespace

ObjectCandidateMatching ObjectCandidateMatching::run(const Inputs &inputs)
{
    ObjectCandidateMatching result;
    const QList<ObjectGroup> groups = groupObjects(inputs.objects, inputs.aliases);
    const LocalCandidateIndex localCandidates(inputs.localCandidates);
    const GroupLookup lookup(inputs, localCandidates);
    QHash<QString, QSet<QString>> documentKinds;
    for (const PlanningExtensions::DocumentHint &hint : inputs.documentHints)
        documentKinds[hint.referenceID].insert(hint.kind);

    for (const ObjectGroup &group : groups) {
        result.canonicalIDs.append(group.canonicalID);
        const QList<qsizetype> found = lookup.candidatesOf(group);
        // Present means that something was found, even if it was ambiguous. An ambiguous group
        // therefore never inherits below and ends as unresolved.
        if (!found.isEmpty())
            result.present.insert(group.canonicalID);
        if (const std::optional<qsizetype> candidate = singleReference(found, localCandidates))
            result.candidates.insert(group.canonicalID, localCandidates.at(*candidate));
        // Provisional: the last loop overwrites this for groups that keep an uncontested
        // candidate.
        for (const PlanningObject *member : group.members)
            result.resolvedReferences.insert(member->referenceID, group.cloudReference);
        result.objectTitles.insert(group.cloudReference.keyString(), groupTitle(group, documentKinds));
    }

    // Duplicates: local reminders and events that more than one group resolved to, counted
    // before restore inheritance.
    QStringList duplicateCandidates;
    for (const ObjectGroup &group : groups) {
        const auto candidate = result.candidates.constFind(group.canonicalID);
        // An absent id counts like an empty one, and either rules the group out. The reference
        // must also be unique in the local list: if two local candidates share it, the groups
        // resolving to it are not reported as duplicates.
        if (candidate != result.candidates.cend() && isLocalItemKind(candidate->reference.kind)
            && !candidate->calendarID.value_or(QString()).isEmpty() && !candidate->externalID.value_or(QString()).isEmpty()
            && !hasQuarantinedMember(group, inputs.state) && localCandidates.countWithReference(candidate->reference) == 1)
            duplicateCandidates.append(group.canonicalID);
    }
    result.duplicateGroups = sharedCandidates(duplicateCandidates, result.candidates);
    // The ids within a group are sorted already, because they were appended in group order, so
    // comparing first elements compares the smallest ids.
    std::sort(result.duplicateGroups.begin(), result.duplicateGroups.end(),
              [](const QStringList &a, const QStringList &b) { return codePointLess(a.first(), b.first()); });

    // Restore inheritance: a missing object takes over the candidate of what it was restored
    // as. The target is present, so it never inherited in turn.
    const ReferenceResolutionInputs resolution{result.present, inputs.missingReferences, inputs.aliases.aliasMap,
                                               inputs.aliases.restoreTargets};
    // Collected apart and merged after the loop, so that the lookups in result.candidates see
    // direct matches only and the outcome does not depend on the order of the groups.
    QHash<QString, PlanningCandidate> inheritedCandidates;
    for (const ObjectGroup &group : groups) {
        if (result.present.contains(group.canonicalID))
            continue;
        const std::optional<QString> target = resolvePlanningReference(group.canonicalID, resolution);
        // A target that was found ambiguously is present but has no candidate, so there is nothing
        // to take over and the heir stays unresolved.
        if (target && *target != group.canonicalID && result.candidates.contains(*target)) {
            inheritedCandidates.insert(group.canonicalID, result.candidates.value(*target));
            result.inherited.insert(group.canonicalID);
        }
    }
    result.candidates.insert(inheritedCandidates);

    // Notes may share one local note; an heir never contests what it inherited from.
    QStringList contenders;
    for (const ObjectGroup &group : groups) {
        const auto candidate = result.candidates.constFind(group.canonicalID);
        if (candidate != result.candidates.cend() && candidate->reference.kind != PreviewObjectKind::Note
            && !result.inherited.contains(group.canonicalID))
            contenders.append(group.canonicalID);
    }
    // No claimant wins: if tasks a and b both resolved to one local reminder, both become
    // contested. Their entries stay in result.candidates, but the loop below gives them neither a
    // local reference nor a binding.
    for (const QStringList &shared : sharedCandidates(contenders, result.candidates))
        result.contested.unite(QSet<QString>(shared.cbegin(), shared.cend()));

    for (const ObjectGroup &group : groups) {
        const auto candidate = result.candidates.constFind(group.canonicalID);
        // The members of these groups keep the cloud reference entered in the first loop.
        if (candidate == result.candidates.cend() || result.contested.contains(group.canonicalID)) {
            result.unresolvedObjects.append(group.cloudReference);
            continue;
        }
        const bool inherited = result.inherited.contains(group.canonicalID);
        for (const PlanningObject *member : group.members) {
            result.resolvedReferences.insert(member->referenceID, candidate->reference);
            result.resolvedCandidates.insert(member->referenceID, *candidate);
            // An heir is shown through the candidate of its target but did not match it itself, so
            // no binding is recorded under its own ids.
            if (!inherited)
                result.bindings.insert(member->referenceID, *candidate);
        }
    }
    return result;
}

} // namespace talvor
