#pragma once

#include "core/Result.h"
#include "core/json/JsonDecodeError.h"
#include "core/json/JsonObjectReader.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QLatin1StringView>
#include <QStringView>

#include <optional>

namespace talvor {

// Bytes in the planning state's JSON: standard Base64 text with padding, nothing else.

// The bytes of `text`; none when it is not such Base64 text.
std::optional<QByteArray> bytesFromBase64(QStringView text);

// The member `key` read as Base64 bytes; a text that is no Base64 is a data-corrupted error.
QByteArray readBase64(JsonObjectReader &reader, QLatin1StringView key);
// The same for a member that may be absent.
std::optional<QByteArray> readOptionalBase64(JsonObjectReader &reader, QLatin1StringView key);
// An array of Base64 texts; `path` names it in errors.
Result<QList<QByteArray>, JsonDecodeError> base64ListFromJson(const QJsonValue &json, const QString &path);

} // namespace talvor
