#include "core/Sha256.h"

#include <QCryptographicHash>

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

} // namespace talvor
