#include "platform/eventstore/internal/IndexDatabase.h"

#include "core/DurableFile.h"
#include "core/Sha256.h"
#include "core/sqlite/SqliteTransaction.h"

#include <QDataStream>
#include <QFile>
#include <QStandardPaths>

#include <sqlite3.h>

namespace talvor {
namespace {

// "TvCi" in the database header tells our index from other SQLite files.
constexpr qint64 applicationId = 0x54764369;

const QString schema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tree(root TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS files(collection TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL,"
    " modified INTEGER NOT NULL, changed INTEGER NOT NULL, inode INTEGER NOT NULL, problem TEXT,"
    " damaged INTEGER NOT NULL, items BLOB NOT NULL, PRIMARY KEY(collection, name)) WITHOUT ROWID;");

QByteArray encodeItems(const std::vector<ItemSummary> &items)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << quint32(items.size());
    for (const ItemSummary &item : items)
        stream << quint8(item.type) << item.uid << item.firstStart << item.lastEnd << item.countedEnds;
    return bytes;
}

std::optional<std::vector<ItemSummary>> decodeItems(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    stream >> count;
    if (count > 100000)
        return std::nullopt;
    std::vector<ItemSummary> items(count);
    for (ItemSummary &item : items) {
        quint8 type = 0;
        stream >> type >> item.uid >> item.firstStart >> item.lastEnd >> item.countedEnds;
        if (type != quint8(EntityType::Event) && type != quint8(EntityType::Reminder))
            return std::nullopt;
        item.type = EntityType(type);
    }
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        return std::nullopt;
    return items;
}

// Whether a failure says the file is not a sound database.
bool isDamage(const SqliteError &error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB || error.primaryCode() == SQLITE_FORMAT
        || error.code == SQLITE_IOERR_SHORT_READ;
}

Result<qint64, SqliteError> pragmaValue(SqliteDatabase &database, const QString &name)
{
    auto statement = database.prepare(QStringLiteral("PRAGMA %1").arg(name));
    if (!statement)
        return Failure{statement.error()};
    auto row = statement->step();
    if (!row)
        return Failure{row.error()};
    return *row ? statement->int64(0) : 0;
}

} // namespace

IndexDatabase::IndexDatabase(QString root) : m_root(std::move(root)), m_path(pathFor(m_root))
{
    open();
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
        qWarning("Calendar store: no index in %s: %s", qPrintable(folder), qPrintable(made.error().description));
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
        // An index another store holds for long is left to it; one that is not sound, not ours,
        // of another tree or another version is made anew.
        if (!adopted) {
            problem = adopted.error().description();
            if (!isDamage(adopted.error()))
                break;
        }
        rebuild();
    }
    qWarning("Calendar store: the index %s cannot be used (%s); it is kept in memory", qPrintable(m_path), qPrintable(problem));
    fallBackToMemory();
}

Result<bool, SqliteError> IndexDatabase::adopt()
{
    SqliteDatabase &database = *m_database;
    std::ignore = database.setBusyTimeout(5000); // Without it a busy index only waits less.
    // The index is a copy: losing its last writes to a crash costs a parse, not data. Another
    // store may hold the lock the mode change needs; it has set the mode then.
    std::ignore = database.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"));
    auto transaction = SqliteTransaction::begin(database, SqliteTransaction::Kind::Immediate);
    if (!transaction)
        return Failure{transaction.error()};
    const auto identifier = pragmaValue(database, QStringLiteral("application_id"));
    if (!identifier)
        return Failure{identifier.error()};
    const auto version = database.userVersion();
    if (!version)
        return Failure{version.error()};
    if (*identifier == 0 && *version == 0) {
        // A new file (or another program's, which then has tables and is replaced).
        const auto tables = pragmaValue(database, QStringLiteral("schema_version"));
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
    }
    if (auto committed = transaction->commit(); !committed)
        return Failure{committed.error()};
    return true;
}

void IndexDatabase::rebuild()
{
    m_database.reset();
    m_persistent = false;
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(m_path + suffix);
}

void IndexDatabase::fallBackToMemory()
{
    m_persistent = false;
    m_database.reset();
    auto database = SqliteDatabase::openInMemory();
    if (!database)
        return;
    m_database.emplace(std::move(*database));
    if (!m_database->exec(schema))
        m_database.reset();
}

void IndexDatabase::recover(const SqliteError &error)
{
    qWarning("Calendar store: the index %s: %s", qPrintable(m_path), qPrintable(error.description()));
    if (isDamage(error)) {
        rebuild();
        open();
    }
}

QHash<QString, FileSummary> IndexDatabase::summaries(const QString &collection)
{
    if (!m_database)
        return {};
    auto read = readSummaries(collection);
    if (read)
        return std::move(*read);
    recover(read.error());
    return {};
}

Result<QHash<QString, FileSummary>, SqliteError> IndexDatabase::readSummaries(const QString &collection)
{
    QHash<QString, FileSummary> result;
    auto select = m_database->prepare(QStringLiteral(
        "SELECT name, size, modified, changed, inode, problem, damaged, items FROM files WHERE collection = ?"));
    if (!select)
        return Failure{select.error()};
    if (auto bound = select->bind(1, collection); !bound)
        return Failure{bound.error()};
    for (;;) {
        auto row = select->step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            break;
        FileSummary summary;
        summary.stamp = FileStamp{select->int64(1), select->int64(2), select->int64(3), quint64(select->int64(4))};
        summary.problem = select->text(5);
        summary.damaged = select->int64(6) != 0;
        std::optional<std::vector<ItemSummary>> items = decodeItems(select->blob(7));
        if (!items)
            return Failure{SqliteError::withMessage(SQLITE_CORRUPT, QStringLiteral("the items of %1 cannot be read").arg(select->text(0)))};
        summary.items = std::move(*items);
        result.insert(select->text(0), std::move(summary));
    }
    return result;
}

void IndexDatabase::write(const QString &collection, const QList<std::pair<QString, FileSummary>> &changed, const QStringList &gone)
{
    if (!m_database || (changed.isEmpty() && gone.isEmpty()))
        return;
    if (auto written = tryWrite(collection, changed, gone); !written)
        recover(written.error());
}

Result<void, SqliteError> IndexDatabase::tryWrite(const QString &collection, const QList<std::pair<QString, FileSummary>> &changed,
                                                  const QStringList &gone)
{
    auto transaction = SqliteTransaction::begin(*m_database, SqliteTransaction::Kind::Immediate);
    if (!transaction)
        return Failure{transaction.error()};
    auto insert = m_database->prepare(QStringLiteral(
        "INSERT OR REPLACE INTO files(collection, name, size, modified, changed, inode, problem, damaged, items)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return Failure{insert.error()};
    for (const auto &[name, summary] : changed) {
        insert->reset();
        const FileStamp &stamp = summary.stamp;
        if (auto bound = insert->bindAll({collection, name, stamp.size, stamp.modifiedNanoseconds, stamp.changedNanoseconds,
                                          qint64(stamp.inode), summary.problem, qint64(summary.damaged), encodeItems(summary.items)});
            !bound)
            return bound;
        if (auto ran = insert->run(); !ran)
            return ran;
    }
    auto remove = m_database->prepare(QStringLiteral("DELETE FROM files WHERE collection = ? AND name = ?"));
    if (!remove)
        return Failure{remove.error()};
    for (const QString &name : gone) {
        remove->reset();
        if (auto bound = remove->bindAll({collection, name}); !bound)
            return bound;
        if (auto ran = remove->run(); !ran)
            return ran;
    }
    return transaction->commit();
}

} // namespace talvor
