#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/cloud/CloudError.h"
#include "platform/cloud/LocalContainerSession.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace talvor {

// The SQLite file of one local container: zones, records, change tags, tombstones, the change
// order and the account. Several connections, in this process or others, may have it open:
// it runs in WAL mode, waits for locks, and takes the write lock when a write begins.
// Thread-safe: one session at a time per connection.
class LocalContainerFile {
public:
    // Opens or creates the file (0600, in a 0700 folder) for `identifier`; a file of another
    // container, of a newer layout or that fails its check is refused and left as it is. A new
    // file signs in under the user kept beside it (LocalUserIdentity), or a new one. Temporary
    // files that interrupted writes left in the folder are removed.
    static Result<std::unique_ptr<LocalContainerFile>, CloudError> open(const QString &path, const QString &identifier);

    const QString &path() const { return m_path; }
    // Random text fixed when the file was created; change tokens carry it.
    const QString &identity() const { return m_identity; }

    // Runs `work` in a read transaction, which sees one state of the file throughout.
    template <typename T>
    Result<T, CloudError> read(const std::function<Result<T, CloudError>(LocalContainerSession &)> &work)
    {
        return transact<T>(false, work);
    }
    // Runs `work` in a write transaction, committed when it succeeds and rolled back otherwise.
    template <typename T>
    Result<T, CloudError> write(const std::function<Result<T, CloudError>(LocalContainerSession &)> &work)
    {
        return transact<T>(true, work);
    }

private:
    LocalContainerFile(QString path, SqliteDatabase database) : m_path(std::move(path)), m_database(std::move(database))
    {
    }

    template <typename T>
    Result<T, CloudError> transact(bool writing,
                                   const std::function<Result<T, CloudError>(LocalContainerSession &)> &work);
    Result<void, CloudError> begin(bool writing);
    Result<void, CloudError> end(bool commit);
    Result<void, CloudError> prepare(const QString &identifier);
    // Writes the identity file beside an existing container file that has none.
    Result<void, CloudError> keepUserIdentity(LocalContainerSession &session, const QString &identityPath);

    const QString m_path;
    QString m_identity;
    QMutex m_mutex;
    SqliteDatabase m_database;
    std::unordered_map<QString, SqliteStatement> m_statements;
};

template <typename T>
Result<T, CloudError>
LocalContainerFile::transact(bool writing, const std::function<Result<T, CloudError>(LocalContainerSession &)> &work)
{
    QMutexLocker lock(&m_mutex);
    if (Result<void, CloudError> begun = begin(writing); !begun)
        return Failure{begun.error()};
    LocalContainerSession session(m_database, m_statements, writing);
    Result<T, CloudError> result = work(session);
    if (result)
        session.finish();
    if (session.failed()) {
        // The session's error is the one to report, whatever the ROLLBACK answers.
        std::ignore = end(false);
        return Failure{*session.error()};
    }
    if (Result<void, CloudError> ended = end(result.hasValue()); !ended)
        return Failure{ended.error()};
    return result;
}

} // namespace talvor
