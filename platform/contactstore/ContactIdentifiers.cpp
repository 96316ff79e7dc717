/*
 * Derives identifiers, file names and member keys from the text arguments alone, with no state, so
 * equal input gives equal output. SHA-256 serves both the derived UUIDs and the UIDs that cannot
 * be file names as they stand.
 */
#include "platform/contactstore/ContactIdentifiers.h"

#include "core/Sha256.h"
#include "core/UuidText.h"

#include <QCryptographicHash>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

bool isSafeFileCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
           || c == u'.' || c == u'@' || c == u'+';
}

} // namespace

QString ContactIdentifiers::derivedUuid(const QString &seed)
{
    QByteArray bytes = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha256).first(16);
    // The high half of byte 6 becomes version 5 (0xAB turns into 0x5B), and the top two bits of
    // byte 8 become the RFC 4122 variant (0xFF turns into 0xBF).
    bytes[6] = char((bytes[6] & 0x0F) | 0x50);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return uuidText(QUuid::fromRfc4122(bytes));
}

QString ContactIdentifiers::item(const QString &containerIdentifier, const QString &uid, const QString &fileName)
{
    return uid.isEmpty() ? containerIdentifier + u'#' + fileName : containerIdentifier + u'/' + uid;
}

QString ContactIdentifiers::labeledValue(const QString &contactIdentifier, QStringView kind, const QString &value,
                                         int occurrence)
{
    // A control character between the parts keeps their borders distinct: without it "a" + "bc"
    // and "ab" + "c" would give the same seed.
    const QChar separator(0x1f);
    return derivedUuid(contactIdentifier + separator + kind.toString() + separator + value + separator + QString::number(occurrence));
}

QString ContactIdentifiers::memberUri(const QString &uid)
{
    return uid.contains(u':') ? uid : u"urn:uuid:"_s + uid;
}

QString ContactIdentifiers::memberKey(const QString &uriOrUid)
{
    static const QString prefix = u"urn:uuid:"_s;
    const QString text = uriOrUid.trimmed();
    return (text.startsWith(prefix, Qt::CaseInsensitive) ? text.mid(prefix.size()) : text).toLower();
}

bool ContactIdentifiers::memberUriNames(const QString &uri, const QString &uid)
{
    // A card without a UID matches nothing; otherwise a bare "urn:uuid:", whose key is empty,
    // would name it.
    return !uid.isEmpty() && memberKey(uri) == memberKey(uid);
}

QString ContactIdentifiers::fileName(const QString &uid)
{
    const bool safe = !uid.isEmpty() && uid.size() <= 200 && !uid.startsWith(u'.')
                      && std::all_of(uid.begin(), uid.end(), isSafeFileCharacter);
    return (safe ? uid : sha256Hex(uid.toUtf8())) + u".vcf"_s;
}

} // namespace talvor
