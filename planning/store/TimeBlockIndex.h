#pragma once

#include "core/Result.h"
#include "planning/records/PlanningSlotV2.h"
#include "planning/store/PlanningReferenceResolution.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The time blocks of one state decoded once and grouped by the reference their reminder
// resolves to, for callers that ask for many reminders of the same state with the same
// inputs. Answers exactly as mergedSlotV2, which decodes every block on each call.
class TimeBlockIndex {
public:
    // Fails with the first time block that does not decode or upgrade, as every
    // mergedSlotV2 call over the state would.
    static Result<TimeBlockIndex, PlanningStoreError> build(const PlanningStoreState &state, ReferenceResolutionInputs inputs);

    // mergedSlotV2(reminder, state, inputs) of the state and inputs given to build.
    Result<std::optional<PlanningSlotV2>, PlanningStoreError> mergedSlotV2(const QString &reminder) const;

private:
    ReferenceResolutionInputs m_inputs;
    // Resolved reminder reference -> its blocks, re-keyed to it.
    QHash<QString, QList<PlanningSlotV2>> m_blocks;
};

} // namespace talvor
