#pragma once

#include "platform/contactstore/VCardProperty.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// Content lines of vCard 2.1, as phones and older address books still export them, brought to
// the vCard 3.0 form the rest of the store reads and writes: a value in QUOTED-PRINTABLE is
// decoded, a value in another CHARSET (ISO-8859-1, windows-1251, ...) becomes Unicode, BASE64
// becomes ENCODING=b, and parameters written without a name ("TEL;CELL;PREF:") become TYPE
// values. Nothing is ever written back in 2.1.
namespace VCardLegacy {

// Whether the parameters of a content line, as written, ask for QUOTED-PRINTABLE, whose
// lines ending in '=' go on in the next physical line.
bool isQuotedPrintable(QByteArrayView header);

// Rewrites `property`, read from a line whose characters are its octets (Latin-1), as a
// vCard 3.0 property: its value text escaped as 3.0 escapes it, its raw bytes dropped so that
// it is written afresh.
void toVersion3(VCardProperty &property);

// "=XX" octets decoded; any other text kept as it is.
QByteArray decodeQuotedPrintable(QByteArrayView text);

} // namespace VCardLegacy
} // namespace talvor
