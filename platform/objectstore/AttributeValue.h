#pragma once

#include "core/Date.h"
#include "core/sqlite/SqliteStatement.h"
#include "core/sqlite/SqliteValue.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace talvor {

// The types an attribute of an entity can have, and how each is kept in SQLite: text as
// TEXT, double and date (seconds since 2001-01-01) as REAL, Boolean and integer as INTEGER,
// data as BLOB.
enum class AttributeType { Text, Double, Boolean, Integer, Date, Data };

// One attribute value; std::monostate is "no value" (NULL). The other alternatives are in the
// order of AttributeType.
using AttributeValue = std::variant<std::monostate, QString, double, bool, qint64, Date, QByteArray>;

// Whether `value` is absent or of `type`.
bool holdsType(const AttributeValue &value, AttributeType type);

SqliteValue toSqliteValue(const AttributeValue &value);
// Column `column` of the current row read as `type`; NULL, and a value of a storage class
// that does not fit the type, read as no value.
AttributeValue readAttributeValue(const SqliteStatement &statement, int column, AttributeType type);

// The SQLite column type of `type`.
QString columnTypeName(AttributeType type);

} // namespace talvor
