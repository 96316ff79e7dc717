/*
 * Opens a container's SQLite file, creating its tables on first use, and begins and ends the
 * transactions that the read() and write() templates wrap around a caller's work. open() makes the
 * folder and the connection, then prepare() sets up the connection and checks the file in one
 * write transaction of its own. A LocalContainerFile is handed out only once that has succeeded,
 * with its identity loaded. Errors come either as a returned Failure or through the session, and
 * both end in a rollback.
 */
#include "platform/cloud/LocalContainerFile.h"

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "platform/cloud/LocalUserIdentity.h"

#include <QFileInfo>

#include <tuple>

namespace talvor {
namespace {

// Kept in the database's user_version, where 0 means that no tables exist yet. prepare() builds
// tables only for 0, so a changed schema needs a higher number here and a step there for files
// with a lower one.
constexpr int layoutVersion = 1;
constexpr int busyTimeoutMilliseconds = 10'000;

// The CHECK keeps container to a single row, whose next_sequence numbers the changes in zones,
// records and tombstones alike. The two by_change indexes let one zone's changes be read in that
// order. No foreign keys are declared, so deleting a zone or record leaves its dependent rows for
// the caller to delete. A tombstone is keyed by name, so a name has at most one at a time.
const QString schema = QStringLiteral(
    "CREATE TABLE container (id INTEGER PRIMARY KEY CHECK (id = 1), identifier TEXT NOT NULL, "
    "  identity TEXT NOT NULL, next_sequence INTEGER NOT NULL, account_status INTEGER NOT NULL, "
    "  account_user INTEGER);"
    "CREATE TABLE users (id INTEGER PRIMARY KEY, record_name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE zones (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, name TEXT NOT NULL, "
    "  created_sequence INTEGER NOT NULL, changed_sequence INTEGER NOT NULL, UNIQUE (user_id, name));"
    "CREATE TABLE zone_tombstones (user_id INTEGER NOT NULL, name TEXT NOT NULL, "
    "  deleted_sequence INTEGER NOT NULL, purged INTEGER NOT NULL, PRIMARY KEY (user_id, name));"
    "CREATE TABLE records (id INTEGER PRIMARY KEY, zone_id INTEGER NOT NULL, name TEXT NOT NULL, "
    "  type TEXT NOT NULL, change_tag TEXT NOT NULL, fields BLOB NOT NULL, created REAL NOT NULL, "
    "  modified REAL NOT NULL, changed_sequence INTEGER NOT NULL, UNIQUE (zone_id, name));"
    "CREATE INDEX records_by_change ON records (zone_id, changed_sequence);"
    "CREATE TABLE record_assets (record_id INTEGER NOT NULL, field TEXT NOT NULL, bytes BLOB NOT NULL, "
    "  PRIMARY KEY (record_id, field));"
    "CREATE TABLE record_tombstones (zone_id INTEGER NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL, "
    "  deleted_sequence INTEGER NOT NULL, PRIMARY KEY (zone_id, name));"
    "CREATE INDEX record_tombstones_by_change ON record_tombstones (zone_id, deleted_sequence);"
    "CREATE TABLE subscriptions (user_id INTEGER NOT NULL, id TEXT NOT NULL, PRIMARY KEY (user_id, id));");

CloudError containerFileError(const QString &path, const QString &what)
{
    return CloudError::make(CloudErrorCode::InternalError, QStringLiteral("%1: %2").arg(path, what));
}

// The user a new container file signs in under: the one recorded beside it, or a new one,
// recorded first.
Result<QString, CloudError> userOfNewFile(const QString &identityPath)
{
    Result<std::optional<QString>, CloudError> stored = LocalUserIdentity::read(identityPath);
    if (!stored)
        return Failure{stored.error()};
    if (*stored)
        return **stored;
    const QString name = LocalUserIdentity::newUserRecordName();
    if (Result<void, CloudError> written = LocalUserIdentity::write(identityPath, name); !written)
        return Failure{written.error()};
    return name;
}

} // namespace

// The folder comes first because SQLite creates a missing file but not a missing folder. A failure
// in prepare() destroys the half-opened object, which closes its connection.
Result<std::unique_ptr<LocalContainerFile>, CloudError> LocalContainerFile::open(const QString &path,
                                                                                 const QString &identifier)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (Result<void, FileError> made = makePrivateFolder(folder); !made)
        return Failure{containerFileError(path, made.error().description)};
    removeLeftoverTemporaryFiles(folder, Clock::system().now());
    Result<SqliteDatabase, SqliteError> database = SqliteDatabase::open(path);
    if (!database)
        return Failure{containerFileError(path, database.error().description())};
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<LocalContainerFile> file(new LocalContainerFile(path, std::move(database).value()));
    if (Result<void, CloudError> prepared = file->prepare(identifier); !prepared)
        return Failure{prepared.error()};
    return file;
}

Result<void, CloudError> LocalContainerFile::prepare(const QString &identifier)
{
    // Failures before the transaction become InternalError with the path in front; only the detail
    // text of the mapped error is kept.
    const auto failed = [this](const SqliteError &error) {
        return Failure{containerFileError(m_path, LocalContainerSession::cloudError(error).detail)};
    };
    // Set before the other statements, so that they too wait for another connection's lock instead
    // of failing at once.
    if (Result<void, SqliteError> timeout = m_database.setBusyTimeout(busyTimeoutMilliseconds); !timeout)
        return failed(timeout.error());
    if (Result<void, SqliteError> check = m_database.quickCheck(); !check)
        return failed(check.error());
    // Has to run outside a transaction, since SQLite does not switch to WAL inside one. With FULL,
    // the log is synced at each commit, so a committed change survives a power loss.
    if (Result<void, SqliteError> mode =
            m_database.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL"));
        !mode)
        return failed(mode.error());

    // A write transaction even for an existing file: when two processes open a new file together,
    // the second waits for the lock and then reads version 1 instead of creating the tables again.
    Result<QString, CloudError> identity = write<QString>([&](LocalContainerSession &session)
                                                              -> Result<QString, CloudError> {
        Result<int, SqliteError> version = m_database.userVersion();
        if (!version) {
            // The empty string returned after fail() is not seen by anyone: transact() looks at
            // the session's error first, rolls back and returns that error.
            session.fail(version.error());
            return QString();
        }
        if (*version > layoutVersion)
            return Failure{containerFileError(m_path, QStringLiteral("written by a newer version (layout %1)").arg(*version))};
        const QString identityPath = LocalUserIdentity::pathBeside(m_path);
        if (*version == 0) {
            // The identity file is not part of the transaction. If a later step rolls back, it
            // stays, and the next attempt reads the same user from it.
            Result<QString, CloudError> user = userOfNewFile(identityPath);
            if (!user)
                return Failure{user.error()};
            if (Result<void, SqliteError> created = m_database.exec(schema); !created) {
                session.fail(created.error());
                return QString();
            }
            // user_version is rolled back together with the tables, so an interrupted creation
            // leaves the file at 0 and the next open starts afresh.
            if (Result<void, SqliteError> stamped = m_database.setUserVersion(layoutVersion); !stamped) {
                session.fail(stamped.error());
                return QString();
            }
            // Row 1 is fixed here because the container row signs in as user 1 and
            // keepUserIdentity() looks up the same id.
            session.query(QStringLiteral("INSERT INTO users (id, record_name) VALUES (1, ?1)"), {*user}).run();
            // next_sequence starts at 1, so the first change gets number 1 and lastSequence()
            // gives 0 while there is none.
            session
                .query(QStringLiteral("INSERT INTO container (id, identifier, identity, next_sequence, account_status, "
                                      "account_user) VALUES (1, ?1, ?2, 1, ?3, 1)"),
                       {identifier, newUuidText(), qint64(CloudAccountStatus::Available)})
                .run();
        }
        LocalContainerSession::Query row =
            session.query(QStringLiteral("SELECT identifier, identity FROM container WHERE id = 1"));
        // No row can mean a failed query or a missing row; only the second is reported here, the
        // first by the session.
        if (!row.next()) {
            if (session.failed())
                return QString();
            return Failure{containerFileError(m_path, QStringLiteral("no container row"))};
        }
        if (row.text(0) != identifier)
            return Failure{containerFileError(m_path, QStringLiteral("belongs to the container %1").arg(row.text(0)))};
        const QString identity = row.text(1);
        if (Result<void, CloudError> kept = keepUserIdentity(session, identityPath); !kept)
            return Failure{kept.error()};
        return identity;
    });
    if (!identity)
        return Failure{identity.error()};
    // Assigned once the transaction has committed and before open() returns the object, so
    // identity() does not change for callers.
    m_identity = *identity;
    return {};
}

// An identity file that is present is left as it is, even if it names another user than row 1. A
// query failure returns success here and is reported by transact() through the session.
Result<void, CloudError> LocalContainerFile::keepUserIdentity(LocalContainerSession &session, const QString &identityPath)
{
    Result<std::optional<QString>, CloudError> stored = LocalUserIdentity::read(identityPath);
    if (!stored)
        return Failure{stored.error()};
    if (*stored)
        return {};
    // Lost beside a file that still exists: the user the file was created for.
    LocalContainerSession::Query first = session.query(QStringLiteral("SELECT record_name FROM users WHERE id = 1"));
    if (!first.next()) {
        if (session.failed())
            return {};
        return Failure{containerFileError(m_path, QStringLiteral("no first user"))};
    }
    return LocalUserIdentity::write(identityPath, first.text(0));
}

// IMMEDIATE takes the write lock up front. A plain BEGIN that read first and wrote later could
// fail as busy without waiting, if another connection had committed in between.
Result<void, CloudError> LocalContainerFile::begin(bool writing)
{
    Result<void, SqliteError> begun =
        m_database.exec(writing ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    if (!begun)
        return Failure{LocalContainerSession::cloudError(begun.error())};
    return {};
}

// A COMMIT that fails, as when busy, can leave the transaction open. The ROLLBACK closes it, as
// the next BEGIN on this connection would otherwise fail.
Result<void, CloudError> LocalContainerFile::end(bool commit)
{
    Result<void, SqliteError> ended = m_database.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    if (!ended) {
        // The COMMIT's error is the one to report, whatever the ROLLBACK answers.
        if (commit)
            std::ignore = m_database.exec(QStringLiteral("ROLLBACK"));
        return Failure{LocalContainerSession::cloudError(ended.error())};
    }
    return {};
}

} // namespace talvor
