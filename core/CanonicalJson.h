#pragma once

#include <QByteArray>
#include <QJsonValue>

namespace talvor {

enum class SlashEscaping { Plain, Escaped };

// The one canonical JSON text of a value, for payloads compared byte for byte or digested:
// compact, object keys sorted by Unicode code point (UTF-8 byte order), integers exact to
// 64 bits, doubles in their shortest round-trip form, "/" written as "\/" when asked.
QByteArray canonicalJson(const QJsonValue &value, SlashEscaping slashes = SlashEscaping::Plain);

} // namespace talvor
