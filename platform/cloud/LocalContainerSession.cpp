/*
 * Runs the statements of one transaction through a cache of prepared statements that outlives the
 * session, and hands out the numbers of the change order. The first error sticks: query() then
 * gives an empty Query whose next() is false, so callers can run several statements and leave the
 * check to the end. Numbers are counted in memory and reach the container row only through
 * finish(), which has to run before the commit.
 */
#include "platform/cloud/LocalContainerSession.h"

#include <sqlite3.h>

namespace talvor {

// The statement stays in the cache, so it must not keep its position or its bound values for the
// next user of the same SQL.
LocalContainerSession::Query::~Query()
{
    if (m_statement) {
        m_statement->reset();
        m_statement->clearBindings();
    }
}

bool LocalContainerSession::Query::next()
{
    if (!m_statement || m_session.failed())
        return false;
    Result<bool, SqliteError> row = m_statement->step();
    if (!row) {
        m_session.fail(row.error());
        return false;
    }
    return *row;
}

void LocalContainerSession::Query::run()
{
    while (next()) {}
}

// The SQL text is the cache key, so values belong in `parameters`; written into the text, each
// would add a statement. Two queries with the same text share one statement, so the first must be
// gone before the second starts.
LocalContainerSession::Query LocalContainerSession::query(const QString &sql, const QList<SqliteValue> &parameters)
{
    if (failed())
        return Query(*this, nullptr);
    auto found = m_statements.find(sql);
    if (found == m_statements.end()) {
        Result<SqliteStatement, SqliteError> prepared = m_database.prepare(sql);
        if (!prepared) {
            fail(prepared.error());
            return Query(*this, nullptr);
        }
        found = m_statements.emplace(sql, std::move(prepared).value()).first;
    }
    if (Result<void, SqliteError> bound = found->second.bindAll(parameters); !bound) {
        fail(bound.error());
        found->second.clearBindings();
        return Query(*this, nullptr);
    }
    // The pointer stays valid while the cache grows, as std::unordered_map does not move its
    // elements on a rehash.
    return Query(*this, &found->second);
}

// A null column and a failed query give none as well; failed() tells the failure apart.
std::optional<qint64> LocalContainerSession::integer(const QString &sql, const QList<SqliteValue> &parameters)
{
    Query row = query(sql, parameters);
    if (!row.next() || row.isNull(0))
        return std::nullopt;
    return row.int64(0);
}

void LocalContainerSession::fail(const SqliteError &error)
{
    if (!m_error)
        m_error = cloudError(error);
}

LocalContainerSession::Account LocalContainerSession::account()
{
    Account account;
    // The LEFT JOIN keeps the status readable when account_user is null or matches no user; the
    // user then stays unset.
    Query row = query(QStringLiteral("SELECT c.account_status, c.account_user, u.record_name FROM container c "
                                     "LEFT JOIN users u ON u.id = c.account_user WHERE c.id = 1"));
    if (!row.next())
        return account;
    account.status = CloudAccountStatus(row.int64(0));
    if (!row.isNull(1) && !row.isNull(2)) {
        account.userID = row.int64(1);
        account.userRecordName = row.text(2);
    }
    return account;
}

void LocalContainerSession::loadSequence()
{
    // After a failed read the fallback 1 only gives callers a number to go on with, as the
    // transaction is rolled back.
    if (!m_nextSequence)
        m_nextSequence = integer(QStringLiteral("SELECT next_sequence FROM container WHERE id = 1")).value_or(1);
}

// With 5 stored, two calls return 5 and 6, lastSequence() then gives 6, and finish() stores 7.
// After a rollback the stored 5 stands and the numbers are given out again.
qint64 LocalContainerSession::nextSequence()
{
    Q_ASSERT(m_writing);
    loadSequence();
    m_sequenceChanged = true;
    return (*m_nextSequence)++;
}

qint64 LocalContainerSession::lastSequence()
{
    loadSequence();
    return *m_nextSequence - 1;
}

void LocalContainerSession::finish()
{
    if (m_sequenceChanged)
        query(QStringLiteral("UPDATE container SET next_sequence = ?1 WHERE id = 1"), {*m_nextSequence}).run();
}

CloudError LocalContainerSession::cloudError(const SqliteError &error)
{
    // Busy and locked are passing states, so they carry a retry delay of one second; a full disk
    // or database is reported as an exceeded quota.
    switch (error.primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
        CloudError busy = CloudError::make(CloudErrorCode::ServiceUnavailable, error.description());
        busy.retryAfterSeconds = 1;
        return busy;
    }
    case SQLITE_FULL:
        return CloudError::make(CloudErrorCode::QuotaExceeded, error.description());
    default:
        return CloudError::make(CloudErrorCode::InternalError, error.description());
    }
}

} // namespace talvor
