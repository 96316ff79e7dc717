#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/objectstore/EntityDescription.h"

#include <QList>
#include <QString>

namespace talvor {

// The SQL of one entity's table: the table is named after the entity, its key column is
// "Z_PK" and each attribute is a column of its own name. Names are quoted, values are
// always parameters.
class EntitySql {
public:
    EntitySql() = delete;

    static QString quoted(const QString &name);

    // SELECT of the key and every attribute in order, after `where`, by key; with `limited`
    // the last parameter is the LIMIT.
    static QString select(const EntityDescription &entity, const QString &where, bool limited);
    // INSERT of every attribute in order.
    static QString insert(const EntityDescription &entity);
    // UPDATE of the attributes at `attributeIndexes`, in that order, then the key.
    static QString update(const EntityDescription &entity, const QList<int> &attributeIndexes);
    static QString remove(const EntityDescription &entity);

    // Creates what the entity needs and the database lacks: the table, columns (filled with
    // the attribute's default value) and indexes.
    static Result<void, SqliteError> addMissingSchema(SqliteDatabase &database, const EntityDescription &entity);
    // Whether the table has the key and every attribute with its column type; the problem otherwise.
    static Result<void, QString> checkSchema(SqliteDatabase &database, const EntityDescription &entity);

    // Whether the database holds tables of its own (any table that SQLite did not make).
    static Result<bool, SqliteError> hasTables(SqliteDatabase &database);
};

} // namespace talvor
