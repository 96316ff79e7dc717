/*
 * Translates between the links file's JSON and LinksData, and packs both directions into the codec
 * that LinkStoreCore loads and saves with. Decoding checks the version first, then the links, then
 * the transcript identifiers, and stops at the first error, so a caller gets a whole document or
 * none. Errors are of two kinds: damaged content, with the place where it was found, and an
 * incompatible format. Absent values get defaults, some of them new at each decode.
 */
#include "links/store/LinksDocument.h"

#include "core/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace talvor::LinksDocument {
namespace {

using namespace Qt::StringLiterals;
using DecodeFailure = RecoverableJSONFile::DecodeFailure;

const QString unknownType = u"unknown link object type"_s;

DecodeFailure damaged(const QString &where, const QString &what)
{
    return DecodeFailure::damaged(where + u": "_s + what);
}

// A member that is absent or null counts as absent.
std::optional<QJsonValue> member(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return value;
}

// Three outcomes: a Failure for a value of another kind, an empty optional for an absent or null
// member, and the text otherwise. An empty string counts as text, so callers' defaults don't
// replace it.
Result<std::optional<QString>, DecodeFailure> optionalText(const QJsonObject &object, const QString &key,
                                                           const QString &where)
{
    const auto value = member(object, key);
    if (!value)
        return std::optional<QString>();
    if (!value->isString())
        return Failure{damaged(where + u'.' + key, u"expected a string"_s)};
    return std::optional(value->toString());
}

// A missing, non-string or unknown type is reported as an incompatible format, not as damage. So a
// link whose type is "task" makes the whole document incompatible.
Result<LinkObjectType, DecodeFailure> objectType(const QJsonObject &object, const QString &key)
{
    const auto value = member(object, key);
    const auto type = value && value->isString() ? linkObjectTypeFromRawValue(value->toString()) : std::nullopt;
    if (!type)
        return Failure{DecodeFailure(RecoverableJSONFile::IncompatibleFormat{unknownType})};
    return *type;
}

Result<QMap<QString, QString>, DecodeFailure> metadata(const QJsonObject &object, const QString &where)
{
    QMap<QString, QString> result;
    const auto value = member(object, u"metadata"_s);
    if (!value)
        return result;
    if (!value->isObject())
        return Failure{damaged(where + u".metadata"_s, u"expected an object"_s)};
    const QJsonObject entries = value->toObject();
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        // One value that isn't text refuses the document: a number under key k of the first link
        // gives "links[0].metadata.k: expected a string".
        if (!entry.value().isString())
            return Failure{damaged(where + u".metadata."_s + entry.key(), u"expected a string"_s)};
        result.insert(entry.key(), entry.value().toString());
    }
    return result;
}

Result<ObjectLink, DecodeFailure> decodeLink(const QJsonValue &value, const QString &where, const Clock &clock)
{
    if (!value.isObject())
        return Failure{damaged(where, u"expected an object"_s)};
    const QJsonObject object = value.toObject();
    ObjectLink link;

    auto id = optionalText(object, u"id"_s, where);
    if (!id)
        return Failure{id.error()};
    // Decoding the same bytes twice gives two different identifiers here. LinkStoreCore therefore
    // writes the file back after loading such links.
    link.id = id->has_value() ? **id : newUuidText();

    auto sourceType = objectType(object, u"sourceType"_s);
    if (!sourceType)
        return Failure{sourceType.error()};
    link.sourceType = sourceType.value();
    auto sourceID = optionalText(object, u"sourceID"_s, where);
    if (!sourceID)
        return Failure{sourceID.error()};
    link.sourceID = sourceID->value_or(u""_s);

    auto targetType = objectType(object, u"targetType"_s);
    if (!targetType)
        return Failure{targetType.error()};
    link.targetType = targetType.value();
    auto targetID = optionalText(object, u"targetID"_s, where);
    if (!targetID)
        return Failure{targetID.error()};
    link.targetID = targetID->value_or(u""_s);

    const auto createdAt = member(object, u"createdAt"_s);
    if (createdAt && !(createdAt->isDouble() && std::isfinite(createdAt->toDouble())))
        return Failure{damaged(where + u".createdAt"_s, u"expected a number"_s)};
    // The number is the one toJson() takes from secondsSinceReference(). Like the identifier, the
    // default differs between decodes, as it follows the clock.
    link.createdAt = createdAt ? Date(createdAt->toDouble()) : clock.now();

    auto entries = metadata(object, where);
    if (!entries)
        return Failure{entries.error()};
    link.metadata = entries.value();
    return link;
}

// Absent or null reads as 1; a whole number other than 1 is a newer format.
Result<qint64, DecodeFailure> version(const QJsonObject &document)
{
    const auto value = member(document, u"version"_s);
    if (!value)
        return LinksData::currentVersion;
    const double number = value->toDouble(std::nan(""));
    // From 2^53 on, a double can't hold every whole number, so such values are refused; the bound
    // also keeps the conversion to qint64 in range. 1.5 is damaged, while 2 passes here and is
    // then refused as an unsupported version.
    if (!value->isDouble() || std::trunc(number) != number || std::fabs(number) >= 9007199254740992.0)
        return Failure{damaged(u"version"_s, u"expected an integer"_s)};
    const qint64 whole = qint64(number);
    if (whole != LinksData::currentVersion)
        return Failure{DecodeFailure(
            RecoverableJSONFile::IncompatibleFormat{u"unsupported object-links format version "_s + QString::number(whole)})};
    return whole;
}

// An absent or null list reads as empty, so the document {} decodes to version 1 with no links and
// no identifiers.
Result<QJsonArray, DecodeFailure> array(const QJsonObject &document, const QString &key)
{
    const auto value = member(document, key);
    if (!value)
        return QJsonArray();
    if (!value->isArray())
        return Failure{damaged(key, u"expected an array"_s)};
    return value->toArray();
}

} // namespace

Result<LinksData, DecodeFailure> decode(const QByteArray &bytes, const Clock &clock)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{DecodeFailure::damaged(error.errorString())};
    if (!document.isObject())
        return Failure{DecodeFailure::damaged(u"expected an object"_s)};
    const QJsonObject root = document.object();

    LinksData data;
    // Checked before the lists, so a file of another version is reported as incompatible even if
    // its links would look damaged to this decoder.
    auto read = version(root);
    if (!read)
        return Failure{read.error()};
    data.version = read.value();

    auto links = array(root, u"links"_s);
    if (!links)
        return Failure{links.error()};
    data.links.reserve(links->size());
    for (qsizetype index = 0; index < links->size(); ++index) {
        // The index ends up in the error text, for example "links[3].createdAt: expected a
        // number".
        auto link = decodeLink(links->at(index), u"links[%1]"_s.arg(index), clock);
        if (!link)
            return Failure{link.error()};
        data.links.append(std::move(link).value());
    }

    auto identifiers = array(root, u"transcriptNoteIDs"_s);
    if (!identifiers)
        return Failure{identifiers.error()};
    data.transcriptNoteIDs.reserve(identifiers->size());
    for (qsizetype index = 0; index < identifiers->size(); ++index) {
        const QJsonValue identifier = identifiers->at(index);
        // Null inside the list is an error, unlike a null member of an object. Order and repeats
        // are kept here; LinkStoreCore drops them when it builds its set.
        if (!identifier.isString())
            return Failure{damaged(u"transcriptNoteIDs[%1]"_s.arg(index), u"expected a string"_s)};
        data.transcriptNoteIDs.append(identifier.toString());
    }
    return data;
}

// Each member is written, even empty metadata, so a file saved from here needs no new identifier
// or creation time at the next load.
QJsonObject toJson(const ObjectLink &link)
{
    QJsonObject metadata;
    for (auto entry = link.metadata.begin(); entry != link.metadata.end(); ++entry)
        metadata.insert(entry.key(), entry.value());
    return QJsonObject{
        {u"id"_s, link.id},
        {u"sourceType"_s, rawValue(link.sourceType)},
        {u"sourceID"_s, link.sourceID},
        {u"targetType"_s, rawValue(link.targetType)},
        {u"targetID"_s, link.targetID},
        {u"createdAt"_s, link.createdAt.secondsSinceReference()},
        {u"metadata"_s, metadata},
    };
}

QJsonObject toJson(const LinksData &data)
{
    QJsonArray links;
    for (const ObjectLink &link : data.links)
        links.append(toJson(link));
    // The version is written as given, without a check; decode() accepts only
    // LinksData::currentVersion, so another number would make the file unreadable for this
    // decoder.
    return QJsonObject{
        {u"version"_s, data.version},
        {u"links"_s, links},
        {u"transcriptNoteIDs"_s, QJsonArray::fromStringList(data.transcriptNoteIDs)},
    };
}

QByteArray encode(const LinksData &data)
{
    return QJsonDocument(toJson(data)).toJson(QJsonDocument::Compact);
}

RecoverableJSONFile::Codec<LinksData> codec(const Clock &clock)
{
    // The decoder keeps a reference to the clock, so the clock must outlive the codec. Encoding
    // has no failing case; its Result return only fits the codec's signature.
    return {
        [&clock](const QByteArray &bytes) { return decode(bytes, clock); },
        [](const LinksData &data) -> Result<QByteArray, QString> { return encode(data); },
    };
}

} // namespace talvor::LinksDocument
