/*
 * Writes SHA-256 digests as hexadecimal text and checks the form of such text; both sides hold to
 * lower case, so a digest spelled with "A" to "F" is refused.
 */
#include "core/Sha256.h"

#include <QCryptographicHash>

#include <algorithm>

namespace talvor {

QStringList sha256HexBytes(const QByteArray &digest)
{
    QStringList bytes;
    bytes.reserve(digest.size());
    for (const char byte : digest)
        bytes.append(QString::fromLatin1(QByteArray(1, byte).toHex()));
    return bytes;
}

QString sha256Hex(const QByteArray &data)
{
    return sha256HexBytes(QCryptographicHash::hash(data, QCryptographicHash::Sha256)).join(QString());
}

bool isSha256Hex(QStringView text)
{
    return text.size() == 64
           && std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

} // namespace talvor
