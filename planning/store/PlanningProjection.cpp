#include "planning/store/PlanningProjection.h"

#include "core/TextFolding.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/records/ContactLocator.h"
#include "planning/records/DocumentHint.h"
#include "planning/records/ListOrder.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/IdentityAliases.h"
#include "planning/store/LastResult.h"
#include "planning/store/ObjectCandidateMatching.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/SelectedRecords.h"
#include "planning/store/TimeBlockIndex.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The state's entries of each record type, in record-name order, each type collected when
// first asked for: with its kept answers a build asks for few types.
class EntriesByType {
public:
    explicit EntriesByType(const PlanningStoreState &state) : m_records(state.records) {}

    QList<const PlanningStoreEntry *> of(QStringView type) const
    {
        const QString key = type.toString();
        if (const auto known = m_entries.constFind(key); known != m_entries.cend())
            return *known;
        QList<const PlanningStoreEntry *> entries;
        for (const PlanningStoreEntry &entry : m_records) {
            if (entry.type == key)
                entries.append(&entry);
        }
        const auto byCodePoint = [](const PlanningStoreEntry *a, const PlanningStoreEntry *b) {
            return codePointLess(a->name, b->name);
        };
        if (!std::is_sorted(entries.cbegin(), entries.cend(), byCodePoint))
            std::sort(entries.begin(), entries.end(), byCodePoint);
        m_entries.insert(key, entries);
        return entries;
    }

    // The payloads of `type` decoded as Record, those `keep` refuses left out.
    template <typename Record, typename Keep>
    Result<QList<Record>, PlanningStoreError> decoded(QStringView type, Keep keep) const
    {
        QList<Record> records;
        for (const PlanningStoreEntry *entry : of(type)) {
            Result<Record, PlanningStoreError> record = decodeStoredRecord<Record>(entry->payload);
            if (!record)
                return Failure{record.error()};
            if (keep(*record))
                records.append(std::move(record).value());
        }
        return records;
    }

    template <typename Record>
    Result<QList<Record>, PlanningStoreError> decoded(QStringView type) const
    {
        return decoded<Record>(type, [](const Record &) { return true; });
    }

private:
    const QMap<QString, PlanningStoreEntry> &m_records;
    mutable QHash<QString, QList<const PlanningStoreEntry *>> m_entries;
};

const auto notRevoked = [](const auto &record) { return !record.revoked; };

Result<QList<PreviewLink>, PlanningStoreError> relatedLinks(const EntriesByType &entries,
                                                             const QHash<QString, PreviewReference> &references)
{
    QList<PreviewLink> links;
    QSet<QString> pairs;
    for (const PlanningStoreEntry *entry : entries.of(PlanningRecordTypes::link)) {
        const Result<LinkRecord, PlanningStoreError> link = decodeValidLink(entry->payload);
        if (!link)
            return Failure{link.error()};
        if (link->deleted || link->relation != u"related")
            continue;
        const auto source = references.constFind(link->sourceReferenceID);
        const auto target = references.constFind(link->targetReferenceID);
        if (source == references.cend() || target == references.cend() || *source == *target)
            continue;
        QStringList ends{source->keyString(), target->keyString()};
        std::sort(ends.begin(), ends.end(), [](const QString &a, const QString &b) { return codePointLess(a, b); });
        const QString pair = ends.join(u'|');
        if (pairs.contains(pair))
            continue;
        pairs.insert(pair);
        links.append(PreviewLink{link->id, *source, *target});
    }
    return links;
}

// Everything the related links are worked out from.
struct LinkInputs {
    SelectedRecordsKey records;
    QHash<QString, PreviewReference> references;

    bool operator==(const LinkInputs &) const = default;
};

// The same, the last answer kept: a pass's builds mostly differ in time blocks alone.
Result<QList<PreviewLink>, PlanningStoreError> keptRelatedLinks(const EntriesByType &entries, const PlanningStoreState &state,
                                                                 const QHash<QString, PreviewReference> &references)
{
    static LastResult<LinkInputs, QList<PreviewLink>> last;
    LinkInputs inputs{SelectedRecordsKey(state, {PlanningRecordTypes::link}), references};
    if (std::optional<QList<PreviewLink>> known = last.find(inputs))
        return std::move(*known);
    Result<QList<PreviewLink>, PlanningStoreError> links = relatedLinks(entries, references);
    if (links)
        last.remember(std::move(inputs), *links);
    return links;
}

// The time blocks of the resolved reminders: the effective revision of each and the count of
// blocks with concurrent heads.
struct TimeBlockAnswer {
    QHash<QString, PlanningSlotV2::Revision> slotRevisions;
    int conflicts = 0;
};

// The last answer of addTimeBlocks with what it was worked out from, shared by every thread:
// from one build to the next mostly a few time blocks change, and with the same matching and
// resolution only the reminders resolving to a group that changed are looked at again.
class KeptTimeBlocks {
public:
    struct Inputs {
        QStringList canonicalIDs;
        QHash<QString, PlanningCandidate> candidates;
        QSet<QString> inherited;
        QSet<QString> contested;
        ReferenceResolutionInputs resolution;

        bool operator==(const Inputs &other) const
        {
            const ReferenceResolutionInputs &a = resolution;
            const ReferenceResolutionInputs &b = other.resolution;
            return canonicalIDs == other.canonicalIDs && candidates == other.candidates && inherited == other.inherited
                && contested == other.contested && a.present == b.present && a.missing == b.missing
                && a.aliasMap == b.aliasMap && a.restoreTargets == b.restoreTargets;
        }
    };

    // What an answer is brought up to date with: per reference a block resolves to, the
    // positions in canonicalIDs of the reminders resolving to it, and the effective block of
    // each position that has one.
    struct Kept {
        Inputs inputs;
        // The positions of the resolved reminders in canonicalIDs.
        QList<qsizetype> reminders;
        std::shared_ptr<const TimeBlockIndex::MergedGroups> groups;
        TimeBlockAnswer answer;
        QHash<QString, QList<qsizetype>> positionsOfTarget;
        QHash<qsizetype, TimeBlockIndex::Effective> effective;

        // The reminder at `position`, answered under `key`, with its block.
        void add(qsizetype position, const QString &key, const std::optional<TimeBlockIndex::Effective> &block)
        {
            if (!block)
                return;
            effective.insert(position, *block);
            if (block->conflicted)
                ++answer.conflicts;
            if (block->current)
                answer.slotRevisions.insert(key, *block->current);
        }

        // The same taken out.
        void forget(qsizetype position, const QString &key)
        {
            if (const auto before = effective.constFind(position); before != effective.cend() && before->conflicted)
                --answer.conflicts;
            effective.remove(position);
            answer.slotRevisions.remove(key);
        }
    };

    static SharedLast<Kept> &shared()
    {
        static SharedLast<Kept> kept;
        return kept;
    }
};

// The answer worked out whole, with what bringing it up to date takes; that is left out when
// two reminders share the key of their answer, since one would then hide the other.
Result<KeptTimeBlocks::Kept, PlanningStoreError> wholeTimeBlocks(KeptTimeBlocks::Kept kept, const TimeBlockIndex &index,
                                                                 bool &keepable)
{
    kept.groups = index.mergedGroups();
    kept.answer = {};
    kept.positionsOfTarget.clear();
    kept.effective.clear();
    const KeptTimeBlocks::Inputs &in = kept.inputs;
    QSet<QString> keys;
    for (const qsizetype position : std::as_const(kept.reminders)) {
        const QString &canonicalID = in.canonicalIDs.at(position);
        const auto candidate = in.candidates.constFind(canonicalID);
        const std::optional<QString> target = resolvePlanningReference(canonicalID, in.resolution);
        if (!target)
            continue;
        kept.positionsOfTarget[*target].append(position);
        const QString key = candidate->reference.keyString();
        if (keys.contains(key))
            keepable = false;
        keys.insert(key);
        const Result<std::optional<TimeBlockIndex::Effective>, PlanningStoreError> block = index.effectiveBlock(canonicalID);
        if (!block)
            return Failure{block.error()};
        kept.add(position, key, *block);
    }
    return kept;
}

// `kept` brought to the groups of `index`, of which those of `touched` differ.
Result<KeptTimeBlocks::Kept, PlanningStoreError> updatedTimeBlocks(KeptTimeBlocks::Kept kept, const TimeBlockIndex &index,
                                                                   const QSet<QString> &touched)
{
    QList<qsizetype> positions;
    for (const QString &target : touched)
        positions += kept.positionsOfTarget.value(target);
    // In the order a whole build meets them, so that the same block fails first.
    std::sort(positions.begin(), positions.end());
    for (const qsizetype position : std::as_const(positions)) {
        const QString &canonicalID = kept.inputs.canonicalIDs.at(position);
        const QString key = kept.inputs.candidates.value(canonicalID).reference.keyString();
        const Result<std::optional<TimeBlockIndex::Effective>, PlanningStoreError> block = index.effectiveBlock(canonicalID);
        if (!block)
            return Failure{block.error()};
        kept.forget(position, key);
        kept.add(position, key, *block);
    }
    kept.groups = index.mergedGroups();
    return kept;
}

Result<void, PlanningStoreError> addTimeBlocks(PlanningProjection &projection, const PlanningStoreState &state,
                                               const ObjectCandidateMatching &matching, const IdentityAliases &aliases,
                                               const QSet<QString> &missingReferences)
{
    KeptTimeBlocks::Inputs inputs{matching.canonicalIDs, matching.candidates, matching.inherited, matching.contested,
                                  ReferenceResolutionInputs{matching.present, missingReferences, aliases.aliasMap,
                                                            aliases.restoreTargets}};
    std::optional<KeptTimeBlocks::Kept> last = KeptTimeBlocks::shared().last();
    if (last && !(last->inputs == inputs))
        last.reset();
    if (!last) {
        last = KeptTimeBlocks::Kept{std::move(inputs), {}, {}, {}, {}, {}};
        const KeptTimeBlocks::Inputs &in = last->inputs;
        for (qsizetype position = 0; position < in.canonicalIDs.size(); ++position) {
            const QString &canonicalID = in.canonicalIDs.at(position);
            const auto candidate = in.candidates.constFind(canonicalID);
            if (candidate != in.candidates.cend() && !in.inherited.contains(canonicalID)
                && !in.contested.contains(canonicalID) && candidate->reference.kind == PreviewObjectKind::Task)
                last->reminders.append(position);
        }
    }
    // The blocks are read only when some reminder resolved.
    if (last->reminders.isEmpty()) {
        KeptTimeBlocks::shared().keep(std::move(last));
        return {};
    }
    Result<TimeBlockIndex, PlanningStoreError> index = TimeBlockIndex::build(state, last->inputs.resolution);
    if (!index)
        return Failure{index.error()};
    const std::optional<QSet<QString>> touched = index->changedGroupsSince(last->groups);
    bool keepable = true;
    Result<KeptTimeBlocks::Kept, PlanningStoreError> kept =
        touched ? updatedTimeBlocks(std::move(*last), *index, *touched) : wholeTimeBlocks(std::move(*last), *index, keepable);
    last.reset();
    if (!kept)
        return Failure{kept.error()};
    projection.slotRevisions = kept->answer.slotRevisions;
    projection.conflicts = kept->answer.conflicts;
    KeptTimeBlocks::shared().keep(keepable ? std::optional(std::move(kept).value()) : std::nullopt);
    return {};
}

// The source descriptors of the calendar references without a binding: per reference the one
// with the smallest id, ordered by label (then id).
Result<QList<PlanningExtensions::SourceDescriptor>, PlanningStoreError>
sourcesWithoutBinding(const EntriesByType &entries, const QMap<QString, QString> &calendarBindings)
{
    const Result<QList<PlanningExtensions::SourceDescriptor>, PlanningStoreError> descriptors =
        entries.decoded<PlanningExtensions::SourceDescriptor>(PlanningRecordTypes::sourceDescriptor);
    if (!descriptors)
        return Failure{descriptors.error()};
    QHash<QString, PlanningExtensions::SourceDescriptor> firstByReference;
    for (const PlanningExtensions::SourceDescriptor &descriptor : *descriptors) {
        if (calendarBindings.contains(descriptor.calendarReferenceID))
            continue;
        const auto known = firstByReference.find(descriptor.calendarReferenceID);
        if (known == firstByReference.end())
            firstByReference.insert(descriptor.calendarReferenceID, descriptor);
        else if (codePointLess(descriptor.id, known->id))
            *known = descriptor;
    }
    QList<PlanningExtensions::SourceDescriptor> sources = firstByReference.values();
    std::sort(sources.begin(), sources.end(), [](const auto &a, const auto &b) {
        const auto byLabel = codePointCompare(a.label, b.label);
        return byLabel != 0 ? byLabel < 0 : codePointLess(a.id, b.id);
    });
    return sources;
}

// The local lists in the order of the state's list-order record, each once.
Result<QStringList, PlanningStoreError> localListOrder(const PlanningStoreState &state, const QMap<QString, QString> &calendarBindings)
{
    const std::optional<QByteArray> payload = state.storedPayload(u"listOrder-reminderLists"_s);
    if (!payload)
        return QStringList();
    const Result<PlanningExtensions::ListOrder, PlanningStoreError> order =
        decodeStoredRecord<PlanningExtensions::ListOrder>(*payload);
    if (!order)
        return Failure{order.error()};
    QStringList lists;
    for (const QString &reference : PlanningExtensions::ListOrder::currentOrder(order->revisions)) {
        const auto local = calendarBindings.constFind(reference);
        if (local != calendarBindings.cend() && !lists.contains(*local))
            lists.append(*local);
    }
    return lists;
}

// The interface language's forms of the titles the matching gives document groups.
struct DocumentTitles {
    QString transcript;
    QString pendingDocument;

    static DocumentTitles now()
    {
        return {liveDataMessage(LivePlanningTexts::transcript.russian.toString()),
                liveDataMessage(LivePlanningTexts::documentTypePending.russian.toString())};
    }

    bool operator==(const DocumentTitles &) const = default;
};

// The objects matched with the local candidates, and the aliases and calendar bindings the
// matching went by.
struct MatchedObjects {
    IdentityAliases aliases;
    QMap<QString, QString> calendarBindings;
    ObjectCandidateMatching matching;
};

// Everything the matching is worked out from: the records it decodes (those of the object,
// locator, contact locator, document hint, identity edge and restore redirect types),
// the parts of the state it reads, the arguments and the titles.
struct MatchingInputs {
    SelectedRecordsKey records;
    QMap<QString, PlanningCandidate> bindings;
    QMap<QString, QString> calendarBindings;
    QMap<QString, QList<QByteArray>> quarantine;
    QList<PlanningCandidate> localCandidates;
    QHash<QString, QString> documentRedirects;
    QSet<QString> missingReferences;
    DocumentTitles titles;

    bool operator==(const MatchingInputs &) const = default;
};

Result<MatchedObjects, PlanningStoreError> matchObjects(const EntriesByType &entries, const PlanningStoreState &state,
                                                        const QList<PlanningCandidate> &localCandidates,
                                                        const QHash<QString, QString> &documentRedirects,
                                                        const QSet<QString> &missingReferences)
{
    const Result<QList<PlanningObject>, PlanningStoreError> objects = entries.decoded<PlanningObject>(PlanningRecordTypes::object);
    if (!objects)
        return Failure{objects.error()};
    const Result<QList<PlanningLocator>, PlanningStoreError> locators =
        entries.decoded<PlanningLocator>(PlanningRecordTypes::locator, notRevoked);
    if (!locators)
        return Failure{locators.error()};
    const Result<QList<PlanningExtensions::ContactLocator>, PlanningStoreError> contactLocators =
        entries.decoded<PlanningExtensions::ContactLocator>(PlanningRecordTypes::contactLocator, notRevoked);
    if (!contactLocators)
        return Failure{contactLocators.error()};
    const Result<QList<PlanningExtensions::DocumentHint>, PlanningStoreError> documentHints =
        entries.decoded<PlanningExtensions::DocumentHint>(PlanningRecordTypes::documentHint);
    if (!documentHints)
        return Failure{documentHints.error()};
    Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(*objects, state);
    if (!aliases)
        return Failure{aliases.error()};
    QMap<QString, QString> calendarBindings = groupAliasedReferences(state.calendarBindings, aliases->aliasMap);

    QList<PlanningObject> matchedObjects = *objects;
    matchedObjects.removeIf([](const PlanningObject &object) { return object.objectType == u"calendar"; });
    ObjectCandidateMatching matching = ObjectCandidateMatching::run({matchedObjects, *locators, *contactLocators,
                                                                     *documentHints, *aliases, calendarBindings, state,
                                                                     localCandidates, documentRedirects, missingReferences});
    return MatchedObjects{std::move(aliases).value(), std::move(calendarBindings), std::move(matching)};
}

// The same, the last answer kept: from one pass to the next, and between the builds of one,
// mostly the time blocks change and the objects stay as they were.
Result<MatchedObjects, PlanningStoreError> matchedObjects(const EntriesByType &entries, const PlanningStoreState &state,
                                                          const QList<PlanningCandidate> &localCandidates,
                                                          const QHash<QString, QString> &documentRedirects,
                                                          const QSet<QString> &missingReferences, const DocumentTitles &titles)
{
    static LastResult<MatchingInputs, MatchedObjects> last;
    MatchingInputs inputs{SelectedRecordsKey(state, {PlanningRecordTypes::object, PlanningRecordTypes::locator,
                                                  PlanningRecordTypes::contactLocator, PlanningRecordTypes::documentHint,
                                                  PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect}),
                          state.bindings,
                          state.calendarBindings,
                          state.quarantine,
                          localCandidates,
                          documentRedirects,
                          missingReferences,
                          titles};
    if (std::optional<MatchedObjects> known = last.find(inputs))
        return std::move(*known);
    Result<MatchedObjects, PlanningStoreError> matched =
        matchObjects(entries, state, localCandidates, documentRedirects, missingReferences);
    if (matched)
        last.remember(std::move(inputs), *matched);
    return matched;
}

Result<PlanningProjection, PlanningStoreError> projectionOf(const PlanningStoreState &state,
                                                            const QList<PlanningCandidate> &localCandidates,
                                                            const QHash<QString, QString> &documentRedirects,
                                                            const QSet<QString> &missingReferences, const DocumentTitles &titles)
{
    const EntriesByType entries(state);
    const Result<MatchedObjects, PlanningStoreError> matched =
        matchedObjects(entries, state, localCandidates, documentRedirects, missingReferences, titles);
    if (!matched)
        return Failure{matched.error()};
    const IdentityAliases &aliases = matched->aliases;
    const QMap<QString, QString> &calendarBindings = matched->calendarBindings;
    const ObjectCandidateMatching &matching = matched->matching;
    PlanningProjection projection;
    projection.objectTitles = matching.objectTitles;
    projection.resolvedCandidates = matching.resolvedCandidates;
    projection.bindings = matching.bindings;
    projection.duplicateGroups = matching.duplicateGroups;

    Result<QList<PreviewLink>, PlanningStoreError> links = keptRelatedLinks(entries, state, matching.resolvedReferences);
    if (!links)
        return Failure{links.error()};
    projection.links = std::move(links).value();
    if (const Result<void, PlanningStoreError> added = addTimeBlocks(projection, state, matching, aliases, missingReferences); !added)
        return Failure{added.error()};
    Result<QList<PlanningExtensions::SourceDescriptor>, PlanningStoreError> sources = sourcesWithoutBinding(entries, calendarBindings);
    if (!sources)
        return Failure{sources.error()};
    projection.unresolvedSources = std::move(sources).value();
    Result<QStringList, PlanningStoreError> lists = localListOrder(state, calendarBindings);
    if (!lists)
        return Failure{lists.error()};
    projection.listOrder = std::move(lists).value();

    std::vector<std::pair<QString, PreviewReference>> unresolved;
    unresolved.reserve(size_t(matching.unresolvedObjects.size()));
    for (const PreviewReference &reference : matching.unresolvedObjects)
        unresolved.emplace_back(reference.keyString(), reference);
    std::sort(unresolved.begin(), unresolved.end(), [](const auto &a, const auto &b) { return codePointLess(a.first, b.first); });
    for (auto &[key, reference] : unresolved)
        projection.unresolvedObjects.append(std::move(reference));
    std::sort(projection.links.begin(), projection.links.end(),
              [](const PreviewLink &a, const PreviewLink &b) { return codePointLess(a.id, b.id); });
    return projection;
}

// Everything a projection is worked out from: the arguments of build and the interface
// language's forms of the titles it gives document groups.
struct ProjectionInputs {
    PlanningStoreState state;
    QList<PlanningCandidate> localCandidates;
    QHash<QString, QString> documentRedirects;
    QSet<QString> missingReferences;
    DocumentTitles titles;

    bool operator==(const ProjectionInputs &other) const
    {
        // Record maps whose differences a writer told compare without a walk; the rest of
        // the states then compares with the records shared.
        if (!SelectedRecordsKey::sameRecords(state.records, other.state.records))
            return false;
        PlanningStoreState rest = state;
        rest.records = other.state.records;
        return rest == other.state && localCandidates == other.localCandidates
            && documentRedirects == other.documentRedirects && missingReferences == other.missingReferences
            && titles == other.titles;
    }
};

} // namespace

Result<PlanningProjection, PlanningStoreError> PlanningProjection::build(const PlanningStoreState &state,
                                                                        const QList<PlanningCandidate> &localCandidates,
                                                                        const QHash<QString, QString> &documentRedirects,
                                                                        const QSet<QString> &missingReferences)
{
    // A pass builds over the state it loaded before and after its import and its aliasing;
    // the next pass mostly over the same state and candidates again.
    static LastResult<ProjectionInputs, PlanningProjection> last;
    ProjectionInputs inputs {state, localCandidates, documentRedirects, missingReferences, DocumentTitles::now()};
    if (std::optional<PlanningProjection> known = last.find(inputs))
        return std::move(*known);
    Result<PlanningProjection, PlanningStoreError> built =
        projectionOf(state, localCandidates, documentRedirects, missingReferences, inputs.titles);
    if (built)
        last.remember(std::move(inputs), *built);
    return built;
}

} // namespace talvor
