/*
 * Wraps one sqlite3 connection and turns SQLite's result codes into Result failures. Opening goes
 * through openWith(); for a writable file, open() also creates the file beforehand and corrects
 * the modes afterwards. Queries that read a result go through prepare(), while exec() runs whole
 * scripts. The object's one piece of state is the connection pointer, which is null after a move.
 */
#include "core/sqlite/SqliteDatabase.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace talvor {
namespace {

int nativeFlags(SqliteDatabase::OpenFlags flags)
{
    using Flag = SqliteDatabase::OpenFlag;
    // Makes the connection report extended result codes from the open itself onwards.
    int native = SQLITE_OPEN_EXRESCODE;
    if (flags.testFlag(Flag::ReadOnly))
        native |= SQLITE_OPEN_READONLY;
    if (flags.testFlag(Flag::ReadWrite))
        native |= SQLITE_OPEN_READWRITE;
    if (flags.testFlag(Flag::Create))
        native |= SQLITE_OPEN_CREATE;
    // Without FullMutex the connection may be used by one thread at a time, though separate
    // connections may run on separate threads.
    native |= flags.testFlag(Flag::FullMutex) ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
    return native;
}

// Creates a missing database file with mode 0600 so that SQLite does not create it with the
// process's umask. Anything else that goes wrong is left to SQLite to report.
void createPrivateFile(const QByteArray &path)
{
    // O_EXCL leaves a file that already exists alone. The new file is empty, which SQLite accepts
    // as an empty database, and a umask can only take bits away from 0600.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
}

// `code` is an errno value and goes into the message; the error itself carries SQLITE_PERM.
Failure<SqliteError> permissionError(const QByteArray &file, int code)
{
    return Failure{SqliteError::withMessage(SQLITE_PERM, QStringLiteral("cannot make %1 owner-only: %2")
                                                             .arg(QFile::decodeName(file), QString::fromLocal8Bit(std::strerror(code))))};
}

// Gives `file` mode 0600 and checks that it has it: the pre-creation above is not enough, as
// a file that existed already, or that SQLite had to create itself because the pre-creation
// failed, carries whatever mode it was given.
Result<void, SqliteError> makeOwnerOnly(const QByteArray &file, bool mayBeMissing)
{
    struct stat info {};
    if (::stat(file.constData(), &info) != 0) {
        if (mayBeMissing && errno == ENOENT)
            return {};
        return permissionError(file, errno);
    }
    // Anything but a file is left for SQLite to refuse.
    if (!S_ISREG(info.st_mode) || (info.st_mode & 07777) == 0600)
        return {};
    // The mode is read again because a chmod may report success on a file system that does not
    // keep the mode. A file at 0644 must read back as 0600.
    if (::chmod(file.constData(), 0600) != 0 || ::stat(file.constData(), &info) != 0)
        return permissionError(file, errno);
    // No call failed here, so errno says nothing and EPERM is given instead.
    if ((info.st_mode & 07777) != 0600)
        return permissionError(file, EPERM);
    return {};
}

// A null text counts as blank. An SQL comment does not, so prepare() refuses "SELECT 1; -- x".
bool onlyWhiteSpace(const char *text)
{
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    }
    return true;
}

} // namespace

Result<SqliteDatabase, SqliteError> SqliteDatabase::open(const QString &path, OpenFlags flags)
{
    const QByteArray native = QFile::encodeName(path);
    // An empty path makes SQLite open a private temporary database, so there is no named file
    // whose mode could be set.
    const bool writes = !native.isEmpty() && !flags.testFlag(OpenFlag::ReadOnly);
    if (writes && flags.testFlag(OpenFlag::Create))
        createPrivateFile(native);
    Result<SqliteDatabase, SqliteError> database = openWith(native, nativeFlags(flags));
    if (!database || !writes)
        return database;
    // Companions created from now on take the database's mode from SQLite.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        // The empty suffix is the database itself, which must exist by now; the companions may be
        // missing. A failure here drops `database`, which closes the connection.
        if (Result<void, SqliteError> owned = makeOwnerOnly(native + suffix, *suffix != 0); !owned)
            return Failure{owned.error()};
    }
    return database;
}

Result<SqliteDatabase, SqliteError> SqliteDatabase::openInMemory()
{
    return openWith(":memory:", nativeFlags(OpenFlags(OpenFlag::ReadWrite) | OpenFlag::Create));
}

Result<SqliteDatabase, SqliteError> SqliteDatabase::openWith(const QByteArray &name, int flags)
{
    // SQLite counts every allocation of every connection under one lock of the process; nothing
    // here reads the counts, and connections writing on several threads at once would wait for
    // each other on it. Set before SQLite starts (its first open), else refused and harmless.
    static const bool uncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    Q_UNUSED(uncounted);
    sqlite3 *connection = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &connection, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still hand out a connection, which holds the message, so the error is
        // read before the connection is closed. Closing a null one does nothing.
        SqliteError error = SqliteError::fromConnection(connection, rc);
        sqlite3_close_v2(connection);
        return Failure{error};
    }
    return SqliteDatabase(connection);
}

SqliteDatabase::~SqliteDatabase()
{
    // Does nothing for a moved-from object, whose pointer is null.
    sqlite3_close_v2(m_connection);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    // Without this test, assigning an object to itself would close the connection and keep the
    // dead pointer.
    if (this != &other) {
        sqlite3_close_v2(m_connection);
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

Result<void, SqliteError> SqliteDatabase::exec(const QString &sql)
{
    char *message = nullptr;
    // Stops at the first statement that fails; the earlier ones keep their effect unless a
    // transaction around them is rolled back.
    const int rc = sqlite3_exec(m_connection, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SqliteError error = message ? SqliteError::withMessage(sqlite3_extended_errcode(m_connection),
                                                               QString::fromUtf8(message))
                                    : SqliteError::fromConnection(m_connection, rc);
        // SQLite allocated the message and its text has been copied, so it is released here with
        // SQLite's own function.
        sqlite3_free(message);
        return Failure{error};
    }
    return {};
}

Result<SqliteStatement, SqliteError> SqliteDatabase::prepare(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    // `tail` points into `utf8`, which therefore has to live until the check for further text
    // below.
    const int rc = sqlite3_prepare_v2(m_connection, utf8.constData(), int(utf8.size()), &statement, &tail);
    if (rc != SQLITE_OK)
        return Failure{SqliteError::fromConnection(m_connection, rc)};
    SqliteStatement prepared(m_connection, statement);
    // SQLite reports success with a null statement when the text is empty or holds only comments.
    if (!statement)
        return Failure{SqliteError::withMessage(SQLITE_MISUSE, QStringLiteral("no statement in \"%1\"").arg(sql))};
    if (!onlyWhiteSpace(tail))
        return Failure{SqliteError::withMessage(SQLITE_MISUSE, QStringLiteral("more than one statement in \"%1\"").arg(sql))};
    return prepared;
}

Result<void, SqliteError> SqliteDatabase::setBusyTimeout(int milliseconds)
{
    const int rc = sqlite3_busy_timeout(m_connection, milliseconds);
    if (rc != SQLITE_OK)
        return Failure{SqliteError::fromConnection(m_connection, rc)};
    return {};
}

void SqliteDatabase::setLengthLimit(int bytes)
{
    // SQLite ignores a negative limit and silently lowers one above its compiled-in maximum.
    sqlite3_limit(m_connection, SQLITE_LIMIT_LENGTH, bytes);
}

Result<qint64, SqliteError> SqliteDatabase::firstInteger(const QString &sql)
{
    auto statement = prepare(sql);
    if (!statement)
        return Failure{statement.error()};
    auto row = statement->step();
    if (!row)
        return Failure{row.error()};
    // A caller cannot tell a stored 0 from a missing row.
    return *row ? statement->int64(0) : 0;
}

Result<int, SqliteError> SqliteDatabase::userVersion()
{
    auto version = firstInteger(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return Failure{version.error()};
    // The header field is a signed 32-bit integer, so narrowing loses nothing.
    return int(*version);
}

Result<void, SqliteError> SqliteDatabase::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is an integer written by us.
    return exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

Result<void, SqliteError> SqliteDatabase::syncFile()
{
    // The file object belongs to the connection and must not be closed here; null methods mean the
    // file has not been opened.
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return Failure{SqliteError::withMessage(SQLITE_MISUSE, QStringLiteral("the database has no open file to sync"))};
    // Calls the VFS directly, past the pager, so it reaches the main file and not the "-wal" file.
    if (const int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); rc != SQLITE_OK)
        return Failure{SqliteError::withMessage(rc, QStringLiteral("the database file cannot be synced"))};
    return {};
}

Result<void, SqliteError> SqliteDatabase::quickCheck()
{
    auto statement = prepare(QStringLiteral("PRAGMA quick_check"));
    if (!statement)
        return Failure{statement.error()};
    QStringList problems;
    for (;;) {
        auto row = statement->step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            break;
        problems.append(statement->text(0));
    }
    // A sound database gives the single row "ok"; otherwise the rows describe problems. Comparing
    // the whole list makes an empty result a failure too.
    if (problems == QStringList{QStringLiteral("ok")})
        return {};
    return Failure{SqliteError::withMessage(SQLITE_CORRUPT, problems.join(QLatin1Char('\n')))};
}

Result<void, SqliteError> SqliteDatabase::setCheckpointOnClose(bool checkpoint)
{
    // The SQLite option is worded the other way round, so true becomes 0 and false becomes 1.
    const int rc = sqlite3_db_config(m_connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
    if (rc != SQLITE_OK)
        return Failure{SqliteError::fromConnection(m_connection, rc)};
    return {};
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    // 0 until the connection has inserted a row.
    return sqlite3_last_insert_rowid(m_connection);
}

qint64 SqliteDatabase::changes() const
{
    // Rows changed by triggers or foreign key actions are not counted.
    return sqlite3_changes64(m_connection);
}

bool SqliteDatabase::inTransaction() const
{
    // Autocommit is off from BEGIN until COMMIT or ROLLBACK. SQLite rolls back by itself on some
    // errors, such as a full disk, so this can turn false after a failed statement.
    return sqlite3_get_autocommit(m_connection) == 0;
}

QString SqliteDatabase::path() const
{
    // The text belongs to SQLite and is copied; it is the absolute path, which may differ from the
    // one given to open().
    const char *file = sqlite3_db_filename(m_connection, "main");
    return file ? QString::fromUtf8(file) : QString();
}

} // namespace talvor
