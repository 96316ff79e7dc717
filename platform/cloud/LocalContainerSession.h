#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "core/sqlite/SqliteStatement.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudError.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

namespace talvor {

// One transaction on a container file, held by one thread. The first SQLite failure is
// kept: later queries do nothing, and the transaction ends with that error.
class LocalContainerSession {
public:
    // A cached statement, reset when the query goes away.
    class Query {
    public:
        Query(LocalContainerSession &session, SqliteStatement *statement) : m_session(session), m_statement(statement)
        {
        }
        ~Query();
        Query(const Query &) = delete;
        Query &operator=(const Query &) = delete;

        // The next row; false at the end and after a failure.
        bool next();
        // Runs a statement that returns no rows.
        void run();

        qint64 int64(int column) const { return m_statement->int64(column); }
        double real(int column) const { return m_statement->real(column); }
        QString text(int column) const { return m_statement->text(column); }
        QByteArray blob(int column) const { return m_statement->blob(column); }
        bool isNull(int column) const { return m_statement->isNull(column); }

    private:
        LocalContainerSession &m_session;
        SqliteStatement *m_statement;
    };

    struct Account {
        CloudAccountStatus status = CloudAccountStatus::NoAccount;
        // The signed-in user's row and record name; none while signed out.
        std::optional<qint64> userID;
        QString userRecordName;
    };

    LocalContainerSession(SqliteDatabase &database, std::unordered_map<QString, SqliteStatement> &statements,
                          bool writing)
        : m_database(database), m_statements(statements), m_writing(writing)
    {
    }

    Query query(const QString &sql, const QList<SqliteValue> &parameters = {});
    // The value of the first column of the first row; none without a row.
    std::optional<qint64> integer(const QString &sql, const QList<SqliteValue> &parameters = {});

    bool failed() const { return m_error.has_value(); }
    const std::optional<CloudError> &error() const { return m_error; }
    void fail(const SqliteError &error);

    Account account();
    // A new number of the container's change order; writing sessions only.
    qint64 nextSequence();
    // The number of the last change committed, or allocated in this session.
    qint64 lastSequence();
    // Writes back the numbers allocated.
    void finish();

    static CloudError cloudError(const SqliteError &error);

private:
    void loadSequence();

    SqliteDatabase &m_database;
    std::unordered_map<QString, SqliteStatement> &m_statements;
    const bool m_writing;
    std::optional<qint64> m_nextSequence;
    bool m_sequenceChanged = false;
    std::optional<CloudError> m_error;
};

} // namespace talvor
