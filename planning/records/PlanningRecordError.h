#pragma once

#include "planning/records/LinkRecord.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/ExtensionRecordAcceptance.h"
#include "core/json/JsonEncodeError.h"
#include "planning/records/PlanningError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QString>

#include <variant>

namespace talvor {

// Why the record check refused a record: a rule of the planning records (PlanningError), or
// an error passed on unchanged from the decoder, the encoder, the link record's own checks or
// the extension records.
struct PlanningRecordError {
    using Cause = std::variant<PlanningError, JsonDecodeError, JsonEncodeError, LinkRecord::Invalid, PlanningExtensions::Invalid>;

    Cause cause;

    static PlanningRecordError from(const CanonicalDecodeError &error);
    static PlanningRecordError from(const PlanningExtensions::RecordError &error);

    // The message shown to the user. Link and extension record errors carry no text of their
    // own; they read as PlanningError::UnsupportedRecord, which is what they are to the user.
    QString description() const;

    bool operator==(const PlanningRecordError &) const = default;
};

} // namespace talvor
