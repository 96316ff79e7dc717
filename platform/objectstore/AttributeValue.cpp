/*
 * Converts attribute values to and from SQLite's storage classes. Writing goes by the alternative
 * a value holds, while reading needs the attribute's type, since SQLite keeps Boolean and integer
 * alike, and double and date alike.
 */
#include "platform/objectstore/AttributeValue.h"

namespace talvor {

// A bool, for example, has index 3, which is Boolean (2) plus 1. An absent value fits every type;
// whether an attribute may lack one is not decided here.
bool holdsType(const AttributeValue &value, AttributeType type)
{
    // The alternatives after std::monostate follow the order of AttributeType.
    return std::holds_alternative<std::monostate>(value) || value.index() == std::size_t(type) + 1;
}

SqliteValue toSqliteValue(const AttributeValue &value)
{
    return std::visit(
        [](const auto &v) -> SqliteValue {
            using T = std::decay_t<decltype(v)>;
            // The branches are chosen at compile time, so the last one has to compile just for
            // text, double, integer and data, which pass unchanged.
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, bool>)
                return qint64(v ? 1 : 0);
            else if constexpr (std::is_same_v<T, Date>)
                return v.secondsSinceReference();
            else
                return v;
        },
        value);
}

AttributeValue readAttributeValue(const SqliteStatement &statement, int column, AttributeType type)
{
    using Column = SqliteStatement::ColumnType;
    // The class of the stored value is asked, not the column's declared type, because SQLite can
    // keep other classes in a column.
    const Column stored = statement.columnType(column);
    const bool numeric = stored == Column::Integer || stored == Column::Real;
    switch (type) {
    case AttributeType::Text:
        if (stored == Column::Text)
            return statement.text(column);
        break;
    case AttributeType::Double:
        // An integer is accepted as well, so a stored 3 reads as 3.0.
        if (numeric)
            return statement.real(column);
        break;
    case AttributeType::Boolean:
        if (stored == Column::Integer)
            return statement.int64(column) != 0;
        break;
    case AttributeType::Integer:
        if (stored == Column::Integer)
            return statement.int64(column);
        break;
    case AttributeType::Date:
        if (numeric)
            return Date(statement.real(column));
        break;
    case AttributeType::Data:
        if (stored == Column::Blob)
            return statement.blob(column);
        break;
    }
    // Reached when the stored class does not fit the type, and for NULL.
    return std::monostate{};
}

// The names are upper case because EntitySql::checkSchema() compares them with declared types it
// has turned to upper case.
QString columnTypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::Text:
        return QStringLiteral("TEXT");
    case AttributeType::Double:
    case AttributeType::Date:
        return QStringLiteral("REAL");
    case AttributeType::Boolean:
    case AttributeType::Integer:
        return QStringLiteral("INTEGER");
    case AttributeType::Data:
        return QStringLiteral("BLOB");
    }
    return {};
}

} // namespace talvor
