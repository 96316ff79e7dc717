#include "core/sqlite/SqliteTransaction.h"

#include "core/sqlite/SqliteDatabase.h"

#include <sqlite3.h>

#include <tuple>
#include <utility>

namespace talvor {
namespace {

QString beginStatement(SqliteTransaction::Kind kind)
{
    switch (kind) {
    case SqliteTransaction::Kind::Deferred:
        return QStringLiteral("BEGIN DEFERRED");
    case SqliteTransaction::Kind::Immediate:
        return QStringLiteral("BEGIN IMMEDIATE");
    case SqliteTransaction::Kind::Exclusive:
        return QStringLiteral("BEGIN EXCLUSIVE");
    }
    Q_UNREACHABLE();
}

SqliteError ended()
{
    return SqliteError::withMessage(SQLITE_MISUSE, QStringLiteral("the transaction has already ended"));
}

} // namespace

Result<SqliteTransaction, SqliteError> SqliteTransaction::begin(SqliteDatabase &database, Kind kind)
{
    if (auto begun = database.exec(beginStatement(kind)); !begun)
        return Failure{begun.error()};
    return SqliteTransaction(database);
}

SqliteTransaction::~SqliteTransaction()
{
    // An unfinished transaction is abandoned; a failed ROLLBACK leaves nothing to report to,
    // and SQLite rolls an open transaction back when the connection closes.
    if (m_database)
        std::ignore = rollback();
}

SqliteTransaction::SqliteTransaction(SqliteTransaction &&other) noexcept
    : m_database(std::exchange(other.m_database, nullptr))
{
}

Result<void, SqliteError> SqliteTransaction::commit()
{
    SqliteDatabase *database = std::exchange(m_database, nullptr);
    if (!database)
        return Failure{ended()};
    auto committed = database->exec(QStringLiteral("COMMIT"));
    // A COMMIT that failed with SQLITE_BUSY leaves the transaction open.
    // The COMMIT's error is the one to report, whatever the ROLLBACK answers.
    if (!committed && database->inTransaction())
        std::ignore = database->exec(QStringLiteral("ROLLBACK"));
    return committed;
}

Result<void, SqliteError> SqliteTransaction::rollback()
{
    SqliteDatabase *database = std::exchange(m_database, nullptr);
    if (!database)
        return Failure{ended()};
    // An I/O error or a full disk may already have rolled the transaction back.
    if (!database->inTransaction())
        return {};
    return database->exec(QStringLiteral("ROLLBACK"));
}

} // namespace talvor
