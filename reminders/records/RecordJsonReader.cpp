/*
 * Reads optional and UUID members out of a JSON object and writes optional values back into one.
 * Reading tests for the member first and only then hands the key to the typed readers; writing
 * leaves out a key without a value, which reading takes as none again.
 */
#include "reminders/records/RecordJsonReader.h"

#include "core/UuidText.h"

namespace talvor {

using namespace Qt::StringLiterals;

// A value that is not an object gives an empty `m_object`, so every optional read then answers
// none.
RecordJsonReader::RecordJsonReader(const QJsonValue &value, const QString &path)
    : m_object(value.toObject()), m_reader(value, path)
{
}

bool RecordJsonReader::present(QLatin1StringView key) const
{
    const QJsonValue member = m_object.value(key);
    return !member.isUndefined() && !member.isNull();
}

std::optional<double> RecordJsonReader::optionalNumber(QLatin1StringView key)
{
    // Whatever the reader returns for a present member comes back engaged; none means only missing
    // or null.
    return present(key) ? std::optional(m_reader.number(key)) : std::nullopt;
}

std::optional<bool> RecordJsonReader::optionalBoolean(QLatin1StringView key)
{
    return present(key) ? std::optional(m_reader.boolean(key)) : std::nullopt;
}

std::optional<Date> RecordJsonReader::optionalDate(QLatin1StringView key)
{
    return present(key) ? std::optional(date(key)) : std::nullopt;
}

QUuid RecordJsonReader::uuid(QLatin1StringView key)
{
    const QString text = string(key);
    const std::optional<QUuid> parsed = parseUuidText(text);
    if (!parsed) {
        reject(key, u"Attempted to decode UUID from invalid UUID string."_s);
        // The null UUID is just a placeholder after `reject`.
        return {};
    }
    return *parsed;
}

void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<QString> &value)
{
    // Without a value, an entry already under `key` stays as it was.
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<Date> &value)
{
    if (value)
        object.insert(key, value->secondsSinceReference());
}

void insertOptional(QJsonObject &object, QLatin1StringView key, const std::optional<QJsonObject> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace talvor
