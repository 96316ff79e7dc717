/*
 * Turns a record's fields into canonical JSON bytes and back, each value as a small array that
 * starts with a type tag. Asset content is not in the bytes: encode() leaves only a marker, and
 * decode() lists those keys in assetKeys for the caller to fill in.
 */
#include "platform/cloud/LocalFieldCodec.h"

#include "core/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvor {
namespace {

// These tags are part of the encoded bytes, so changing one makes bytes encoded earlier
// unreadable.
const QString textTag = QStringLiteral("s");
const QString integerTag = QStringLiteral("i");
const QString assetTag = QStringLiteral("a");

// The text abc becomes ["s","abc"], the number 42 becomes ["i",42] and an asset ["a"]. Whatever is
// neither text nor integer ends as an asset, so a new value type needs its own branch here and in
// decode().
QJsonArray encodedValue(const CloudFieldValue &value)
{
    if (const QString *text = std::get_if<QString>(&value))
        return QJsonArray{textTag, *text};
    if (const qint64 *integer = std::get_if<qint64>(&value))
        return QJsonArray{integerTag, *integer};
    return QJsonArray{assetTag};
}

} // namespace

QByteArray LocalFieldCodec::encode(const QMap<QString, CloudFieldValue> &fields)
{
    QJsonObject object;
    for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
        object.insert(field.key(), encodedValue(field.value()));
    return canonicalJson(object);
}

// One malformed member rejects the whole record instead of dropping a field. A member that is no
// array reads as an empty one, matches no tag and is refused too.
std::optional<LocalFieldCodec::Decoded> LocalFieldCodec::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Decoded decoded;
    const QJsonObject object = document.object();
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QJsonArray value = member.value().toArray();
        const QString tag = value.at(0).toString();
        // The type check on integers refuses a fraction such as ["i",1.5], which isDouble() alone
        // would let through.
        if (tag == textTag && value.size() == 2 && value.at(1).isString())
            decoded.values.insert(member.key(), value.at(1).toString());
        else if (tag == integerTag && value.size() == 2 && value.at(1).isDouble() &&
                 value.at(1).toVariant().typeId() == QMetaType::LongLong)
            decoded.values.insert(member.key(), value.at(1).toInteger());
        else if (tag == assetTag && value.size() == 1)
            decoded.assetKeys.append(member.key());
        else
            return std::nullopt;
    }
    return decoded;
}

} // namespace talvor
