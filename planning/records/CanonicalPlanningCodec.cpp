#include "planning/records/CanonicalPlanningCodec.h"

#include "core/CanonicalJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <algorithm>
#include <cmath>


namespace talvor {
namespace {

// Whether `value` holds a number JSON cannot carry; `path` then names where, from the top.
bool findNonFiniteNumber(const QJsonValue &value, QStringList &path)
{
    if (value.isDouble())
        return !std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (findNonFiniteNumber(array.at(i), path)) {
                path.prepend(u'[' + QString::number(i) + u']');
                return true;
            }
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (findNonFiniteNumber(member.value(), path)) {
                path.prepend(member.key());
                return true;
            }
        }
    }
    return false;
}

QString codingPath(const QStringList &components)
{
    QString path;
    for (const QString &component : components)
        path += path.isEmpty() || component.startsWith(u'[') ? component : u'.' + component;
    return path;
}

bool isInteger(const QJsonValue &value)
{
    return value.toVariant().typeId() == QMetaType::LongLong;
}

// Numbers by exact value, whether Qt keeps them as integers or doubles: 60 equals 60.0, and
// 9007199254740993 does not equal 9007199254740992.0.
bool sameNumber(const QJsonValue &a, const QJsonValue &b)
{
    if (isInteger(a) && isInteger(b))
        return a.toInteger() == b.toInteger();
    if (!isInteger(a) && !isInteger(b))
        return a.toDouble() == b.toDouble();
    const qint64 integer = isInteger(a) ? a.toInteger() : b.toInteger();
    const double number = isInteger(a) ? b.toDouble() : a.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    return std::trunc(number) == number && number >= -limit && number < limit && qint64(number) == integer;
}

// Deep equality of parsed JSON: the same keys, arrays element by element, strings by their
// characters, numbers by value, null only to null.
bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Double:
        return sameNumber(a, b);
    case QJsonValue::Array: {
        const QJsonArray left = a.toArray();
        const QJsonArray right = b.toArray();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameJson(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject left = a.toObject();
        const QJsonObject right = b.toObject();
        if (left.size() != right.size())
            return false;
        for (auto member = left.begin(); member != left.end(); ++member) {
            const auto other = right.constFind(member.key());
            if (other == right.constEnd() || !sameJson(member.value(), other.value()))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}

// How many U+FEFF a JSON text spells: raw in UTF-8, or escaped as "\uFEFF" in either case.
qsizetype spelledByteOrderMarks(QByteArrayView json)
{
    constexpr QByteArrayView raw("\xEF\xBB\xBF");
    qsizetype count = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] == '\\') {
            const QByteArrayView escape = json.sliced(i + 1, std::min<qsizetype>(5, json.size() - i - 1));
            if (escape.compare("ufeff", Qt::CaseInsensitive) == 0)
                ++count;
            // The escaped character is never the backslash of another escape.
            ++i;
        } else if (json.sliced(i).startsWith(raw)) {
            ++count;
            i += raw.size() - 1;
        }
    }
    return count;
}

} // namespace

QString CanonicalDecodeError::description() const
{
    return std::visit(
        [](const auto &error) {
            if constexpr (std::is_same_v<std::decay_t<decltype(error)>, PlanningError>)
                return errorDescription(error);
            else
                return error.description();
        },
        cause);
}

Result<QByteArray, JsonEncodeError> canonicalPlanningJson(const QJsonValue &value)
{
    QByteArray canonical = canonicalJson(value, SlashEscaping::Escaped);
    // The encoder writes a number JSON cannot carry as null, so only a text with "null" in it
    // can hide one; the walk that names where runs for those alone.
    if (canonical.contains("null")) {
        QStringList path;
        if (findNonFiniteNumber(value, path))
            return Failure{JsonEncodeError{codingPath(path)}};
    }
    return canonical;
}

Result<void, CanonicalDecodeError> requireCanonicalForm(const QByteArray &payload, const QJsonValue &parsed,
                                                        const QByteArray &canonical)
{
    if (spelledByteOrderMarks(payload) != spelledByteOrderMarks(canonical))
        return Failure{CanonicalDecodeError{PlanningError::UnsupportedRecord}};
    // The canonical text is read back as written, not kept as the object it was written
    // from: a double such as 6659377578173667840.0 is written 6659377578173668000, which
    // reads back as that integer.
    const QJsonDocument canonicalDocument = QJsonDocument::fromJson(canonical);
    const bool payloadIsObject = parsed.isObject();
    const bool canonicalIsObject = canonicalDocument.isObject();
    if (payloadIsObject != canonicalIsObject
        || (payloadIsObject && !sameJson(parsed, QJsonValue(canonicalDocument.object()))))
        return Failure{CanonicalDecodeError{PlanningError::UnsupportedRecord}};
    return {};
}

} // namespace talvor
