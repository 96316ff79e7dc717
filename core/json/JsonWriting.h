#pragma once

#include "core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talvor {

// Writes an optional member: its value when there is one, no key otherwise. Dates are
// written as the seconds since 2001-01-01T00:00:00Z.
void insertOptional(QJsonObject &object, const QString &key, const std::optional<QString> &value);
void insertOptional(QJsonObject &object, const QString &key, const std::optional<qint64> &value);
void insertOptional(QJsonObject &object, const QString &key, const std::optional<bool> &value);
void insertOptional(QJsonObject &object, const QString &key, const std::optional<Date> &value);
void insertOptional(QJsonObject &object, const QString &key, const std::optional<QJsonObject> &value);

} // namespace talvor
