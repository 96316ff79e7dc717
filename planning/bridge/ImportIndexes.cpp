#include "planning/bridge/ImportIndexes.h"

#include "planning/records/IdentityEdge.h"
#include "planning/records/PlanningObject.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningReferenceResolution.h"

using namespace Qt::StringLiterals;

namespace talvor::planning_import {

Result<AliasIndex, PlanningStoreError> AliasIndex::build(const PlanningStoreState &state)
{
    AliasIndex index;
    for (const QStringView type : {PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect}) {
        const Result<QList<PlanningExtensions::IdentityEdge>, PlanningStoreError> edges =
            decodeStoredRecords<PlanningExtensions::IdentityEdge>(state, type);
        if (!edges)
            return Failure {edges.error()};
        for (const PlanningExtensions::IdentityEdge &edge : *edges) {
            index.m_edgeEnds.insert(edge.fromReferenceID);
            index.m_edgeEnds.insert(edge.toReferenceID);
        }
    }
    // Only the objects an edge names can be in a class with another one.
    QList<PlanningObject> objects;
    for (const QString &reference : std::as_const(index.m_edgeEnds)) {
        const std::optional<QByteArray> payload = state.storedPayload(u"object-"_s + reference);
        if (!payload)
            continue;
        Result<PlanningObject, PlanningStoreError> object = decodeStoredRecord<PlanningObject>(*payload);
        if (!object)
            return Failure {object.error()};
        objects.append(std::move(object).value());
    }
    Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(objects, state);
    if (!aliases)
        return Failure {aliases.error()};
    index.m_aliases = std::move(aliases).value();
    for (auto alias = index.m_aliases.aliasMap.cbegin(); alias != index.m_aliases.aliasMap.cend(); ++alias)
        index.m_members[alias.value()].append(alias.key());
    return index;
}

QStringList AliasIndex::members(const QString &canonical) const
{
    QStringList members = m_members.value(canonical);
    if (!members.contains(canonical))
        members.append(canonical);
    return members;
}

bool AliasIndex::absorbs(QStringView type, const QString &name) const
{
    if (type == PlanningRecordTypes::identityAlias || type == PlanningRecordTypes::restoreRedirect)
        return false;
    return type != PlanningRecordTypes::object || !m_edgeEnds.contains(name.mid(7));
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError>
mergedTimeBlock(const PlanningStoreState &state, const AliasIndex &aliases, const QString &reminder)
{
    const QString canonical = aliases.canonicalID(reminder);
    QStringList names;
    for (const QString &member : aliases.members(canonical)) {
        for (const QString &name : {u"slot2-"_s + member, u"slot-"_s + member}) {
            if (state.records.contains(name))
                names.append(name);
        }
    }
    // In the order of the state's records, as mergedSlotV2 merges them.
    std::sort(names.begin(), names.end());
    QList<PlanningSlotV2> blocks;
    for (const QString &name : std::as_const(names)) {
        Result<std::optional<PlanningSlotV2>, PlanningStoreError> block =
            storedTimeBlock(state.records.value(name), state.records);
        if (!block)
            return Failure {block.error()};
        if (*block && aliases.canonicalID((*block)->reminderReferenceID) == canonical)
            blocks.append(rekeyedTimeBlock(*std::move(*block), canonical));
    }
    return mergedTimeBlocks(blocks);
}

std::optional<QString> plainReferenceID(const QByteArray &payload)
{
    // In canonical JSON a quote inside a text is escaped, so this key with its quotes is a
    // key; the records read here have no other object with such a key.
    static const QByteArray key = QByteArrayLiteral("\"referenceID\":\"");
    const qsizetype at = payload.indexOf(key);
    if (at < 0 || payload.indexOf(key, at + 1) >= 0)
        return std::nullopt;
    const qsizetype start = at + key.size();
    const qsizetype end = payload.indexOf('"', start);
    if (end < 0)
        return std::nullopt;
    const QByteArray text = payload.mid(start, end - start);
    if (text.contains('\\'))
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace talvor::planning_import
