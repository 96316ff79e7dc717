#pragma once

#include "core/DurableFile.h"
#include "planning/preview/LiveDataError.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/PlanningRecordError.h"

#include <QString>

#include <variant>

namespace talvor {

// Why an operation of the planning store failed: a rule of the planning records, an error of
// the record rules or the JSON coders passed on unchanged, a database failure with its
// ready-made message (LiveDataError), or a failed file-system call on the store's folder or
// file.
struct PlanningStoreError {
    using Cause = std::variant<PlanningError, JsonDecodeError, JsonEncodeError, LinkRecord::Invalid,
                               PlanningExtensions::Invalid, LiveDataError, FileError>;

    Cause cause;

    static PlanningStoreError from(const PlanningRecordError &error);
    static PlanningStoreError from(const CanonicalDecodeError &error);

    // Whether the cause is `error`.
    bool is(PlanningError error) const;

    // The message shown to the user; link and extension record errors read as
    // PlanningError::UnsupportedRecord.
    QString description() const;

    bool operator==(const PlanningStoreError &) const = default;
};

} // namespace talvor
