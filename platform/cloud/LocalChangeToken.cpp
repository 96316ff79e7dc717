/*
 * Writes a change token as five texts joined by ":" and reads it back, giving none when the
 * version, kind, file identity or numbers do not have the expected form.
 */
#include "platform/cloud/LocalChangeToken.h"

#include "core/UuidText.h"

#include <QList>

namespace talvor {
namespace {

// "1", the kind, the file identity, the scope and the sequence, separated by ":".
constexpr char database = 'D';
constexpr char zone = 'Z';

std::optional<qint64> number(QByteArrayView text)
{
    // Eighteen digits reach at most 999999999999999999, below the qint64 maximum of
    // 9223372036854775807, so the sum below cannot overflow. A sign fails the digit test, so
    // negative numbers are refused.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

CloudChangeToken LocalChangeToken::encoded() const
{
    return CloudChangeToken{QByteArrayLiteral("1:") + (kind == Kind::Database ? database : zone) + ':' +
                            fileIdentity.toLatin1() + ':' + QByteArray::number(scope) + ':' +
                            QByteArray::number(sequence)};
}

std::optional<LocalChangeToken> LocalChangeToken::decode(const CloudChangeToken &token)
{
    const QList<QByteArray> parts = token.bytes.split(':');
    // split keeps empty parts, so a token with nothing in place of its scope still has five, and
    // number refuses the empty one.
    if (parts.size() != 5 || parts[0] != "1" || parts[1].size() != 1)
        return std::nullopt;
    LocalChangeToken decoded;
    if (parts[1][0] == database)
        decoded.kind = Kind::Database;
    else if (parts[1][0] == zone)
        decoded.kind = Kind::Zone;
    else
        return std::nullopt;
    decoded.fileIdentity = QString::fromLatin1(parts[2]);
    const std::optional<qint64> scope = number(parts[3]);
    const std::optional<qint64> sequence = number(parts[4]);
    if (!isUuidText(decoded.fileIdentity) || !scope || !sequence)
        return std::nullopt;
    decoded.scope = *scope;
    decoded.sequence = *sequence;
    return decoded;
}

} // namespace talvor
