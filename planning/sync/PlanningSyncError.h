#pragma once

#include "core/DurableFile.h"
#include "planning/preview/LiveDataError.h"
#include "planning/records/PlanningError.h"
#include "planning/store/PlanningStoreError.h"
#include "platform/cloud/CloudDecodingError.h"
#include "platform/cloud/CloudError.h"

#include <QString>

#include <optional>
#include <variant>

namespace talvor {

// Why a planning cloud sync call failed: a planning rule (PlanningError), a stored or ready-made
// planning message (LiveDataError), the planning store, the cloud, kept cloud bytes that do not
// read back, or a file of the upload folder. Cancellation is the cloud's OperationCancelled.
struct PlanningSyncError {
    using Cause = std::variant<PlanningError, LiveDataError, PlanningStoreError, CloudError, CloudDecodingError, FileError>;

    Cause cause;

    // A store error that carries a planning rule or a ready-made message becomes that cause, so
    // that a PlanningError is one whoever raised it; any other store error stays as it is.
    static PlanningSyncError fromStore(const PlanningStoreError &error);
    static PlanningSyncError cancelled();

    std::optional<PlanningError> planningError() const;
    bool is(PlanningError error) const { return planningError() == error; }
    // The cloud's error code, for a cloud error.
    std::optional<CloudErrorCode> cloudCode() const;

    // The message shown to the user, in the interface language of the moment.
    QString description() const;
};

} // namespace talvor
