#include "planning/store/TimeBlockIndex.h"

namespace talvor {

Result<TimeBlockIndex, PlanningStoreError> TimeBlockIndex::build(const PlanningStoreState &state, ReferenceResolutionInputs inputs)
{
    TimeBlockIndex index;
    index.m_inputs = std::move(inputs);
    for (const PlanningStoreEntry &entry : state.records) {
        Result<std::optional<PlanningSlotV2>, PlanningStoreError> slot = storedTimeBlock(entry, state.records);
        if (!slot)
            return Failure{slot.error()};
        if (!*slot)
            continue;
        const std::optional<QString> reminder = resolvePlanningReference((*slot)->reminderReferenceID, index.m_inputs);
        if (reminder)
            index.m_blocks[*reminder].append(rekeyedTimeBlock(*std::move(*slot), *reminder));
    }
    return index;
}

Result<std::optional<PlanningSlotV2>, PlanningStoreError> TimeBlockIndex::mergedSlotV2(const QString &reminder) const
{
    const std::optional<QString> target = resolvePlanningReference(reminder, m_inputs);
    if (!target)
        return std::optional<PlanningSlotV2>();
    return mergedTimeBlocks(m_blocks.value(*target));
}

} // namespace talvor
