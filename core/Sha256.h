#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor {

// Each byte of a digest, in byte order, as two lower-case hexadecimal digits ("%02x");
// callers join them without separator into the digest text.
QStringList sha256HexBytes(const QByteArray &digest);

// The SHA-256 of `data` as its 64-character lower-case hexadecimal text.
QString sha256Hex(const QByteArray &data);

// Whether `text` has the form of a digest text: exactly 64 characters of "0123456789abcdef".
bool isSha256Hex(QStringView text);

} // namespace talvor
