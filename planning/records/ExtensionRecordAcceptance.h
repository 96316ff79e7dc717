#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "planning/records/PlanningExtensionsInvalid.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace talvor::PlanningExtensions {

// Why an extension record was refused: the decoder's error for a payload that is not JSON,
// lacks a key or has a value of the wrong type; Invalid for everything else.
struct RecordError {
    std::variant<JsonDecodeError, Invalid> cause;

    bool operator==(const RecordError &) const = default;
};

// Whether an incoming extension record may be stored under `recordName` over the payload
// stored there (none when nothing is), and the bytes to store: always the canonical JSON of
// the incoming record reconciled with the stored one. Source descriptors and document hints
// are write-once; document restore redirects, contact locators and identity edges are
// write-once but for `revoked`, which once set stays set; list orders only grow by
// revisions. Pure: reads nothing else and changes nothing.
Result<QByteArray, RecordError> validateRecord(QStringView recordType, const QString &recordName,
                                               const std::optional<QByteArray> &storedPayload,
                                               const QByteArray &incomingPayload);

} // namespace talvor::PlanningExtensions
