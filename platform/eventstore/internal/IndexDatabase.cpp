#include "platform/eventstore/internal/IndexDatabase.h"

#include "core/DurableFile.h"
#include "core/Sha256.h"
#include "core/sqlite/SqliteBootMarks.h"
#include "core/sqlite/SqliteTransaction.h"
#include "platform/eventstore/internal/IndexRows.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <system_error>
#include <cmath>

#include <sqlite3.h>

namespace talvor {
namespace {

// "TvCi" in the database header tells our index from other SQLite files.
constexpr qint64 applicationId = 0x54764369;

const QString schema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tree(root TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS files(collection TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL,"
    " modified INTEGER NOT NULL, changed INTEGER NOT NULL, inode INTEGER NOT NULL, problem TEXT, damaged INTEGER NOT NULL,"
    " types INTEGER NOT NULL, first REAL, last REAL, long INTEGER NOT NULL, items BLOB NOT NULL,"
    " PRIMARY KEY(collection, name)) WITHOUT ROWID;"
    // A range look-up reads the names and stamps from this index alone: the rows of a week lie
    // together in it, where the table holds them one a page apart.
    "CREATE INDEX IF NOT EXISTS files_by_start ON files(collection, long, first, last, size, modified, changed, inode);"
    "CREATE TABLE IF NOT EXISTS uids(collection TEXT NOT NULL, name TEXT NOT NULL, uid TEXT NOT NULL,"
    " PRIMARY KEY(collection, name, uid)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS files_by_types ON files(collection, types);"
    "CREATE INDEX IF NOT EXISTS uids_by_uid ON uids(collection, uid);"
    "CREATE TABLE IF NOT EXISTS folders(collection TEXT NOT NULL PRIMARY KEY, size INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " changed INTEGER NOT NULL, inode INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS revisions(collection TEXT NOT NULL PRIMARY KEY, revision INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS unsynced(boot TEXT NOT NULL, connection INTEGER NOT NULL, PRIMARY KEY(boot, connection)) WITHOUT ROWID;");

// The marks of the connections that write the index without syncing.
const SqliteBootMarks &unsyncedMarks()
{
    static const SqliteBootMarks marks(QStringLiteral("unsynced"), {QStringLiteral("connection")});
    return marks;
}

// Whether a failure says the file is not a sound database.
bool isDamage(const SqliteError &error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_FORMAT
        || error.code == SQLITE_IOERR_SHORT_READ;
}

} // namespace

IndexDatabase::IndexDatabase(QString root)
    : m_root(std::move(root)), m_path(pathFor(m_root)), m_connection(qint64(QRandomGenerator::system()->generate64() >> 1)),
      m_untouchedNew(!QFile::exists(m_path))
{
    // A new index is made (and synced) while the first look at the tree answers from its
    // files; one on disk is opened now, as its first look waits for it.
    if (m_untouchedNew) {
        try {
            m_opening = std::thread([this] { open(); });
            return;
        } catch (const std::system_error &) {
        }
    }
    open();
}

void IndexDatabase::waitForOpening() const
{
    std::call_once(m_opened, [this] {
        if (m_opening.joinable())
            m_opening.join();
    });
    m_untouchedNew = false;
}

void IndexDatabase::ready()
{
    waitForOpening();
    if (!hasMoved())
        return;
    // The file was removed (the cache cleared) or replaced (another store made the index anew)
    // since it was opened. Its journal is named by the path, which is another index's now: a
    // read of the old file would take that index's journal of a write under way for its own
    // and play it back. The index at the path is opened instead, and what this one held is
    // told again.
    qCWarning(eventStoreLog, "Calendar store: the index %s was removed or replaced; it is opened again", qPrintable(m_path));
    close();
    open();
}

bool IndexDatabase::hasMoved() const
{
    if (!m_persistent || !m_database)
        return false;
    int moved = 0;
    return sqlite3_file_control(m_database->handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

bool IndexDatabase::isPersistent() const
{
    waitForOpening();
    return m_persistent;
}

const QString &IndexDatabase::problem() const
{
    waitForOpening();
    return m_problem;
}

QString IndexDatabase::pathFor(const QString &root)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Talvor");
    return folder + QStringLiteral("/calendar-index-%1.sqlite").arg(sha256Hex(root.toUtf8()).left(32));
}

void IndexDatabase::open()
{
    const QString folder = m_path.left(m_path.lastIndexOf(QLatin1Char('/')));
    if (auto made = makeFolder(folder); !made) {
        qCWarning(eventStoreLog, "Calendar store: no index in %s: %s", qPrintable(folder), qPrintable(made.error().description));
        fallBackToMemory();
        return;
    }
    QString problem = QStringLiteral("made anew, still not usable");
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto database = SqliteDatabase::open(m_path, SqliteDatabase::OpenFlags(SqliteDatabase::OpenFlag::ReadWrite)
                                                         | SqliteDatabase::OpenFlag::Create | SqliteDatabase::OpenFlag::FullMutex);
        if (!database) {
            problem = database.error().description();
            break;
        }
        m_database.emplace(std::move(*database));
        m_persistent = true;
        const Result<bool, SqliteError> adopted = adopt();
        if (adopted && *adopted)
            return;
        // An index another store holds for long, or one that cannot be written, is left as it
        // is; one that is not sound, not ours, of another tree or another version is made anew.
        if (!adopted) {
            problem = adopted.error().description();
            if (!isDamage(adopted.error()))
                break;
        }
        rebuild();
    }
    qCWarning(eventStoreLog, "Calendar store: the index %s cannot be used (%s); it is kept in memory", qPrintable(m_path), qPrintable(problem));
    fallBackToMemory();
}

Result<bool, SqliteError> IndexDatabase::adopt()
{
    SqliteDatabase &database = *m_database;
    std::ignore = database.setBusyTimeout(5000); // Without it a busy index only waits less.
    // A rollback journal leaves no shared-memory file mapped, which another program could cut
    // short. Writes are synced only where `markUnsynced` and `sync` say.
    if (auto journal = database.exec(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL")); !journal)
        return Failure{journal.error()};
    if (sqlite3_db_readonly(database.handle(), "main") == 1)
        return Failure{SqliteError::withMessage(SQLITE_READONLY, QStringLiteral("the index can only be read"))};
    auto transaction = SqliteTransaction::begin(database, SqliteTransaction::Kind::Immediate);
    if (!transaction)
        return Failure{transaction.error()};
    const auto identifier = database.firstInteger(QStringLiteral("PRAGMA application_id"));
    if (!identifier)
        return Failure{identifier.error()};
    const auto version = database.userVersion();
    if (!version)
        return Failure{version.error()};
    if (*identifier == 0 && *version == 0) {
        // A new file (or another program's, which then has tables and is replaced).
        const auto tables = database.firstInteger(QStringLiteral("PRAGMA schema_version"));
        if (!tables)
            return Failure{tables.error()};
        if (*tables != 0)
            return false;
        if (auto made = database.exec(schema); !made)
            return Failure{made.error()};
        if (auto marked = database.exec(QStringLiteral("PRAGMA application_id=%1").arg(applicationId)); !marked)
            return Failure{marked.error()};
        if (auto versioned = database.setUserVersion(schemaVersion); !versioned)
            return Failure{versioned.error()};
        auto insert = database.prepare(QStringLiteral("INSERT INTO tree(root) VALUES (?)"));
        if (!insert)
            return Failure{insert.error()};
        if (auto bound = insert->bind(1, m_root); !bound)
            return Failure{bound.error()};
        if (auto ran = insert->run(); !ran)
            return Failure{ran.error()};
    } else {
        if (*identifier != applicationId || *version != schemaVersion)
            return false;
        auto root = database.prepare(QStringLiteral("SELECT root FROM tree"));
        if (!root)
            return Failure{root.error()};
        auto row = root->step();
        if (!row)
            return Failure{row.error()};
        if (!*row || root->text(0) != m_root)
            return false;
        // Writes of a connection that never synced them may have reached the disk in part when
        // the system stopped: an index marked so in an earlier boot is made anew.
        const auto marks = unsyncedMarks().find(database);
        if (!marks)
            return Failure{marks.error()};
        if (*marks == SqliteBootMarks::Found::OfAnotherBoot)
            return false;
    }
    if (auto committed = transaction->commit(); !committed)
        return Failure{committed.error()};
    return true;
}

Result<void, SqliteError> IndexDatabase::markUnsynced()
{
    if (m_marked || !m_persistent || bootIdentifier().isEmpty())
        return {};
    // The mark itself is synced, so that it is on the disk before any write it stands for.
    if (auto marked = unsyncedMarks().mark(*m_database, {m_connection}); !marked)
        return marked;
    if (auto lazy = m_database->exec(QStringLiteral("PRAGMA synchronous=OFF")); !lazy)
        return lazy;
    m_marked = true;
    return {};
}

void IndexDatabase::sync()
{
    if (!m_marked || !m_database)
        return;
    m_marked = false;
    // A synced commit flushes every earlier write of the file with it.
    std::ignore = m_database->exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // An index made anew or harmed under us since holds no mark of ours; one that could not be
    // written is made anew after the next boot.
    std::ignore = unsyncedMarks().unmark(*m_database, {m_connection});
}

IndexDatabase::~IndexDatabase()
{
    waitForOpening();
    // A file removed or replaced since holds no mark another store could find.
    if (!hasMoved())
        sync();
    m_statements.clear();
}

void IndexDatabase::close()
{
    ++m_generation;
    m_marked = false;
    m_statements.clear();
    m_database.reset();
    m_persistent = false;
}

void IndexDatabase::rebuild()
{
    // A file removed or replaced since it was opened is none of this index's to remove: the
    // one at the path now may be another store's, in use.
    const bool own = !hasMoved();
    close();
    if (!own)
        return;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(m_path + suffix);
}

void IndexDatabase::fallBackToMemory()
{
    close();
    auto database = SqliteDatabase::openInMemory();
    if (!database)
        return;
    m_database.emplace(std::move(*database));
    if (!m_database->exec(schema))
        m_database.reset();
}

void IndexDatabase::recover(const SqliteError &error)
{
    qCWarning(eventStoreLog, "Calendar store: the index %s: %s", qPrintable(m_path), qPrintable(error.description()));
    // Another store holding the index for long is waited out at the next call.
    if (error.primaryCode() == SQLITE_BUSY || error.primaryCode() == SQLITE_LOCKED)
        return;
    m_problem = QStringLiteral("the index failed (%1) and was made anew").arg(error.description());
    if (!m_persistent) {
        fallBackToMemory();
        return;
    }
    rebuild();
    open();
}

Result<SqliteStatement *, SqliteError> IndexDatabase::statement(const QString &sql)
{
    if (!m_database)
        return Failure{SqliteError::withMessage(SQLITE_MISUSE, QStringLiteral("the index is closed"))};
    for (auto &[text, prepared] : m_statements) {
        if (text == sql) {
            prepared->reset();
            prepared->clearBindings();
            return prepared.get();
        }
    }
    auto prepared = m_database->prepare(sql);
    if (!prepared)
        return Failure{prepared.error()};
    m_statements.emplace_back(sql, std::make_unique<SqliteStatement>(std::move(*prepared)));
    return m_statements.back().second.get();
}

namespace {

SqliteError unreadableItems()
{
    return SqliteError::withMessage(SQLITE_CORRUPT, QStringLiteral("the items of a file cannot be read"));
}

} // namespace

IndexDatabase::Answer<void> IndexDatabase::eachRow(SqliteStatement &select, const std::function<bool()> &take)
{
    for (;;) {
        auto row = select.step();
        if (row && !*row)
            break;
        if (!row || !take()) {
            const SqliteError error = row ? unreadableItems() : row.error();
            select.reset();
            recover(error);
            return Failure{error};
        }
    }
    select.reset();
    return {};
}

IndexDatabase::Answer<SqliteStatement *> IndexDatabase::query(const QString &sql, const QList<SqliteValue> &values)
{
    auto prepared = statement(sql);
    if (!prepared) {
        recover(prepared.error());
        return prepared;
    }
    if (auto bound = (*prepared)->bindAll(values); !bound) {
        recover(bound.error());
        return Failure{bound.error()};
    }
    return prepared;
}

std::optional<qint64> IndexDatabase::write(const QString &collection, const std::vector<std::pair<QString, std::optional<FileSummary>>> &changes,
                          const std::optional<Listing> &listing)
{
    ready();
    if (!m_database || (changes.empty() && !listing))
        return std::nullopt;
    if (changes.empty() && changesNothing(collection, *listing))
        return std::nullopt;
    auto written = tryWrite(collection, changes, listing);
    if (!written) {
        // The rows of the changes are stale now, and must not be trusted: an index that cannot
        // take them (busy for long, or read-only) gives way to one in memory, which is told
        // everything again.
        if (written.error().primaryCode() == SQLITE_BUSY || written.error().primaryCode() == SQLITE_READONLY) {
            qCWarning(eventStoreLog, "Calendar store: the index %s cannot be written (%s); it is kept in memory", qPrintable(m_path),
                     qPrintable(written.error().description()));
            fallBackToMemory();
            return std::nullopt;
        }
        recover(written.error());
        return std::nullopt;
    }
    return *written;
}

bool IndexDatabase::changesNothing(const QString &collection, const Listing &listing)
{
    // Were another connection to write after this look, the listing written now would be taken
    // as written before it: it changed nothing then either.
    if (!listing.readVersion)
        return false;
    const auto version = othersVersion();
    if (!version || *version != *listing.readVersion)
        return false;
    if (!listing.folder)
        return true;
    const auto kept = listedFolder(collection);
    return kept && *kept == listing.folder;
}

Result<std::optional<qint64>, SqliteError> IndexDatabase::tryWrite(const QString &collection,
                                                  const std::vector<std::pair<QString, std::optional<FileSummary>>> &changes,
                                                  const std::optional<Listing> &listing)
{
    if (auto marked = markUnsynced(); !marked)
        return Failure{marked.error()};
    auto transaction = SqliteTransaction::begin(*m_database, SqliteTransaction::Kind::Immediate);
    if (!transaction)
        return Failure{transaction.error()};
    const auto run = [this](const QString &sql, const QList<SqliteValue> &values) -> Result<void, SqliteError> {
        auto prepared = statement(sql);
        if (!prepared)
            return Failure{prepared.error()};
        if (auto bound = (*prepared)->bindAll(values); !bound)
            return bound;
        auto ran = (*prepared)->run();
        (*prepared)->reset();
        return ran;
    };
    std::optional<qint64> revision;
    if (!changes.empty()) {
        auto before = this->revision(collection);
        if (!before)
            return Failure{before.error()};
        revision = *before;
        if (auto counted = run(QStringLiteral("INSERT OR REPLACE INTO revisions(collection, revision) VALUES (?, ?)"), {collection, *before + 1});
            !counted)
            return Failure{counted.error()};
    }
    for (const auto &[name, summary] : changes) {
        if (auto removed = run(QStringLiteral("DELETE FROM files WHERE collection = ? AND name = ?"), {collection, name}); !removed)
            return Failure{removed.error()};
        if (auto removed = run(QStringLiteral("DELETE FROM uids WHERE collection = ? AND name = ?"), {collection, name}); !removed)
            return Failure{removed.error()};
        if (!summary)
            continue;
        const FileStamp &stamp = summary->stamp;
        const double first = summary->firstStart();
        const double last = summary->lastEnd();
        const bool isLong = !(last - first <= shortSpan);
        if (auto inserted = run(QStringLiteral("INSERT INTO files(collection, name, size, modified, changed, inode, problem, damaged,"
                                               " types, first, last, long, items) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                {collection, name, stamp.size, stamp.modifiedNanoseconds, stamp.changedNanoseconds, qint64(stamp.inode),
                                 summary->problem.isEmpty() ? SqliteValue(nullptr) : SqliteValue(summary->problem),
                                 qint64(summary->damaged), qint64(summary->types().toInt()),
                                 std::isnan(first) ? SqliteValue(nullptr) : SqliteValue(first),
                                 std::isnan(last) ? SqliteValue(nullptr) : SqliteValue(last), qint64(isLong),
                                 IndexRows::encodeItems(summary->items)});
            !inserted)
            return Failure{inserted.error()};
        for (const ItemSummary &item : summary->items) {
            if (auto inserted = run(QStringLiteral("INSERT OR IGNORE INTO uids(collection, uid, name) VALUES (?, ?, ?)"),
                                    {collection, item.uid, name});
                !inserted)
                return Failure{inserted.error()};
        }
    }
    if (listing) {
        // The write lock is held: no other connection writes between this check and the commit.
        const auto version = m_database->firstInteger(QStringLiteral("PRAGMA data_version"));
        if (!version)
            return Failure{version.error()};
        const bool current = listing->readVersion && *listing->readVersion == *version;
        if (current && listing->folder) {
            const FileStamp &folder = *listing->folder;
            if (auto kept = run(QStringLiteral("INSERT OR REPLACE INTO folders(collection, size, modified, changed, inode) VALUES (?, ?, ?, ?, ?)"),
                                {collection, folder.size, folder.modifiedNanoseconds, folder.changedNanoseconds, qint64(folder.inode)});
                !kept)
                return Failure{kept.error()};
        } else if (!current) {
            if (auto dropped = run(QStringLiteral("DELETE FROM folders WHERE collection = ?"), {collection}); !dropped)
                return Failure{dropped.error()};
        }
    }
    if (auto committed = transaction->commit(); !committed)
        return Failure{committed.error()};
    return revision;
}

} // namespace talvor