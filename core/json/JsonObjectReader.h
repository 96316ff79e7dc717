#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "core/json/JsonDecodeError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace talvor {

// Reads the members of one JSON object into typed values, the way the decoders of the
// program's payloads need it: a missing required key, a null required value or a value of
// another JSON type is an error; keys that are not read are ignored; an integer must be a
// whole number within 64 bits (1.0 and 1e3 are whole numbers). Optional members may be
// missing or null. Dates are numbers, the seconds since 2001-01-01T00:00:00Z; UUIDs their
// 36-character text. The first error sticks: later reads give default values, and result()
// reports it.
class JsonObjectReader {
public:
    // `path` names the object in errors ("revisions[2]"); empty for the payload itself.
    explicit JsonObjectReader(const QJsonValue &value, QString path = {});

    QString string(QLatin1StringView key);
    // Absent or null gives none.
    std::optional<QString> optionalString(QLatin1StringView key);
    qint64 integer(QLatin1StringView key);
    // An integer of at least 0; a negative one is corrupted data.
    quint64 unsignedInteger(QLatin1StringView key);
    std::optional<qint64> optionalInteger(QLatin1StringView key);
    double number(QLatin1StringView key);
    std::optional<double> optionalNumber(QLatin1StringView key);
    bool boolean(QLatin1StringView key);
    std::optional<bool> optionalBoolean(QLatin1StringView key);
    Date date(QLatin1StringView key) { return Date(number(key)); }
    std::optional<Date> optionalDate(QLatin1StringView key);
    QUuid uuid(QLatin1StringView key);
    QStringList strings(QLatin1StringView key);
    QJsonArray array(QLatin1StringView key);
    QJsonObject object(QLatin1StringView key);

    // A nested value read by `decode(const QJsonValue &, const QString &path)`, which returns
    // Result<T, JsonDecodeError>.
    template <typename T, typename Decode>
    T value(QLatin1StringView key, Decode decode)
    {
        const std::optional<QJsonValue> member = required(key);
        return member ? take<T>(decode(*member, memberPath(key))) : T{};
    }

    template <typename T, typename Decode>
    std::optional<T> optionalValue(QLatin1StringView key, Decode decode)
    {
        return hasValue(key) ? std::optional<T>(value<T>(key, decode)) : std::nullopt;
    }

    // An array of nested values, each read by `decode` as above.
    template <typename T, typename Decode>
    QList<T> values(QLatin1StringView key, Decode decode)
    {
        QList<T> list;
        const std::optional<QJsonArray> elements = requiredArray(key);
        if (!elements)
            return list;
        list.reserve(elements->size());
        for (qsizetype i = 0; i < elements->size() && !m_error; ++i)
            list.append(take<T>(decode(elements->at(i), elementPath(key, i))));
        return list;
    }

    // Marks the member `key`, which has the right JSON type, as holding a value that cannot
    // be used.
    void failDataCorrupted(QLatin1StringView key, const QString &detail);
    void reject(QLatin1StringView key, const QString &detail) { failDataCorrupted(key, detail); }

    const std::optional<JsonDecodeError> &error() const { return m_error; }

    // `value` when every read succeeded, the first error otherwise.
    template <typename T>
    Result<T, JsonDecodeError> result(T value) const
    {
        if (m_error)
            return Failure{*m_error};
        return value;
    }

private:
    template <typename T>
    T take(Result<T, JsonDecodeError> decoded)
    {
        if (!decoded) {
            m_error = decoded.error();
            return T{};
        }
        return std::move(decoded).value();
    }

    // Whether the member is there and not null.
    bool hasValue(QLatin1StringView key) const;
    // The member, or none after recording why it is missing.
    std::optional<QJsonValue> required(QLatin1StringView key);
    std::optional<QJsonArray> requiredArray(QLatin1StringView key);
    void fail(JsonDecodeError::Kind kind, QString path, QString detail);
    QString memberPath(QLatin1StringView key) const;
    QString elementPath(QLatin1StringView key, qsizetype index) const;

    QJsonObject m_object;
    QString m_path;
    std::optional<JsonDecodeError> m_error;
};

} // namespace talvor
