/*
 * Turns a dictionary of typed values into the JSON settings file and back. Encoding recurses
 * through encodeValue and encodeDictionary, wrapping each value in an object that names its type.
 * Decoding checks the outer object and its version first, then lets a Decoder walk the nodes, with
 * value and dictionary calling each other. The first refusal ends the whole walk, so no partial
 * result is returned, and its text reaches the caller through Decoder::failure. The type names
 * written by encodeValue must match those tested in Decoder::value.
 */
#include "platform/defaults/DefaultsFileFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace talvor::DefaultsFileFormat {

namespace {

const QString typeKey = u"t"_s;
const QString valueKey = u"v"_s;

// JSON has no number for NaN or the infinities, and Qt would write null in their place, which
// decodeDouble refuses. Words stand in for them instead.
QJsonValue encodeDouble(double number)
{
    if (std::isnan(number))
        return u"nan"_s;
    if (std::isinf(number))
        return number > 0 ? u"inf"_s : u"-inf"_s;
    return number;
}

// Accepts a JSON number or one of the three words from encodeDouble. Anything else, such as null
// or "1.5", gives none.
std::optional<double> decodeDouble(const QJsonValue &json)
{
    if (json.isDouble())
        return json.toDouble();
    const QString text = json.toString();
    if (text == u"nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == u"inf")
        return std::numeric_limits<double>::infinity();
    if (text == u"-inf")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Decoder::value insists on exactly these two members, so a third one added here would make it
// refuse the node.
QJsonObject node(const QString &type, const QJsonValue &value)
{
    return QJsonObject{{typeKey, type}, {valueKey, value}};
}

// Declared ahead because encodeDictionary and encodeValue call each other.
QJsonObject encodeValue(const DefaultsValue &value);

QJsonObject encodeDictionary(const DefaultsValue::Dictionary &dictionary)
{
    QJsonObject object;
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
        object.insert(entry.key(), encodeValue(entry.value()));
    return object;
}

// Each case may dereference its accessor because type() is the index of the variant member in use,
// so the matching optional is filled.
QJsonObject encodeValue(const DefaultsValue &value)
{
    switch (value.type()) {
    case DefaultsValue::Type::Integer:
        // The number goes in as a 64-bit integer, not by way of double, so 9007199254740993 (2^53
        // + 1) keeps its last digit.
        return node(u"int"_s, *value.integer());
    case DefaultsValue::Type::Double:
        return node(u"double"_s, encodeDouble(*value.floating()));
    case DefaultsValue::Type::String:
        return node(u"string"_s, *value.string());
    case DefaultsValue::Type::Boolean:
        return node(u"bool"_s, *value.boolean());
    case DefaultsValue::Type::Array: {
        // array() returns a temporary optional; the named copy keeps the elements alive while the
        // loop runs.
        const DefaultsValue::Array array = *value.array();
        QJsonArray elements;
        for (const DefaultsValue &element : array)
            elements.append(encodeValue(element));
        return node(u"array"_s, elements);
    }
    case DefaultsValue::Type::Dictionary:
        return node(u"dict"_s, encodeDictionary(*value.dictionary()));
    case DefaultsValue::Type::Data:
        return node(u"data"_s, QString::fromLatin1(value.data()->toBase64()));
    case DefaultsValue::Type::Date:
        // Takes the same route as a double, so a date with non-finite seconds also survives the
        // round trip.
        return node(u"date"_s, encodeDouble(value.date()->secondsSinceReference()));
    }
    // Every Type returns above. A new one needs a case there and a branch in Decoder::value.
    Q_UNREACHABLE();
}

// Decoding keeps the path of the node it is in, so that a refusal says where the file broke.
class Decoder {
public:
    std::optional<DefaultsValue> value(const QJsonValue &json, const QString &path);
    std::optional<DefaultsValue::Dictionary> dictionary(const QJsonValue &json, const QString &path);
    // Written by fail, so it has meaning once value or dictionary has returned none.
    QString failure;

private:
    // Returns nullopt_t because value and dictionary have different optional types and both can
    // return it directly.
    std::nullopt_t fail(const QString &path, const QString &reason)
    {
        // Both texts go in with one arg call, so a "%2" inside a key in the path is not itself
        // replaced.
        failure = u"%1: %2"_s.arg(path, reason);
        return std::nullopt;
    }
};

std::optional<DefaultsValue::Dictionary> Decoder::dictionary(const QJsonValue &json, const QString &path)
{
    if (!json.isObject())
        return fail(path, u"not an object"_s);
    const QJsonObject object = json.toObject();
    DefaultsValue::Dictionary dictionary;
    for (auto entry = object.constBegin(); entry != object.constEnd(); ++entry) {
        // Paths grow with the nesting: if the third element of the array under "recent" is a bare
        // 5, the failure reads "values/recent[2]: not a typed value".
        std::optional<DefaultsValue> element = value(entry.value(), path + u'/' + entry.key());
        // The inner call has already recorded the deeper path, so failure is left alone here.
        if (!element)
            return std::nullopt;
        dictionary.insert(entry.key(), *std::move(element));
    }
    return dictionary;
}

std::optional<DefaultsValue> Decoder::value(const QJsonValue &json, const QString &path)
{
    const QJsonObject object = json.toObject();
    // toObject gives an empty object for any other kind of JSON, so reading it before this test
    // does no harm. A node with an extra member is refused too.
    if (!json.isObject() || object.size() != 2 || !object.value(typeKey).isString() || !object.contains(valueKey))
        return fail(path, u"not a typed value"_s);
    const QString type = object.value(typeKey).toString();
    const QJsonValue payload = object.value(valueKey);

    if (type == u"int") {
        // A number with a fraction or beyond 64 bits is no integer.
        const qint64 integer = payload.toInteger();
        // toInteger falls back to 0 when the number does not fit: 2.5 becomes 0, which differs
        // from the payload and is refused.
        if (!payload.isDouble() || QJsonValue(integer) != payload)
            return fail(path, u"not an integer"_s);
        return DefaultsValue(integer);
    }
    if (type == u"double" || type == u"date") {
        const std::optional<double> number = decodeDouble(payload);
        if (!number)
            return fail(path, u"not a number"_s);
        // Both types carry a plain number, so the type name alone decides whether it is read as
        // seconds of a date.
        return type == u"date" ? DefaultsValue(Date(*number)) : DefaultsValue(*number);
    }
    if (type == u"string") {
        if (!payload.isString())
            return fail(path, u"not a string"_s);
        return DefaultsValue(payload.toString());
    }
    if (type == u"bool") {
        if (!payload.isBool())
            return fail(path, u"not a Boolean"_s);
        return DefaultsValue(payload.toBool());
    }
    if (type == u"array") {
        if (!payload.isArray())
            return fail(path, u"not an array"_s);
        const QJsonArray elements = payload.toArray();
        DefaultsValue::Array array;
        array.reserve(elements.size());
        for (qsizetype index = 0; index < elements.size(); ++index) {
            std::optional<DefaultsValue> element = value(elements.at(index), u"%1[%2]"_s.arg(path).arg(index));
            if (!element)
                return std::nullopt;
            array.append(*std::move(element));
        }
        return DefaultsValue(std::move(array));
    }
    if (type == u"dict") {
        // The path is passed on unchanged, so key "b" in the dictionary under "a" is reported as
        // "values/a/b", without a step for the node itself.
        std::optional<DefaultsValue::Dictionary> entries = dictionary(payload, path);
        if (!entries)
            return std::nullopt;
        return DefaultsValue(*std::move(entries));
    }
    if (type == u"data") {
        // Without the abort option, stray characters would be skipped and damaged data would come
        // back altered. A payload that is not a string decodes as empty text without error, so the
        // isString test below is what refuses it.
        const auto decoded = QByteArray::fromBase64Encoding(payload.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!payload.isString() || !decoded)
            return fail(path, u"not Base64 data"_s);
        return DefaultsValue(*decoded);
    }
    // One unknown type refuses the whole file, so its value is not silently dropped at the next
    // write.
    return fail(path, u"unknown type \"%1\""_s.arg(type));
}

} // namespace

QByteArray encode(const DefaultsValue::Dictionary &values)
{
    const QJsonObject file{{u"format"_s, version}, {u"values"_s, encodeDictionary(values)}};
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

// Works from the outside in. The version is judged before the values, so a newer file whose nodes
// look different is reported as newer and not as damaged.
Result<DefaultsValue::Dictionary, DecodeFailure> decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{DecodeFailure{false, u"not JSON (%1 at offset %2)"_s.arg(error.errorString()).arg(error.offset)}};
    const QJsonObject file = document.object();
    if (!document.isObject() || !file.value(u"format").isDouble())
        return Failure{DecodeFailure{false, u"no format version"_s}};
    const double format = file.value(u"format").toDouble();
    if (format != version) {
        // With version 1, a format of 2 counts as newer, while 0 or 1.5 counts as damage.
        const bool newer = format > version && std::floor(format) == format;
        return Failure{DecodeFailure{newer, u"format version %1 is not supported"_s.arg(format)}};
    }
    Decoder decoder;
    // A missing "values" member reads as undefined, which is not an object, so it is refused and
    // not taken for an empty store.
    std::optional<DefaultsValue::Dictionary> values = decoder.dictionary(file.value(u"values"), u"values"_s);
    if (!values)
        return Failure{DecodeFailure{false, decoder.failure}};
    return *std::move(values);
}

} // namespace talvor::DefaultsFileFormat
