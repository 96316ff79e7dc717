/*
 * Copies a present value into the caller's object, replacing a value already under that key; an
 * empty optional leaves the object untouched, so an older value stays.
 */
#include "core/json/JsonWriting.h"

namespace talvor {

void insertOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<Date> &value)
{
    // Stored as a JSON number, the form JsonObjectReader::date() reads back.
    if (value)
        object.insert(key, value->secondsSinceReference());
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<QJsonObject> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace talvor
