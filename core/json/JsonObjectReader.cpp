/*
 * Reads typed members out of one JSON object and stores the first error instead of throwing. The
 * typed getters pass through required(), which records missing and null members, and then check
 * the type themselves. After an error they return neutral values such as an empty string or zero,
 * so a caller can read several members in a row and look at the error once. Until that check, a
 * neutral value cannot be told from a real one.
 */
#include "core/json/JsonObjectReader.h"

#include "core/UuidText.h"

#include <QVariant>

#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return u"null"_s;
    case QJsonValue::Bool: return u"a boolean"_s;
    case QJsonValue::Double: return u"a number"_s;
    case QJsonValue::String: return u"a string"_s;
    case QJsonValue::Array: return u"an array"_s;
    case QJsonValue::Object: return u"an object"_s;
    case QJsonValue::Undefined: break;
    }
    return u"nothing"_s;
}

QString mismatch(const char *expected, const QJsonValue &found)
{
    return u"Expected to decode %1 but found %2 instead."_s.arg(QLatin1StringView(expected), jsonTypeName(found));
}

// A JSON number that is a whole number within 64 bits: parsed as an integer, or written with
// a fraction or an exponent that leaves a whole number (1.0, 1e3).
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // A number held as an integer is taken as it is, because a double loses digits above 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (value.toVariant().typeId() == QMetaType::LongLong)
        return value.toInteger();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The upper bound is exclusive: -2^63 fits in 64 bits, 2^63 does not. The test has to come
    // before the cast, which is undefined for a double out of range. 1e3 gives 1000; 1.5 and 1e19
    // give none.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit)
        return std::nullopt;
    return qint64(number);
}

} // namespace

// A value that is not an object leaves m_object empty and stores an error, after which required()
// and hasValue() find nothing. Null counts as a missing value, anything else as a wrong type.
JsonObjectReader::JsonObjectReader(const QJsonValue &value, QString path) : m_path(std::move(path))
{
    if (value.isObject())
        m_object = value.toObject();
    else
        fail(value.isNull() ? JsonDecodeError::Kind::ValueNotFound : JsonDecodeError::Kind::TypeMismatch, m_path,
             mismatch("an object", value));
}

QString JsonObjectReader::string(QLatin1StringView key)
{
    const std::optional<QJsonValue> member = required(key);
    if (!member)
        return {};
    if (!member->isString()) {
        fail(JsonDecodeError::Kind::TypeMismatch, memberPath(key), mismatch("a string", *member));
        return {};
    }
    return member->toString();
}

// An absent or null member gives none without an error. A member of the wrong type stores an error
// and gives an empty string, not none. The optional integer, number and boolean getters follow the
// same pattern.
std::optional<QString> JsonObjectReader::optionalString(QLatin1StringView key)
{
    return hasValue(key) ? std::optional(string(key)) : std::nullopt;
}

quint64 JsonObjectReader::unsignedInteger(QLatin1StringView key)
{
    // Read as a signed number first, so the accepted range is 0 to 2^63 - 1.
    const qint64 value = integer(key);
    if (value < 0) {
        reject(key, QStringLiteral("Expected an unsigned integer."));
        return 0;
    }
    return quint64(value);
}

qint64 JsonObjectReader::integer(QLatin1StringView key)
{
    const std::optional<QJsonValue> member = required(key);
    if (!member)
        return 0;
    if (!member->isDouble()) {
        fail(JsonDecodeError::Kind::TypeMismatch, memberPath(key), mismatch("a 64-bit integer", *member));
        return 0;
    }
    const std::optional<qint64> number = wholeNumber(*member);
    if (!number) {
        failDataCorrupted(key, u"Parsed JSON number <%1> does not fit in Int64."_s.arg(member->toDouble()));
        return 0;
    }
    return *number;
}

std::optional<qint64> JsonObjectReader::optionalInteger(QLatin1StringView key)
{
    return hasValue(key) ? std::optional(integer(key)) : std::nullopt;
}

double JsonObjectReader::number(QLatin1StringView key)
{
    const std::optional<QJsonValue> member = required(key);
    if (!member)
        return 0;
    if (!member->isDouble()) {
        fail(JsonDecodeError::Kind::TypeMismatch, memberPath(key), mismatch("a number", *member));
        return 0;
    }
    return member->toDouble();
}

bool JsonObjectReader::boolean(QLatin1StringView key)
{
    const std::optional<QJsonValue> member = required(key);
    if (!member)
        return false;
    if (!member->isBool()) {
        fail(JsonDecodeError::Kind::TypeMismatch, memberPath(key), mismatch("a boolean", *member));
        return false;
    }
    return member->toBool();
}

std::optional<double> JsonObjectReader::optionalNumber(QLatin1StringView key)
{
    return hasValue(key) ? std::optional(number(key)) : std::nullopt;
}

std::optional<bool> JsonObjectReader::optionalBoolean(QLatin1StringView key)
{
    return hasValue(key) ? std::optional(boolean(key)) : std::nullopt;
}

std::optional<Date> JsonObjectReader::optionalDate(QLatin1StringView key)
{
    return hasValue(key) ? std::optional(date(key)) : std::nullopt;
}

QUuid JsonObjectReader::uuid(QLatin1StringView key)
{
    const QString text = string(key);
    // The error is tested, not the text, because string() returns an empty text both on failure
    // and for a member that really is empty. The latter goes on to the parser, which turns it
    // down.
    if (m_error)
        return {};
    const std::optional<QUuid> parsed = parseUuidText(text);
    if (!parsed) {
        reject(key, u"Attempted to decode UUID from invalid UUID string."_s);
        return {};
    }
    return *parsed;
}

QJsonArray JsonObjectReader::array(QLatin1StringView key)
{
    // A failed read looks like an empty array here; only the stored error tells them apart.
    return requiredArray(key).value_or(QJsonArray());
}

QJsonObject JsonObjectReader::object(QLatin1StringView key)
{
    const std::optional<QJsonValue> member = required(key);
    if (!member)
        return {};
    if (!member->isObject()) {
        fail(JsonDecodeError::Kind::TypeMismatch, memberPath(key), mismatch("an object", *member));
        return {};
    }
    return member->toObject();
}

QStringList JsonObjectReader::strings(QLatin1StringView key)
{
    QStringList list;
    const std::optional<QJsonArray> elements = requiredArray(key);
    if (!elements)
        return list;
    list.reserve(elements->size());
    for (qsizetype i = 0; i < elements->size(); ++i) {
        const QJsonValue element = elements->at(i);
        // One element that is not a string discards those already read, so the list is complete or
        // empty. The path names the element by its index from zero, as in "tags[2]" for the third.
        if (!element.isString()) {
            fail(element.isNull() ? JsonDecodeError::Kind::ValueNotFound : JsonDecodeError::Kind::TypeMismatch,
                 elementPath(key, i), mismatch("a string", element));
            return {};
        }
        list.append(element.toString());
    }
    return list;
}

void JsonObjectReader::failDataCorrupted(QLatin1StringView key, const QString &detail)
{
    fail(JsonDecodeError::Kind::DataCorrupted, memberPath(key), detail);
}

bool JsonObjectReader::hasValue(QLatin1StringView key) const
{
    const QJsonValue member = m_object.value(key);
    // False once an error is stored, so the optional getters then give none and add nothing.
    return !m_error && !member.isUndefined() && !member.isNull();
}

std::optional<QJsonValue> JsonObjectReader::required(QLatin1StringView key)
{
    // Stops before the lookup once reading has failed. What gets past this method is neither
    // undefined nor null, so the getters have only the type left to check.
    if (m_error)
        return std::nullopt;
    const QJsonValue member = m_object.value(key);
    if (member.isUndefined()) {
        fail(JsonDecodeError::Kind::KeyNotFound, memberPath(key), u"No value associated with key \"%1\"."_s.arg(key));
        return std::nullopt;
    }
    if (member.isNull()) {
        fail(JsonDecodeError::Kind::ValueNotFound, memberPath(key), u"Expected a value but found null instead."_s);
        return std::nullopt;
    }
    return member;
}

std::optional<QJsonArray> JsonObjectReader::requiredArray(QLatin1StringView key)
{
    const std::optional<QJsonValue> member = required(key);
    if (!member)
        return std::nullopt;
    if (!member->isArray()) {
        fail(JsonDecodeError::Kind::TypeMismatch, memberPath(key), mismatch("an array", *member));
        // None rather than an empty array, so that strings() can tell a failure from an array
        // without elements.
        return std::nullopt;
    }
    return member->toArray();
}

void JsonObjectReader::fail(JsonDecodeError::Kind kind, QString path, QString detail)
{
    // The first error wins; later ones are dropped, so the report names the place where reading
    // first failed.
    if (!m_error)
        m_error = JsonDecodeError{kind, std::move(path), std::move(detail)};
}

QString JsonObjectReader::memberPath(QLatin1StringView key) const
{
    // No leading dot at the payload's root: "parents" stays as it is, while under "revisions[1]"
    // it becomes "revisions[1].parents".
    return m_path.isEmpty() ? QString(key) : m_path + u'.' + key;
}

QString JsonObjectReader::elementPath(QLatin1StringView key, qsizetype index) const
{
    return memberPath(key) + u'[' + QString::number(index) + u']';
}

} // namespace talvor
