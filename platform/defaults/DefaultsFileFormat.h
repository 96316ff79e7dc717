#pragma once

#include "core/Result.h"
#include "platform/defaults/DefaultsValue.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// The defaults file: {"format": 1, "values": {key: node}}, where every node names its type,
// {"t": "int" | "double" | "string" | "bool" | "array" | "dict" | "data" | "date", "v": ...}.
// Integers are exact to 64 bits, doubles keep their shortest round-trip form (non-finite
// ones are written "nan", "inf", "-inf"), data is Base64 and a date is seconds since 2001.
namespace DefaultsFileFormat {

inline constexpr int version = 1;

QByteArray encode(const DefaultsValue::Dictionary &values);

// Why a file cannot be used.
struct DecodeFailure {
    // A file of a later version of the program (a higher whole "format"), as opposed to a
    // damaged one.
    bool newerFormat = false;
    QString detail;
};

// The values of a file, or why the file cannot be used.
Result<DefaultsValue::Dictionary, DecodeFailure> decode(const QByteArray &bytes);

} // namespace DefaultsFileFormat

} // namespace talvor
