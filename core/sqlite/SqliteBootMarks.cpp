/*
 * Builds its SQL from the table and column names given at construction and binds the values. The
 * three statements share one numbering: the running boot is ?1 and the key values follow from ?2
 * in the order of m_keyColumns, so mark() and unmark() with the same key address the same row.
 */
#include "core/sqlite/SqliteBootMarks.h"

#include "core/DurableFile.h"
#include "core/sqlite/SqliteDatabase.h"

using namespace Qt::StringLiterals;

namespace talvor {

SqliteBootMarks::SqliteBootMarks(QString table, QStringList keyColumns)
    : m_table(std::move(table)), m_keyColumns(std::move(keyColumns))
{
}

Result<SqliteBootMarks::Found, SqliteError> SqliteBootMarks::find(SqliteDatabase &database) const
{
    // Names cannot be bound as parameters, so the table name is put into the text as it is and
    // must be a valid SQL identifier.
    auto statement = database.prepare(u"SELECT EXISTS(SELECT 1 FROM %1), EXISTS(SELECT 1 FROM %1 WHERE boot != ?1 OR ?1 = '')"_s
                                          .arg(m_table));
    if (!statement)
        return Failure{statement.error()};
    Found found = Found::None;
    if (auto read = statement->eachRow({bootIdentifier()},
                                       [&](const SqliteStatement &row) {
                                           // The second column is tested first, because a table
                                           // may hold marks of both kinds and one of another boot
                                           // decides the answer.
                                           if (row.int64(1) != 0)
                                               found = Found::OfAnotherBoot;
                                           else if (row.int64(0) != 0)
                                               found = Found::OfThisBoot;
                                       });
        !read)
        return Failure{read.error()};
    return found;
}

Result<void, SqliteError> SqliteBootMarks::mark(SqliteDatabase &database, const QList<SqliteValue> &key) const
{
    QStringList columns{u"boot"_s};
    columns += m_keyColumns;
    QStringList parameters;
    // SQLite numbers parameters from 1. With one key column the statement ends in VALUES(?1, ?2).
    for (qsizetype i = 1; i <= columns.size(); ++i)
        parameters.append(u"?%1"_s.arg(i));
    auto statement = database.prepare(u"INSERT OR IGNORE INTO %1(%2) VALUES(%3)"_s.arg(m_table, columns.join(u", "_s),
                                                                                       parameters.join(u", "_s)));
    if (!statement)
        return Failure{statement.error()};
    // The key needs one value for each key column, behind the boot.
    return statement->runWith(QList<SqliteValue>{bootIdentifier()} + key);
}

Result<void, SqliteError> SqliteBootMarks::unmark(SqliteDatabase &database, const QList<SqliteValue> &key) const
{
    QString sql = u"DELETE FROM %1 WHERE boot = ?1"_s.arg(m_table);
    // The first key column, at index 0, compares with ?2.
    for (qsizetype i = 0; i < m_keyColumns.size(); ++i)
        sql += u" AND %1 = ?%2"_s.arg(m_keyColumns[i]).arg(i + 2);
    auto statement = database.prepare(sql);
    if (!statement)
        return Failure{statement.error()};
    return statement->runWith(QList<SqliteValue>{bootIdentifier()} + key);
}

} // namespace talvor
