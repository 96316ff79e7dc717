#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"

#include <QByteArray>
#include <QJsonValue>

namespace talvor {

// Parses `payload` as one JSON text by RFC 8259 exactly (an optional UTF-8 byte order mark
// aside). Qt's own parser also takes ".5", "1.", unknown escapes, raw control characters in
// strings and lone surrogate escapes; payloads compared byte for byte and read by other
// programs must not, so such a text is refused here. Any top-level value is returned, not
// only objects and arrays.
Result<QJsonValue, JsonDecodeError> parseStrictJson(const QByteArray &payload);

} // namespace talvor
