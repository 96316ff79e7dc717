#pragma once

#include "links/storage/RecoverableJSONFile.h"
#include "links/store/LinkStoreCore.h"
#include "planning/bridge/LocalPlanningJournalError.h"
#include "planning/bridge/PlanningBridgeError.h"
#include "app/planning/PlanningCoordinatorInputs.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/ScheduleMutationError.h"
#include "planning/sync/PlanningSyncError.h"
#include "platform/cloud/CloudError.h"
#include "store/gateway/EventIdentityJournal.h"
#include "store/gateway/StoreGatewayError.h"

#include <QString>

#include <variant>

namespace talvor {

// Why a step of planning sync failed: one of the coordinator's own refusals, or the error of
// the store or service the step called, passed on unchanged.
struct PlanningCoordinatorError {
    enum class Kind {
        // The object links file cannot be written, so nothing may be synced into it.
        LinksNotWritable,
        // A re-created item was recorded, but its receipt could not be dropped.
        RecreationReceiptKept,
    };

    using Cause = std::variant<Kind, PlanningBridgeError, PlanningStoreError, ScheduleMutationError,
                               EventIdentityJournal::Error, LocalPlanningJournalError, PlanningApplyError, StoreGatewayError,
                               PlanningNotesError, PlanningSyncError, CloudError, RecoverableJSONFile::SaveFailure>;

    Cause cause;

    // Whether the cloud failed (the CalDAV half), rather than a store of this computer.
    bool isCloudFailure() const;

    // In the interface language.
    QString description() const;
};

} // namespace talvor
