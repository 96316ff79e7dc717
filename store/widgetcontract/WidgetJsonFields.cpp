/*
 * Reads typed fields from a JSON object and gathers failures in one flag instead of reporting
 * each. The typed readers pass a QJsonValue type test to one of two shared helpers, which clear
 * the flag on a mismatch. The flag is never set back, so a caller can read all fields first and
 * must then ask isValid before using them.
 */
#include "store/widgetcontract/WidgetJsonFields.h"

namespace talvor {

QJsonValue WidgetJsonReader::required(const QString &key, bool (QJsonValue::*isType)() const)
{
    // A missing key yields an undefined value, which fails each type test used here, as null does.
    // The null value returned then converts to an empty string, false, 0 or an empty container,
    // which only isValid tells from real data.
    const QJsonValue value = m_object.value(key);
    if (!(value.*isType)()) {
        m_valid = false;
        return {};
    }
    return value;
}

std::optional<QJsonValue> WidgetJsonReader::optional(const QString &key, bool (QJsonValue::*isType)() const)
{
    const QJsonValue value = m_object.value(key);
    // A missing key and null leave the flag alone; a wrong type gives the same empty result but
    // clears it.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!(value.*isType)()) {
        m_valid = false;
        return std::nullopt;
    }
    return value;
}

QString WidgetJsonReader::requiredString(const QString &key)
{
    return required(key, &QJsonValue::isString).toString();
}

bool WidgetJsonReader::requiredBool(const QString &key)
{
    return required(key, &QJsonValue::isBool).toBool();
}

Date WidgetJsonReader::requiredDate(const QString &key)
{
    return Date(required(key, &QJsonValue::isDouble).toDouble());
}

QJsonArray WidgetJsonReader::requiredArray(const QString &key)
{
    return required(key, &QJsonValue::isArray).toArray();
}

QJsonObject WidgetJsonReader::requiredObject(const QString &key)
{
    return required(key, &QJsonValue::isObject).toObject();
}

std::optional<QString> WidgetJsonReader::optionalString(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key, &QJsonValue::isString);
    if (!value)
        return std::nullopt;
    return value->toString();
}

std::optional<Date> WidgetJsonReader::optionalDate(const QString &key)
{
    const std::optional<QJsonValue> value = optional(key, &QJsonValue::isDouble);
    if (!value)
        return std::nullopt;
    return Date(value->toDouble());
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    // An empty string is still a value and gets its key; an empty optional leaves the key out,
    // which optionalString reads back as none.
    if (value)
        object.insert(key, *value);
}

void insertOptional(QJsonObject &object, const QString &key, const std::optional<Date> &value)
{
    if (value)
        object.insert(key, value->secondsSinceReference());
}

} // namespace talvor
