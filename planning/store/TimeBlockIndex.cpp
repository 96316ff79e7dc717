/*
 * Sorts the decoded time blocks of a store state into groups by reminder reference and merges each
 * group once, so that a lookup is a hash find. TimeBlockIndex::build gets the alias-level groups
 * from keptGroupsOf, which hands back the last result, updates it with the records that differ, or
 * works it out whole with groupsOf. It then lays the groups changed by restore redirects over them
 * for this one index. The kept groups sit behind shared pointers to const data that several
 * indexes may hold, so an update works on copies. Lookups resolve the reminder first, then try the
 * redirected groups before the merged ones.
 */
#include "planning/store/TimeBlockIndex.h"

#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/LastResult.h"
#include "planning/store/SelectedRecords.h"

#include <QSet>

#include <algorithm>

namespace talvor {
namespace {

using Groups = TimeBlockIndex::Groups;
using MergedGroups = TimeBlockIndex::MergedGroups;

// Groups worked out from a record map and an alias map, with what updating them takes: the
// group each block was placed in under its record name, and how many first-version blocks
// the map holds.
struct KeptGroups {
    QMap<QString, PlanningStoreEntry> records;
    QHash<QString, QString> aliasMap;
    std::shared_ptr<const Groups> groups;
    std::shared_ptr<const MergedGroups> merged;
    QHash<QString, QString> groupOfRecord;
    qsizetype firstVersionBlocks = 0;
    // The merged groups these were brought from, and the references whose groups differ from
    // them; none for groups worked out whole.
    std::shared_ptr<const MergedGroups> from;
    QSet<QString> touched;
};

bool isTimeBlock(const PlanningStoreEntry &entry)
{
    return entry.type == PlanningRecordTypes::timeBlockV2 || entry.type == PlanningRecordTypes::timeBlockV1;
}

// A merge failure is kept in the result instead of failing the build, so it reaches only callers
// that ask for this reference. The blocks are re-keyed on the way, as those of one group may be
// stored under different aliases.
TimeBlockIndex::MergedGroup mergedGroup(const QString &reference, const QList<TimeBlockIndex::StoredBlock> &group)
{
    QList<PlanningSlotV2> blocks;
    blocks.reserve(group.size());
    for (const TimeBlockIndex::StoredBlock &block : group)
        blocks.append(rekeyedTimeBlock(block.slot, reference));
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> merged = mergedTimeBlocks(blocks);
    if (!merged)
        return {std::nullopt, merged.error(), {}};
    TimeBlockIndex::Effective effective;
    if (*merged) {
        effective.conflicted = PlanningSlotV2::heads((*merged)->revisions).size() >= 2;
        effective.current = PlanningSlotV2::currentRevision((*merged)->revisions);
    }
    return {std::move(merged).value(), std::nullopt, std::move(effective)};
}

// Adds the block `entry` holds, if any, to its group in record order.
Result<void, PlanningStoreError> place(KeptGroups &kept, Groups &groups, const PlanningStoreEntry &entry)
{
    // Counted before decoding and whether or not the block ends up in a group, because
    // updatedGroups must also know of first-version blocks that are left out. unplace counts down
    // under the same condition.
    if (entry.type == PlanningRecordTypes::timeBlockV1)
        ++kept.firstVersionBlocks;
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> slot = storedTimeBlock(entry, kept.records);
    if (!slot)
        return Failure{slot.error()};
    if (!*slot)
        return {};
    const QString &reminder = (*slot)->reminderReferenceID;
    // One alias step: with an alias from a to b, a block for a goes to group b and a block for c
    // to group c. The slot keeps its stored reference until mergedGroup re-keys it.
    const QString group = kept.aliasMap.value(reminder, reminder);
    QList<TimeBlockIndex::StoredBlock> &blocks = groups[group];
    // An update can place a record anywhere among those already in the group, so the position is
    // searched: b goes between a and c. A record already placed must go through unplace first, as
    // nothing here replaces it.
    const auto at = std::lower_bound(blocks.begin(), blocks.end(), entry.name,
                                     [](const TimeBlockIndex::StoredBlock &block, const QString &name) { return block.record < name; });
    blocks.insert(at, {entry.name, *std::move(*slot)});
    kept.groupOfRecord.insert(entry.name, group);
    return {};
}

// Takes the block `entry` held, if any, out of its group.
void unplace(KeptGroups &kept, Groups &groups, const PlanningStoreEntry &entry)
{
    if (entry.type == PlanningRecordTypes::timeBlockV1)
        --kept.firstVersionBlocks;
    // No entry means the record has no block in a group, as with a first-version block that was
    // left out, so there is nothing to remove.
    const auto placed = kept.groupOfRecord.constFind(entry.name);
    if (placed == kept.groupOfRecord.cend())
        return;
    const auto group = groups.find(*placed);
    group->removeIf([&entry](const TimeBlockIndex::StoredBlock &block) { return block.record == entry.name; });
    if (group->isEmpty())
        groups.erase(group);
    kept.groupOfRecord.erase(placed);
}

Result<KeptGroups, PlanningStoreError> groupsOf(const PlanningStoreState &state, const QHash<QString, QString> &aliasMap)
{
    KeptGroups kept{state.records, aliasMap, {}, {}, {}, 0, {}, {}};
    Groups groups;
    for (const PlanningStoreEntry &entry : state.records) {
        if (const Result<void, PlanningStoreError> placed = place(kept, groups, entry); !placed)
            return Failure{placed.error()};
    }
    auto merged = std::make_shared<MergedGroups>();
    for (auto group = groups.cbegin(); group != groups.cend(); ++group)
        merged->insert(group.key(), mergedGroup(group.key(), *group));
    kept.groups = std::make_shared<const Groups>(std::move(groups));
    kept.merged = std::move(merged);
    return kept;
}

// `kept` brought to the records of `state`, the records that differ placed again; none when
// that would not answer as groupsOf: a first-version block is left out while its reminder
// has a second-version record, so adding or removing one of those records may change blocks
// whose records are the same.
std::optional<Result<KeptGroups, PlanningStoreError>> updatedGroups(const KeptGroups &kept, const PlanningStoreState &state)
{
    struct Change {
        const PlanningStoreEntry *before;
        const PlanningStoreEntry *after;
    };
    QList<Change> changes;
    bool secondVersionNamesChange = false;
    // Entries count as the same when type and payload agree, so a record that differs only in
    // other fields is not decoded again.
    forEachRecordDifference(
        kept.records, state.records,
        [](const PlanningStoreEntry &a, const PlanningStoreEntry &b) { return a.type == b.type && a.samePayload(b); },
        [&](const QString &name, const PlanningStoreEntry *before, const PlanningStoreEntry *after) {
            if ((before && isTimeBlock(*before)) || (after && isTimeBlock(*after)))
                changes.append(Change{before, after});
            if ((!before || !after) && name.startsWith(u"slot2-"))
                secondVersionNamesChange = true;
        });
    const bool firstVersionBlocks =
        kept.firstVersionBlocks > 0 || std::any_of(changes.cbegin(), changes.cend(), [](const Change &change) {
            return change.after && change.after->type == PlanningRecordTypes::timeBlockV1;
        });
    // A slot2- record added where there is no first-version block goes on as an update; with even
    // one such block in the map, everything is grouped again.
    if (secondVersionNamesChange && firstVersionBlocks)
        return std::nullopt;
    // The new record map goes in before any block is placed, because place hands it to
    // storedTimeBlock, which must see the records of `state` and not the earlier ones.
    KeptGroups updated{state.records, kept.aliasMap, {}, {}, kept.groupOfRecord, kept.firstVersionBlocks, kept.merged, {}};
    Groups groups = *kept.groups;
    QSet<QString> touched;
    for (const Change &change : std::as_const(changes)) {
        if (change.before) {
            // The old group is noted before unplace erases its entry. A block moving from reminder
            // a to reminder b thus touches both groups, and both are brought up to date below.
            if (const auto placed = updated.groupOfRecord.constFind(change.before->name); placed != updated.groupOfRecord.cend())
                touched.insert(*placed);
            unplace(updated, groups, *change.before);
        }
        if (change.after) {
            if (const Result<void, PlanningStoreError> placed = place(updated, groups, *change.after); !placed)
                return Result<KeptGroups, PlanningStoreError>(Failure{placed.error()});
            if (const auto placed = updated.groupOfRecord.constFind(change.after->name); placed != updated.groupOfRecord.cend())
                touched.insert(*placed);
        }
    }
    auto merged = std::make_shared<MergedGroups>(*kept.merged);
    for (const QString &reference : std::as_const(touched)) {
        // A touched group that is gone has lost its last block, so its merged entry goes too;
        // untouched groups keep theirs without another merge.
        if (const auto group = groups.constFind(reference); group != groups.cend())
            merged->insert(reference, mergedGroup(reference, *group));
        else
            merged->remove(reference);
    }
    updated.groups = std::make_shared<const Groups>(std::move(groups));
    updated.merged = std::move(merged);
    updated.touched = std::move(touched);
    return Result<KeptGroups, PlanningStoreError>(std::move(updated));
}

// The groups of the state, updated from the last ones where only records differ: a pass
// changes a few time blocks of thousands.
Result<std::shared_ptr<const KeptGroups>, PlanningStoreError> keptGroupsOf(const PlanningStoreState &state,
                                                                           const QHash<QString, QString> &aliasMap)
{
    static SharedLast<std::shared_ptr<const KeptGroups>> last;
    const std::shared_ptr<const KeptGroups> known = last.last().value_or(nullptr);
    // The same map and aliases give the same object back, which keeps the mergedGroups pointer
    // equal and lets changedGroupsSince answer with an empty set.
    if (known && known->records.isSharedWith(state.records) && known->aliasMap == aliasMap)
        return known;
    std::optional<Result<KeptGroups, PlanningStoreError>> updated;
    if (known && known->aliasMap == aliasMap)
        updated = updatedGroups(*known, state);
    if (!updated)
        updated = groupsOf(state, aliasMap);
    // A failure is returned before keep, so the last good groups stay and the next call starts
    // from them.
    if (!*updated)
        return Failure{updated->error()};
    std::shared_ptr<const KeptGroups> kept = std::make_shared<const KeptGroups>(std::move(*updated).value());
    last.keep(kept);
    return kept;
}

// The groups that following the restore redirects of `inputs` changes. Only a canonical
// reference that is missing and not present resolves elsewhere.
Groups redirectedGroups(const Groups &byCanonical, const ReferenceResolutionInputs &inputs)
{
    Groups redirected;
    if (!inputs.present)
        return redirected;
    QHash<QString, QString> moves;
    for (const QString &canonical : inputs.missing) {
        if (!byCanonical.contains(canonical))
            continue;
        const std::optional<QString> target = resolveCanonicalReference(canonical, inputs);
        // A null string in `moves` stands for a reference that resolves to nothing; its blocks are
        // then added to no redirected group.
        if (target != canonical)
            moves.insert(canonical, target.value_or(QString()));
    }
    // Every source gets an empty group before any blocks are added. With a redirected to b and b
    // to c, b is then found already present and receives only a's blocks, while c gets its own and
    // b's: blocks are read from byCanonical, so they move one step.
    for (auto move = moves.cbegin(); move != moves.cend(); ++move)
        redirected[move.key()];
    for (auto move = moves.cbegin(); move != moves.cend(); ++move) {
        if (move->isNull())
            continue;
        const auto known = redirected.find(*move);
        if (known == redirected.end())
            redirected.insert(*move, byCanonical.value(*move) + byCanonical.value(move.key()));
        else
            known->append(byCanonical.value(move.key()));
    }
    // The hash order of `moves` is arbitrary, so the joined blocks are put back into record order,
    // the order in which they merge.
    for (QList<TimeBlockIndex::StoredBlock> &blocks : redirected)
        std::sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) { return a.record < b.record; });
    return redirected;
}

} // namespace

Result<TimeBlockIndex, PlanningStoreError> TimeBlockIndex::build(const PlanningStoreState &state, ReferenceResolutionInputs inputs)
{
    Result<std::shared_ptr<const KeptGroups>, PlanningStoreError> kept = keptGroupsOf(state, inputs.aliasMap);
    if (!kept)
        return Failure{kept.error()};
    TimeBlockIndex index;
    index.m_inputs = std::move(inputs);
    index.m_byCanonical = (*kept)->groups;
    index.m_merged = (*kept)->merged;
    index.m_redirected = redirectedGroups(*index.m_byCanonical, index.m_inputs);
    index.m_from = (*kept)->from;
    index.m_touched = (*kept)->touched;
    return index;
}

std::optional<QSet<QString>> TimeBlockIndex::changedGroupsSince(const std::shared_ptr<const MergedGroups> &earlier) const
{
    if (!m_redirected.isEmpty())
        return std::nullopt;
    if (earlier == m_merged)
        return QSet<QString>();
    // Groups worked out whole have a null m_from, which the first test keeps from matching a null
    // `earlier`. Only the step directly before is known: merged groups from two updates back give
    // none.
    if (earlier && earlier == m_from)
        return m_touched;
    return std::nullopt;
}

// The pointer refers either into m_merged or to the caller's `redirected`, so it must not outlive
// them. A redirected group is merged again on each call, and an empty one hides the entry its
// reference has in m_merged.
const TimeBlockIndex::MergedGroup *TimeBlockIndex::merged(const QString &target, MergedGroup &redirected) const
{
    if (const auto group = m_redirected.constFind(target); group != m_redirected.cend()) {
        redirected = mergedGroup(target, *group);
        return &redirected;
    }
    const auto known = m_merged->constFind(target);
    return known == m_merged->cend() ? nullptr : &*known;
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> TimeBlockIndex::mergedSlotV2(const QString &reminder) const
{
    const std::optional<QString> target = resolvePlanningReference(reminder, m_inputs);
    if (!target)
        return std::optional<PlanningSlotV2>();
    MergedGroup redirected;
    const MergedGroup *group = merged(*target, redirected);
    if (!group)
        return std::optional<PlanningSlotV2>();
    if (group->error)
        return Failure{*group->error};
    return group->block;
}

Result<std::optional<TimeBlockIndex::Effective>, PlanningStoreError> TimeBlockIndex::effectiveBlock(const QString &reminder) const
{
    const std::optional<QString> target = resolvePlanningReference(reminder, m_inputs);
    if (!target)
        return std::optional<Effective>();
    MergedGroup redirected;
    const MergedGroup *group = merged(*target, redirected);
    if (!group || (!group->error && !group->block))
        return std::optional<Effective>();
    if (group->error)
        return Failure{*group->error};
    return std::optional(group->effective);
}

} // namespace talvor
