/*
 * Builds the statements for an entity's table and brings the table itself up to what the entity
 * describes. The order of the entity's attributes ties it together: column lists, parameter marks
 * and result columns follow it, so callers bind and read by position. addMissingSchema() and
 * checkSchema() both start from columnsOf(), which reads the table's present columns; the first
 * changes the database, the second just reports the first mismatch.
 */
#include "platform/objectstore/EntitySql.h"

#include <QHash>
#include <QStringList>

namespace talvor {
namespace {

const QString keyColumn = QStringLiteral("Z_PK");

// select() puts the key before this list, so attribute i is read from result column i + 1.
QString columnList(const EntityDescription &entity)
{
    QStringList columns;
    for (const AttributeDescription &attribute : entity.attributes())
        columns.append(EntitySql::quoted(attribute.name));
    return columns.join(QStringLiteral(", "));
}

// Quoted after joining, so entity Note and attribute title give one name, "Note_title".
QString indexName(const EntityDescription &entity, const AttributeDescription &attribute)
{
    return EntitySql::quoted(entity.name() + u'_' + attribute.name);
}

// Column name -> declared type, empty when the table does not exist.
Result<QHash<QString, QString>, SqliteError> columnsOf(SqliteDatabase &database, const EntityDescription &entity)
{
    auto info = database.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    if (!info)
        return Failure{info.error()};
    if (auto bound = info->bind(1, entity.name()); !bound)
        return Failure{bound.error()};
    QHash<QString, QString> columns;
    for (;;) {
        auto row = info->step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            return columns;
        // Upper case, so that a column declared as "text" matches the TEXT of columnTypeName().
        columns.insert(info->text(0), info->text(1).toUpper());
    }
}

} // namespace

QString EntitySql::quoted(const QString &name)
{
    // A quote inside the name is doubled: a"b becomes "a""b".
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString EntitySql::select(const EntityDescription &entity, const QString &where, bool limited)
{
    // One arg() call fills all the places at once, so a percent sign in a name or in `where` is
    // not taken for a place marker. `where` brings its own WHERE keyword, or is empty.
    QString sql = QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %1")
                      .arg(keyColumn, columnList(entity), quoted(entity.name()), where);
    if (limited)
        sql += QStringLiteral(" LIMIT ?");
    return sql;
}

QString EntitySql::insert(const EntityDescription &entity)
{
    // The key is not among the columns, so SQLite assigns it.
    QStringList marks;
    for (qsizetype i = 0; i < entity.attributes().size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(entity.name()), columnList(entity), marks.join(QStringLiteral(", ")));
}

// For indexes 2 and 0, parameters 1 and 2 are those attributes' values and parameter 3 is the key.
// The list must not be empty, as SQL has no empty SET.
QString EntitySql::update(const EntityDescription &entity, const QList<int> &attributeIndexes)
{
    QStringList assignments;
    for (int index : attributeIndexes)
        assignments.append(quoted(entity.attributes()[index].name) + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
        .arg(quoted(entity.name()), assignments.join(QStringLiteral(", ")), keyColumn);
}

QString EntitySql::remove(const EntityDescription &entity)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(entity.name()), keyColumn);
}

Result<void, SqliteError> EntitySql::addMissingSchema(SqliteDatabase &database, const EntityDescription &entity)
{
    auto existing = columnsOf(database, entity);
    if (!existing)
        return Failure{existing.error()};
    const QString table = quoted(entity.name());
    // A table has at least one column, so an empty map means there is no table.
    if (existing->isEmpty()) {
        // INTEGER PRIMARY KEY makes the column SQLite's own row id, which is what lets insert()
        // leave it out.
        QStringList columns{keyColumn + QStringLiteral(" INTEGER PRIMARY KEY")};
        for (const AttributeDescription &attribute : entity.attributes())
            columns.append(quoted(attribute.name) + u' ' + columnTypeName(attribute.type));
        if (auto created = database.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
            !created)
            return created;
    } else {
        for (const AttributeDescription &attribute : entity.attributes()) {
            // A column that exists is left as it is, even with another type; checkSchema() reports
            // that.
            if (existing->contains(attribute.name))
                continue;
            const QString column = quoted(attribute.name);
            if (auto added = database.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                               .arg(table, column, columnTypeName(attribute.type)));
                !added)
                return added;
            // Rows that already exist hold NULL in an added column, which is already right for an
            // attribute without a default.
            if (std::holds_alternative<std::monostate>(attribute.defaultValue))
                continue;
            // Fills every row: the column is new, so there is no value to overwrite.
            auto fill = database.prepare(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column));
            if (!fill)
                return Failure{fill.error()};
            if (auto bound = fill->bind(1, toSqliteValue(attribute.defaultValue)); !bound)
                return bound;
            if (auto filled = fill->run(); !filled)
                return filled;
        }
    }
    // Comes after the columns, since an index can be made only on a column that exists. IF NOT
    // EXISTS lets this run again on a complete table.
    for (const AttributeDescription &attribute : entity.attributes()) {
        if (!attribute.indexed)
            continue;
        if (auto indexed = database.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                             .arg(indexName(entity, attribute), table, quoted(attribute.name)));
            !indexed)
            return indexed;
    }
    return {};
}

Result<void, QString> EntitySql::checkSchema(SqliteDatabase &database, const EntityDescription &entity)
{
    auto columns = columnsOf(database, entity);
    if (!columns)
        return Failure{columns.error().description()};
    if (columns->isEmpty())
        return Failure{QStringLiteral("no table %1").arg(entity.name())};
    // A missing key column gives an empty type here, so one comparison covers both a missing and a
    // wrongly typed key.
    if (columns->value(keyColumn) != u"INTEGER")
        return Failure{QStringLiteral("table %1 has no key column %2").arg(entity.name(), keyColumn)};
    // Columns the entity does not know are not looked at, so a table with more columns passes.
    for (const AttributeDescription &attribute : entity.attributes()) {
        const auto column = columns->constFind(attribute.name);
        if (column == columns->constEnd())
            return Failure{QStringLiteral("table %1 has no column %2").arg(entity.name(), attribute.name)};
        if (*column != columnTypeName(attribute.type))
            return Failure{QStringLiteral("column %1.%2 is %3, not %4")
                               .arg(entity.name(), attribute.name, *column, columnTypeName(attribute.type))};
    }
    return {};
}

Result<bool, SqliteError> EntitySql::hasTables(SqliteDatabase &database)
{
    // The underscore is a wildcard in LIKE, hence the escape: without it a table named
    // sqlite3notes would be taken for one of SQLite's own.
    auto tables = database.prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    if (!tables)
        return Failure{tables.error()};
    auto row = tables->step();
    if (!row)
        return Failure{row.error()};
    return *row && tables->int64(0) > 0;
}

} // namespace talvor
