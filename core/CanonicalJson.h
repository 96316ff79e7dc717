#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringView>

namespace talvor {

enum class SlashEscaping { Plain, Escaped };

// The one canonical JSON text of a value, for payloads compared byte for byte or digested:
// compact, object keys sorted by Unicode code point (UTF-8 byte order), integers exact to
// 64 bits, doubles in their shortest round-trip form, "/" written as "\/" when asked.
//
// The exact rules, so that every writer agrees:
// - integers (values Qt keeps as qint64: built from an integer or parsed without fraction or
//   exponent) in decimal;
// - doubles with the shortest digits that read back to the same value, placed as ECMAScript
//   (and RFC 8785) place them: 1.5, 0.0001, 1e-7, 1e+21; an integral double without a
//   fraction (2.0 is 2); -0 is 0; NaN and infinities, which JSON cannot carry, are null;
// - strings as UTF-8 with only '"', '\' and the control characters escaped: \b \f \n \r \t,
//   the others as \u00XX in lower case; a lone surrogate becomes U+FFFD.
QByteArray canonicalJson(const QJsonValue &value, SlashEscaping slashes = SlashEscaping::Plain);

// Appends `text` to `out` as canonicalJson writes a string, quotes included; for writers that
// put a canonical text together piece by piece.
void appendCanonicalJsonString(QByteArray &out, QStringView text, SlashEscaping slashes = SlashEscaping::Plain);
// The same for an integer and a double (null for a number JSON cannot carry).
void appendCanonicalJsonInteger(QByteArray &out, qint64 number);
void appendCanonicalJsonNumber(QByteArray &out, double number);

} // namespace talvor
