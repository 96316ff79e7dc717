#include "planning/store/TimeBlockIndex.h"

#include "planning/store/LastResult.h"

#include <algorithm>

namespace talvor {
namespace {

using Groups = TimeBlockIndex::Groups;

Result<std::shared_ptr<const Groups>, PlanningStoreError> groupsOf(const PlanningStoreState &state,
                                                                   const QHash<QString, QString> &aliasMap)
{
    auto groups = std::make_shared<Groups>();
    for (auto entry = state.records.cbegin(); entry != state.records.cend(); ++entry) {
        Result<std::optional<PlanningSlotV2>, PlanningStoreError> slot = storedTimeBlock(*entry, state.records);
        if (!slot)
            return Failure{slot.error()};
        if (!*slot)
            continue;
        const QString &reminder = (*slot)->reminderReferenceID;
        (*groups)[aliasMap.value(reminder, reminder)].append({entry.key(), *std::move(*slot)});
    }
    return std::shared_ptr<const Groups>(std::move(groups));
}

// What the groups are worked out from. Only copies of one record map count as the same
// records: the rule for first-version blocks looks at records of every type.
struct GroupsInputs {
    QMap<QString, PlanningStoreEntry> records;
    QHash<QString, QString> aliasMap;

    bool operator==(const GroupsInputs &other) const
    {
        return records.isSharedWith(other.records) && aliasMap == other.aliasMap;
    }
};

Result<std::shared_ptr<const Groups>, PlanningStoreError> keptGroupsOf(const PlanningStoreState &state,
                                                                       const QHash<QString, QString> &aliasMap)
{
    static LastResult<GroupsInputs, std::shared_ptr<const Groups>> last;
    GroupsInputs inputs{state.records, aliasMap};
    if (std::optional<std::shared_ptr<const Groups>> known = last.find(inputs))
        return std::move(*known);
    Result<std::shared_ptr<const Groups>, PlanningStoreError> groups = groupsOf(state, aliasMap);
    if (groups)
        last.remember(std::move(inputs), *groups);
    return groups;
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
        if (target != canonical)
            moves.insert(canonical, target.value_or(QString()));
    }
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
    for (QList<TimeBlockIndex::StoredBlock> &blocks : redirected)
        std::sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) { return a.record < b.record; });
    return redirected;
}

} // namespace

Result<TimeBlockIndex, PlanningStoreError> TimeBlockIndex::build(const PlanningStoreState &state, ReferenceResolutionInputs inputs)
{
    Result<std::shared_ptr<const Groups>, PlanningStoreError> groups = keptGroupsOf(state, inputs.aliasMap);
    if (!groups)
        return Failure{groups.error()};
    TimeBlockIndex index;
    index.m_inputs = std::move(inputs);
    index.m_byCanonical = std::move(groups).value();
    index.m_redirected = redirectedGroups(*index.m_byCanonical, index.m_inputs);
    return index;
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> TimeBlockIndex::mergedSlotV2(const QString &reminder) const
{
    const std::optional<QString> target = resolvePlanningReference(reminder, m_inputs);
    if (!target)
        return std::optional<PlanningSlotV2>();
    auto group = m_redirected.constFind(*target);
    if (group == m_redirected.cend()) {
        group = m_byCanonical->constFind(*target);
        if (group == m_byCanonical->cend())
            return std::optional<PlanningSlotV2>();
    }
    QList<PlanningSlotV2> blocks;
    blocks.reserve(group->size());
    for (const StoredBlock &block : *group)
        blocks.append(rekeyedTimeBlock(block.slot, *target));
    return mergedTimeBlocks(blocks);
}

} // namespace talvor
