/*
 * Wraps one prepared statement through its cycle of binding, stepping, reading columns and
 * rewinding. runWith and eachRow do the whole cycle: they reset, bind through bindAll, then step
 * until the statement finishes or fails. Callers who use bind and step directly must keep that
 * order themselves and read columns only while a row is current. Failures are built from the
 * connection's last error, so they are taken right after the failing call.
 */
#include "core/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

namespace talvor {

SqliteStatement::~SqliteStatement()
{
    // A moved-from statement holds null here, which sqlite3_finalize accepts as a no-op.
    sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr)), m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    // Without this check a self-move would finalize the statement and then store the dangling
    // pointer back.
    if (this != &other) {
        // The statement held so far must be finalized before its pointer is overwritten, or it
        // would leak and keep the connection from closing.
        sqlite3_finalize(m_statement);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

Result<void, SqliteError> SqliteStatement::bind(int index, const SqliteValue &value)
{
    const int rc = std::visit(
        [&](const auto &v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return sqlite3_bind_null(m_statement, index);
            } else if constexpr (std::is_same_v<T, qint64>) {
                return sqlite3_bind_int64(m_statement, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(m_statement, index, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray utf8 = v.toUtf8();
                // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is
                // destroyed when this branch returns. The explicit byte count keeps text with
                // embedded zero characters whole.
                return sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                // A null QByteArray would bind NULL; an empty blob stays a blob.
                return sqlite3_bind_blob64(m_statement, index, v.isEmpty() ? "" : v.constData(),
                                           sqlite3_uint64(v.size()), SQLITE_TRANSIENT);
            }
        },
        value);
    if (rc != SQLITE_OK)
        return Failure{error(rc)};
    return {};
}

Result<void, SqliteError> SqliteStatement::bindAll(const QList<SqliteValue> &values)
{
    // List positions start at 0 and parameters at 1, so values[0] goes to parameter 1. The first
    // failure stops the loop with the earlier parameters already bound. Parameters beyond the end
    // of the list keep their previous binding.
    for (int i = 0; i < values.size(); ++i) {
        if (auto bound = bind(i + 1, values[i]); !bound)
            return bound;
    }
    return {};
}

Result<bool, SqliteError> SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    return Failure{error(rc)};
}

Result<void, SqliteError> SqliteStatement::run()
{
    for (;;) {
        auto stepped = step();
        if (!stepped)
            return Failure{stepped.error()};
        if (!*stepped)
            return {};
    }
}

Result<void, SqliteError> SqliteStatement::runWith(const QList<SqliteValue> &values)
{
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the rewind
    // comes before bindAll.
    reset();
    if (auto bound = bindAll(values); !bound)
        return bound;
    return run();
}

Result<void, SqliteError> SqliteStatement::eachRow(const QList<SqliteValue> &values,
                                                   const std::function<void(const SqliteStatement &)> &visit)
{
    reset();
    if (auto bound = bindAll(values); !bound)
        return bound;
    for (;;) {
        auto row = step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            return {};
        // The row is current only during this call, as the next step replaces it. What text() and
        // blob() return are copies, so a visitor may keep them.
        visit(*this);
    }
}

void SqliteStatement::reset()
{
    // The result repeats the last step's error, which that step already reported.
    sqlite3_reset(m_statement);
}

void SqliteStatement::clearBindings()
{
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

SqliteStatement::ColumnType SqliteStatement::columnType(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Real;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its size: sqlite3_column_text may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted bytes. A NULL column gives a null pointer and
    // size 0, hence a null QString.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    const void *bytes = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // SQLite returns a null pointer for both NULL and a zero-length blob. The column type tells
    // them apart: the blob becomes an empty but non-null QByteArray, NULL a null one.
    if (!bytes)
        return size == 0 && sqlite3_column_type(m_statement, column) == SQLITE_BLOB ? QByteArray("") : QByteArray();
    return QByteArray(static_cast<const char *>(bytes), size);
}

SqliteValue SqliteStatement::value(int column) const
{
    // The type is asked for before any getter runs, because a getter may convert the column and
    // leave its reported type undefined.
    switch (columnType(column)) {
    case ColumnType::Integer:
        return int64(column);
    case ColumnType::Real:
        return real(column);
    case ColumnType::Text:
        return text(column);
    case ColumnType::Blob:
        return blob(column);
    case ColumnType::Null:
        break;
    }
    return nullptr;
}

QString SqliteStatement::sql() const
{
    return QString::fromUtf8(sqlite3_sql(m_statement));
}

} // namespace talvor
