#pragma once

#include "core/Date.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace talvor {

// Reads the fields of one object of the widget files by their rules: a required key must be
// present with its type; an optional key may be missing or null; a key of another type makes
// the whole object unreadable (there are no defaults). Keys not asked for are ignored. Dates
// are numbers, the seconds since 2001-01-01T00:00:00Z.
class WidgetJsonReader {
public:
    explicit WidgetJsonReader(QJsonObject object) : m_object(std::move(object)) {}

    QString requiredString(const QString &key);
    bool requiredBool(const QString &key);
    Date requiredDate(const QString &key);
    QJsonArray requiredArray(const QString &key);
    QJsonObject requiredObject(const QString &key);
    std::optional<QString> optionalString(const QString &key);
    std::optional<Date> optionalDate(const QString &key);

    // False once any read above failed.
    bool isValid() const { return m_valid; }

private:
    QJsonValue required(const QString &key, bool (QJsonValue::*isType)() const);
    std::optional<QJsonValue> optional(const QString &key, bool (QJsonValue::*isType)() const);

    QJsonObject m_object;
    bool m_valid = true;
};

// Writes an optional field: present with its value, absent without a key.
void insertOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void insertOptional(QJsonObject &object, const QString &key, const std::optional<Date> &value);

} // namespace talvor
