#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <variant>

namespace talvor {

// One SQLite value: NULL, a 64-bit integer, a double, text or a blob. Built from `nullptr`,
// any integer (bool included), a double, a QString or a QByteArray.
using SqliteValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

} // namespace talvor
