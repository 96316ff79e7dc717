#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/StrictJson.h"
#include "core/json/CanonicalObjectWriter.h"
#include "core/json/JsonEncodeError.h"
#include "planning/records/PlanningError.h"

#include <QByteArray>
#include <QJsonValue>

#include <utility>
#include <variant>

namespace talvor {

// Why a payload is not the canonical form of a record: the decoder's error (not JSON, a key
// missing, a value of the wrong type), the encoder's error, or PlanningError::UnsupportedRecord
// for a payload that decodes but holds anything its canonical encoding does not write back
// (an extra key, a null for an absent optional value, a value written differently).
struct CanonicalDecodeError {
    using Cause = std::variant<JsonDecodeError, JsonEncodeError, PlanningError>;

    Cause cause;

    QString description() const;

    bool operator==(const CanonicalDecodeError &) const = default;
};

// The canonical JSON text of a planning payload: compact, object keys sorted by code point,
// integers exact, doubles shortest, "/" written as "\/" (the form payloads from other devices
// carry; stored payloads are compared byte for byte, so it never changes).
// Fails on a NaN or an infinite number, which JSON cannot carry.
Result<QByteArray, JsonEncodeError> canonicalPlanningJson(const QJsonValue &value);

// The canonical JSON of a record: written directly by the record's writeCanonicalJson when it
// has one (the same bytes, without building a QJsonObject), else from its toJson(). A number
// JSON cannot carry is reported by the generic encoder, which names where it is.
template <typename Record>
Result<QByteArray, JsonEncodeError> encodeCanonical(const Record &record)
{
    if constexpr (requires(CanonicalJsonText &text) { record.writeCanonicalJson(text); }) {
        CanonicalJsonText text;
        // Room for a usual record, so that writing it does not grow the buffer.
        text.bytes.reserve(512);
        record.writeCanonicalJson(text);
        if (!text.hasNonFiniteNumber)
            return std::move(text.bytes);
    }
    return canonicalPlanningJson(QJsonValue(record.toJson()));
}

// Whether the payload holds exactly the JSON object that the canonical text reads back to: the
// same keys, and values equal by content (numbers by value, so 60 equals 60.0). `parsed` is
// the payload as parsed; its bytes are needed too, because Qt's parser drops a U+FEFF that
// begins a string, so the payload must spell as many of them as the canonical text.
Result<void, CanonicalDecodeError> requireCanonicalForm(const QByteArray &payload, const QJsonValue &parsed,
                                                        const QByteArray &canonical);

// Decodes `payload` as a Record (Record::fromJson) and checks that it is the record's
// canonical form. Key order and white space do not matter; content does.
template <typename Record>
Result<Record, CanonicalDecodeError> decodeCanonical(const QByteArray &payload)
{
    Result<QJsonValue, JsonDecodeError> parsed = parseStrictJson(payload);
    if (!parsed)
        return Failure{CanonicalDecodeError{parsed.error()}};
    Result<Record, JsonDecodeError> record = Record::fromJson(*parsed);
    if (!record)
        return Failure{CanonicalDecodeError{record.error()}};
    const Result<QByteArray, JsonEncodeError> canonical = encodeCanonical(*record);
    if (!canonical)
        return Failure{CanonicalDecodeError{canonical.error()}};
    // A payload that is the canonical text itself, as every payload this program writes, is
    // canonical without reading the text back.
    if (payload != *canonical) {
        if (const Result<void, CanonicalDecodeError> form = requireCanonicalForm(payload, *parsed, *canonical); !form)
            return Failure{form.error()};
    }
    return std::move(record).value();
}

} // namespace talvor
