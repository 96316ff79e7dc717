/*
 * Turns a reference into the one in use now and gathers the time blocks that belong to it.
 * Resolution has two steps: the alias map gives the canonical reference, then restore redirects
 * are followed for a missing one. mergedSlotV2 builds on this: it resolves the reminder asked for,
 * passes the stored records through storedTimeBlock, keeps the blocks whose reminder resolves
 * alike, and re-keys and merges them. Nothing here changes the state it is given.
 */
#include "planning/store/PlanningReferenceResolution.h"

#include "planning/records/PlanningRecordTypes.h"
#include "planning/records/PlanningSlot.h"
#include "planning/store/PlanningRecordCoding.h"

using namespace Qt::StringLiterals;

namespace talvor {

std::optional<QString> resolvePlanningReference(const QString &reference, const ReferenceResolutionInputs &inputs)
{
    // A reference without an alias stands for itself, so the lookup falls back to the reference.
    return resolveCanonicalReference(inputs.aliasMap.value(reference, reference), inputs);
}

std::optional<QString> resolveCanonicalReference(const QString &resolved, const ReferenceResolutionInputs &inputs)
{
    // Past this line `present` has a value, which the dereferences in the loop below rely on.
    if (!inputs.present || inputs.present->contains(resolved) || !inputs.missing.contains(resolved))
        return resolved;
    // With a and b missing, c present and the redirects a to b and b to c, the walk from a passes
    // b, finds no redirect at c and ends there.
    QSet<QString> visited;
    QString current = resolved;
    for (;;) {
        const auto targets = inputs.restoreTargets.constFind(current);
        if (targets == inputs.restoreTargets.cend())
            break;
        if (inputs.present->contains(current))
            return current;
        // A link that is neither present nor known to be missing gives no ground to go on, so the
        // starting reference is kept instead of a halfway one.
        if (!inputs.missing.contains(current))
            return resolved;
        // Coming back to a visited reference means a loop, which would otherwise never end.
        if (visited.contains(current))
            return std::nullopt;
        visited.insert(current);
        // An empty target set gives none as well as a fork does.
        if (targets->size() != 1)
            return std::nullopt;
        current = *targets->cbegin();
    }
    // A chain whose end is not present leads nowhere usable, so the start is returned and not that
    // end.
    return inputs.present->contains(current) ? current : resolved;
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> storedTimeBlock(const PlanningStoreEntry &entry,
                                                                          const QMap<QString, PlanningStoreEntry> &records)
{
    if (entry.type == PlanningRecordTypes::timeBlockV2) {
        Result<PlanningSlotV2, PlanningStoreError> slot = decodeStoredRecord<PlanningSlotV2>(entry.payload);
        if (!slot)
            return Failure{slot.error()};
        return std::optional(std::move(slot).value());
    }
    if (entry.type != PlanningRecordTypes::timeBlockV1)
        return std::optional<PlanningSlotV2>();
    const Result<PlanningSlot, PlanningStoreError> slot = decodeStoredRecord<PlanningSlot>(entry.payload);
    if (!slot)
        return Failure{slot.error()};
    // The second-version record is looked up by its name, so for reminder r the key is "slot2-r".
    // Without this check both versions of one block would be merged.
    if (records.contains(u"slot2-"_s + slot->reminderReferenceID))
        return std::optional<PlanningSlotV2>();
    Result<PlanningSlotV2, PlanningError> upgraded = PlanningSlotV2::upgrading(*slot);
    if (!upgraded)
        return Failure{PlanningStoreError{upgraded.error()}};
    return std::optional(std::move(upgraded).value());
}

PlanningSlotV2 rekeyedTimeBlock(PlanningSlotV2 slot, const QString &reminder)
{
    slot.id = u"slot2-"_s + reminder;
    slot.reminderReferenceID = reminder;
    return slot;
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> mergedTimeBlocks(const QList<PlanningSlotV2> &blocks)
{
    if (blocks.isEmpty())
        return std::optional<PlanningSlotV2>();
    PlanningSlotV2 merged = blocks.first();
    // The first block is already the starting value, so a single block comes back without a merge.
    for (qsizetype i = 1; i < blocks.size(); ++i) {
        Result<PlanningSlotV2, PlanningError> united = merged.merge(blocks.at(i));
        if (!united)
            return Failure{PlanningStoreError{united.error()}};
        merged = std::move(united).value();
    }
    return std::optional(std::move(merged));
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> mergedSlotV2(const QString &reminder, const PlanningStoreState &state,
                                                                       const ReferenceResolutionInputs &inputs)
{
    const std::optional<QString> target = resolvePlanningReference(reminder, inputs);
    if (!target)
        return std::optional<PlanningSlotV2>();
    QList<PlanningSlotV2> blocks;
    // QMap iterates by key, so the blocks are merged in the order of their record names.
    for (const PlanningStoreEntry &entry : state.records) {
        Result<std::optional<PlanningSlotV2>, PlanningStoreError> slot = storedTimeBlock(entry, state.records);
        if (!slot)
            return Failure{slot.error()};
        // The target has a value here, so a block whose own reminder does not resolve never
        // compares equal to it.
        if (*slot && resolvePlanningReference((*slot)->reminderReferenceID, inputs) == target)
            blocks.append(rekeyedTimeBlock(*std::move(*slot), *target));
    }
    return mergedTimeBlocks(blocks);
}

QHash<QString, QStringList> groupReferencesByCanonical(const QStringList &references, const QHash<QString, QString> &aliasMap)
{
    QHash<QString, QStringList> groups;
    for (const QString &reference : references)
        groups[aliasMap.value(reference, reference)].append(reference);
    return groups;
}

} // namespace talvor
