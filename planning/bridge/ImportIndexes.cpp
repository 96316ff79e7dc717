#include "planning/bridge/ImportIndexes.h"

#include "planning/records/IdentityEdge.h"
#include "planning/records/PlanningRecordTypes.h"

namespace talvor::planning_import {

Result<AliasIndex, PlanningStoreError> AliasIndex::build(const PlanningStoreState &state)
{
    Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(state);
    if (!aliases)
        return Failure{aliases.error()};
    AliasIndex index;
    index.m_aliases = std::move(aliases).value();
    for (auto alias = index.m_aliases.aliasMap.cbegin(); alias != index.m_aliases.aliasMap.cend(); ++alias)
        index.m_members[alias.value()].append(alias.key());
    for (const QStringView type : {PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect}) {
        const Result<QList<PlanningExtensions::IdentityEdge>, PlanningStoreError> edges =
            decodeStoredRecords<PlanningExtensions::IdentityEdge>(state, type);
        if (!edges)
            return Failure{edges.error()};
        for (const PlanningExtensions::IdentityEdge &edge : *edges) {
            index.m_edgeEnds.insert(edge.fromReferenceID);
            index.m_edgeEnds.insert(edge.toReferenceID);
        }
    }
    return index;
}

bool AliasIndex::absorb(QStringView type, const QString &name)
{
    if (type == PlanningRecordTypes::identityAlias || type == PlanningRecordTypes::restoreRedirect)
        return false;
    if (type != PlanningRecordTypes::object)
        return true;
    // An object no edge names is an alias class of its own.
    const QString reference = name.mid(7);
    if (m_edgeEnds.contains(reference))
        return false;
    if (!m_aliases.aliasMap.contains(reference)) {
        m_aliases.aliasMap.insert(reference, reference);
        m_members[reference].append(reference);
    }
    return true;
}

Result<TimeBlockGroups, PlanningStoreError> TimeBlockGroups::build(const PlanningStoreState &state,
                                                                   const IdentityAliases &aliases)
{
    TimeBlockGroups groups;
    groups.m_inputs = ReferenceResolutionInputs{std::nullopt, {}, aliases.aliasMap, aliases.restoreTargets};
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type == PlanningRecordTypes::timeBlockV1)
            groups.m_firstVersionNames.append(entry.name);
        else if (entry.type != PlanningRecordTypes::timeBlockV2)
            continue;
        if (const Result<void, PlanningStoreError> read = groups.reread(state, entry.name); !read)
            return Failure{read.error()};
    }
    return groups;
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> TimeBlockGroups::merged(const QString &reminder) const
{
    const std::optional<QString> target = resolvePlanningReference(reminder, m_inputs);
    if (!target)
        return std::optional<PlanningSlotV2>();
    return mergedTimeBlocks(m_blocks.value(*target).values());
}

Result<void, PlanningStoreError> TimeBlockGroups::refresh(const PlanningStoreState &state, const QString &name)
{
    if (const Result<void, PlanningStoreError> read = reread(state, name); !read)
        return read;
    // A second-version block may hide the first-version block of its reminder.
    for (const QString &firstVersion : std::as_const(m_firstVersionNames)) {
        if (const Result<void, PlanningStoreError> read = reread(state, firstVersion); !read)
            return read;
    }
    return {};
}

Result<void, PlanningStoreError> TimeBlockGroups::reread(const PlanningStoreState &state, const QString &name)
{
    if (const auto filed = m_reminderOf.constFind(name); filed != m_reminderOf.cend()) {
        m_blocks[*filed].remove(name);
        m_reminderOf.erase(filed);
    }
    const auto entry = state.records.constFind(name);
    if (entry == state.records.cend())
        return {};
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> slot = storedTimeBlock(*entry, state.records);
    if (!slot)
        return Failure{slot.error()};
    if (!*slot)
        return {};
    const std::optional<QString> reminder = resolvePlanningReference((*slot)->reminderReferenceID, m_inputs);
    if (!reminder)
        return {};
    m_reminderOf.insert(name, *reminder);
    m_blocks[*reminder].insert(name, rekeyedTimeBlock(*std::move(*slot), *reminder));
    return {};
}

} // namespace talvor::planning_import
