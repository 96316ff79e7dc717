#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteError.h"
#include "core/sqlite/SqliteValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace talvor {

// A prepared statement, finalized when it goes away. Parameters are bound by their 1-based
// index; columns are read by their 0-based index while `step` stands on a row. Move-only;
// it must not outlive its database.
class SqliteStatement {
public:
    enum class ColumnType { Null, Integer, Real, Text, Blob };

    SqliteStatement(sqlite3 *connection, sqlite3_stmt *statement) : m_connection(connection), m_statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    Result<void, SqliteError> bind(int index, const SqliteValue &value);
    // Binds `values` to the parameters 1, 2, ... in order.
    Result<void, SqliteError> bindAll(const QList<SqliteValue> &values);

    // Advances: true when a row is available, false when the statement has finished.
    Result<bool, SqliteError> step();
    // Steps until the statement has finished, for statements that return no rows.
    Result<void, SqliteError> run();
    // Runs the statement anew with `values` bound as `bindAll` binds them.
    Result<void, SqliteError> runWith(const QList<SqliteValue> &values);
    // Runs the statement anew with `values`, calling `visit` on every row it answers.
    Result<void, SqliteError> eachRow(const QList<SqliteValue> &values, const std::function<void(const SqliteStatement &)> &visit);
    // Rewinds so that the statement can run again; bindings stay unless cleared.
    void reset();
    void clearBindings();

    int columnCount() const;
    ColumnType columnType(int column) const;
    bool isNull(int column) const { return columnType(column) == ColumnType::Null; }
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    // The column with the type SQLite stored it in.
    SqliteValue value(int column) const;

    QString sql() const;

private:
    SqliteError error(int resultCode) const { return SqliteError::fromConnection(m_connection, resultCode); }

    sqlite3 *m_connection = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace talvor
