#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteError.h"
#include "core/sqlite/SqliteStatement.h"

#include <QFlags>
#include <QString>

struct sqlite3;

namespace talvor {

// One SQLite connection, closed when it goes away. Move-only; its statements must be gone
// before it is. A connection that may write makes its database file, and the "-wal", "-shm"
// and "-journal" companions it finds, mode 0600 whatever the process's mask, and fails to
// open when it cannot; SQLite gives the companions it creates later the database's mode.
class SqliteDatabase {
public:
    enum class OpenFlag {
        ReadOnly = 0x1,
        ReadWrite = 0x2,
        Create = 0x4,
        // Serialised mode: the connection may be used from several threads.
        FullMutex = 0x8,
    };
    Q_DECLARE_FLAGS(OpenFlags, OpenFlag)

    static Result<SqliteDatabase, SqliteError> open(const QString &path,
                                                   OpenFlags flags = OpenFlags(OpenFlag::ReadWrite) | OpenFlag::Create);
    // A private database that lives in memory until the connection closes.
    static Result<SqliteDatabase, SqliteError> openInMemory();

    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // Runs SQL text of one or more statements that return nothing the caller needs.
    Result<void, SqliteError> exec(const QString &sql);
    // One statement; text after it other than white space is refused.
    Result<SqliteStatement, SqliteError> prepare(const QString &sql);

    // How long a call waits for a lock held by another connection before it fails with SQLITE_BUSY.
    Result<void, SqliteError> setBusyTimeout(int milliseconds);

    // The largest text or blob the connection takes (SQLite's length limit, 1,000,000,000
    // bytes unless lowered); a larger one fails with SQLITE_TOOBIG.
    void setLengthLimit(int bytes);

    // The first column of the first row of one statement as an integer; 0 when it gives no row.
    Result<qint64, SqliteError> firstInteger(const QString &sql);

    // The schema version kept in the database header (PRAGMA user_version).
    Result<int, SqliteError> userVersion();
    Result<void, SqliteError> setUserVersion(int version);

    // PRAGMA quick_check. A database that reports problems fails with SQLITE_CORRUPT and the
    // problems as the message; a file that is no database fails with SQLITE_NOTADB.
    Result<void, SqliteError> quickCheck();

    // Whether closing the last connection of a WAL database checkpoints it and deletes its
    // "-wal" file (the default). Off, the companion files stay as they are.
    Result<void, SqliteError> setCheckpointOnClose(bool checkpoint);
    // Puts on the disk what the main file was given, as a synced commit would: for writes made
    // without syncing. The file must have been read or written.
    Result<void, SqliteError> syncFile();

    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 changes() const;
    bool inTransaction() const;

    // The file of the main database; empty for a memory database.
    QString path() const;
    sqlite3 *handle() const { return m_connection; }

private:
    explicit SqliteDatabase(sqlite3 *connection) : m_connection(connection) {}
    static Result<SqliteDatabase, SqliteError> openWith(const QByteArray &name, int flags);

    sqlite3 *m_connection = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SqliteDatabase::OpenFlags)

} // namespace talvor
