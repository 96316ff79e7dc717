#pragma once

#include "core/Date.h"
#include "planning/preview/JsonObjectReader.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace talvor {

// Reads the members of one undo record: required members must be there with the right
// type, optional ones may be missing or null, unknown keys are ignored. Dates are seconds
// since 2001, UUIDs their 36-character text. The first error sticks.
class RecordJsonReader {
public:
    explicit RecordJsonReader(const QJsonValue &value, const QString &path = {});

    QString string(QLatin1StringView key) { return m_reader.string(key); }
    std::optional<QString> optionalString(QLatin1StringView key) { return m_reader.optionalString(key); }
    qint64 integer(QLatin1StringView key) { return m_reader.integer(key); }
    std::optional<qint64> optionalInteger(QLatin1StringView key) { return m_reader.optionalInteger(key); }
    double number(QLatin1StringView key) { return m_reader.number(key); }
    std::optional<double> optionalNumber(QLatin1StringView key);
    bool boolean(QLatin1StringView key) { return m_reader.boolean(key); }
    std::optional<bool> optionalBoolean(QLatin1StringView key);
    Date date(QLatin1StringView key) { return Date(number(key)); }
    std::optional<Date> optionalDate(QLatin1StringView key);
    QUuid uuid(QLatin1StringView key);

    template <typename T, typename Decode>
    T value(QLatin1StringView key, Decode decode)
    {
        return m_reader.value<T>(key, decode);
    }
    template <typename T, typename Decode>
    std::optional<T> optionalValue(QLatin1StringView key, Decode decode)
    {
        return present(key) ? std::optional<T>(m_reader.value<T>(key, decode)) : std::nullopt;
    }
    template <typename T, typename Decode>
    QList<T> values(QLatin1StringView key, Decode decode)
    {
        return m_reader.values<T>(key, decode);
    }

    // Fails the member `key` with a value it cannot hold.
    void reject(QLatin1StringView key, const QString &detail) { m_reader.failDataCorrupted(key, detail); }

    template <typename T>
    Result<T, JsonDecodeError> result(T value) const
    {
        return m_reader.result(std::move(value));
    }

private:
    bool present(QLatin1StringView key) const;

    QJsonObject m_object;
    JsonObjectReader m_reader;
};

// Writes the optional members of a record: a value when there is one, no key otherwise.
void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<QString> &value);
void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<qint64> &value);
void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<bool> &value);
void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<Date> &value);
void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<QJsonObject> &value);

} // namespace talvor
