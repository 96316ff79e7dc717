/*
 * Decodes Base64 text from JSON, either as a member of an object or as a list. bytesFromBase64()
 * decides what counts as Base64 for both; member reads report a failure through the reader, while
 * the list returns its own error with the path of the element.
 */
#include "planning/store/Base64Member.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString notBase64 = u"Encountered Data is not valid Base64."_s;

// The bytes of the member `key`, read as `text`; empty after an error.
QByteArray decodedMember(JsonObjectReader &reader, QLatin1StringView key, const QString &text)
{
    // Once the reader holds an error, from this member or an earlier one, decoding is skipped and
    // adds no second error.
    if (reader.error())
        return {};
    std::optional<QByteArray> bytes = bytesFromBase64(text);
    if (!bytes) {
        reader.failDataCorrupted(key, notBase64);
        return {};
    }
    return *std::move(bytes);
}

} // namespace

std::optional<QByteArray> bytesFromBase64(QStringView text)
{
    // Qt's decoder accepts text without its padding, so the length is checked here: "TQ==" gives
    // one byte, "TQ" is refused. Empty text passes and gives no bytes.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Without the abort option Qt skips characters outside the alphabet and decodes the rest.
    QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

QByteArray readBase64(JsonObjectReader &reader, QLatin1StringView key)
{
    return decodedMember(reader, key, reader.string(key));
}

std::optional<QByteArray> readOptionalBase64(JsonObjectReader &reader, QLatin1StringView key)
{
    const std::optional<QString> text = reader.optionalString(key);
    if (!text)
        return std::nullopt;
    // Malformed text gives empty bytes, not an absent value, so the caller has to look at the
    // reader's error to tell the two apart.
    return decodedMember(reader, key, *text);
}

Result<QList<QByteArray>, JsonDecodeError> base64ListFromJson(const QJsonValue &json, const QString &path)
{
    // A JSON null is reported as a missing value, anything else that is no array as a wrong type.
    if (!json.isArray())
        return Failure{JsonDecodeError{json.isNull() ? JsonDecodeError::Kind::ValueNotFound : JsonDecodeError::Kind::TypeMismatch,
                                       path, u"Expected to decode Array<Data> but found another value instead."_s}};
    const QJsonArray array = json.toArray();
    QList<QByteArray> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The third element of "keys" is named "keys[2]" in errors. The first bad element ends the
        // decoding, and no partial list is returned.
        const QString elementPath = u"%1[%2]"_s.arg(path).arg(i);
        if (!array.at(i).isString())
            return Failure{JsonDecodeError{JsonDecodeError::Kind::TypeMismatch, elementPath,
                                           u"Expected to decode String but found another value instead."_s}};
        std::optional<QByteArray> bytes = bytesFromBase64(array.at(i).toString());
        if (!bytes)
            return Failure{JsonDecodeError{JsonDecodeError::Kind::DataCorrupted, elementPath, notBase64}};
        list.append(*std::move(bytes));
    }
    return list;
}

} // namespace talvor
