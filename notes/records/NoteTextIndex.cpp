#include "notes/records/NoteTextIndex.h"

#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "core/Sha256.h"
#include "core/sqlite/SqliteTransaction.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Q_LOGGING_CATEGORY(lcNoteTextIndex, "talvor.notes.search")

// "TvNs" in the database header tells this index from other SQLite files.
constexpr qint64 applicationId = 0x54764e73;

// The prepared text is indexed with this character after it, so that its last two characters
// also begin a three-character piece. It is a noncharacter: no typed query holds it.
constexpr char16_t endMark = u'\uFFFF';

const QString schema = u"CREATE TABLE IF NOT EXISTS notes(row INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,"
                       " fingerprint BLOB NOT NULL);"
                       "CREATE VIRTUAL TABLE IF NOT EXISTS texts USING fts5(prepared, plaintext UNINDEXED,"
                       " tokenize = 'trigram case_sensitive 1');"
                       "CREATE VIRTUAL TABLE IF NOT EXISTS pieces USING fts5vocab(texts, 'row');"_s;

bool isDamage(const SqliteError &error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB ||
           error.primaryCode() == SQLITE_FORMAT || error.code == SQLITE_IOERR_SHORT_READ;
}

// `text` as one FTS5 string: in double quotes, each double quote doubled.
QString quoted(QString text)
{
    return u'"' + text.replace(u'"', u"\"\""_s) + u'"';
}

qsizetype codePoints(const QString &text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

} // namespace

NoteTextIndex::NoteTextIndex(QString path) : m_path(std::move(path)) {}

QString NoteTextIndex::pathFor(const QString &notesFolder)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Talvor"_s;
    return folder + u"/notes-search-%1.sqlite"_s.arg(sha256Hex(notesFolder.toUtf8()).left(32));
}

SqliteDatabase *NoteTextIndex::database()
{
    if (!m_opened) {
        m_opened = true;
        open();
    }
    return m_database ? &*m_database : nullptr;
}

void NoteTextIndex::open()
{
    if (m_path.isEmpty()) {
        fallBackToMemory();
        return;
    }
    const QString folder = m_path.left(m_path.lastIndexOf(u'/'));
    if (auto made = makeFolder(folder); !made) {
        qCWarning(lcNoteTextIndex, "Notes search: no index in %s: %s", qPrintable(folder),
                  qPrintable(made.error().description));
        fallBackToMemory();
        return;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto database = SqliteDatabase::open(m_path);
        if (!database) {
            qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be opened: %s", qPrintable(m_path),
                      qPrintable(database.error().description()));
            break;
        }
        m_database.emplace(std::move(*database));
        const Result<bool, SqliteError> adopted = adopt();
        if (adopted && *adopted)
            return;
        if (!adopted && !isDamage(adopted.error())) {
            qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be used: %s", qPrintable(m_path),
                      qPrintable(adopted.error().description()));
            break;
        }
        makeAnew();
    }
    fallBackToMemory();
}

// Whether the open file is this index at this version (made ready when it was new); a
// failure when it cannot be read.
Result<bool, SqliteError> NoteTextIndex::adopt()
{
    SqliteDatabase &db = *m_database;
    std::ignore = db.setBusyTimeout(5000);
    if (auto journal = db.exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-4096"_s);
        !journal)
        return Failure{journal.error()};
    auto statement = db.prepare(u"PRAGMA application_id"_s);
    if (!statement)
        return Failure{statement.error()};
    auto row = statement->step();
    if (!row)
        return Failure{row.error()};
    const qint64 identifier = *row ? statement->int64(0) : 0;
    statement = db.prepare(u"SELECT count(*) FROM sqlite_schema"_s);
    if (!statement)
        return Failure{statement.error()};
    row = statement->step();
    if (!row)
        return Failure{row.error()};
    const bool empty = *row && statement->int64(0) == 0;
    const auto version = db.userVersion();
    if (!version)
        return Failure{version.error()};
    if (!empty && (identifier != applicationId || *version != schemaVersion))
        return false;
    if (auto made = db.exec(schema); !made)
        return Failure{made.error()};
    if (empty) {
        if (auto marked = db.exec(u"PRAGMA application_id=%1"_s.arg(applicationId)); !marked)
            return Failure{marked.error()};
        if (auto versioned = db.setUserVersion(schemaVersion); !versioned)
            return Failure{versioned.error()};
    }
    return true;
}

void NoteTextIndex::makeAnew()
{
    ++m_generation;
    m_inBatch = false;
    m_database.reset();
    if (QFile::exists(m_path)) {
        if (auto kept = Quarantine::copy(m_path); !kept) {
            qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be set aside (%s); it is kept in memory",
                      qPrintable(m_path), qPrintable(kept.error().description));
            m_path.clear();
            return;
        }
    }
    for (const QString &suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(m_path + suffix);
}

void NoteTextIndex::fallBackToMemory()
{
    ++m_generation;
    m_inBatch = false;
    m_database.reset();
    m_path.clear();
    auto db = SqliteDatabase::openInMemory();
    if (!db)
        return;
    m_database.emplace(std::move(*db));
    if (!m_database->exec(schema))
        m_database.reset();
}

void NoteTextIndex::recover(const SqliteError &error)
{
    qCWarning(lcNoteTextIndex, "Notes search: the index %s: %s", qPrintable(m_path), qPrintable(error.description()));
    if (!isDamage(error))
        return;
    if (m_path.isEmpty()) {
        fallBackToMemory();
        return;
    }
    makeAnew();
    open();
}

bool NoteTextIndex::eachRow(const QString &sql, const QList<SqliteValue> &values,
                            const std::function<void(const SqliteStatement &)> &visit)
{
    SqliteDatabase *db = database();
    if (!db)
        return false;
    const Result<void, SqliteError> ran = [&]() -> Result<void, SqliteError> {
        auto statement = db->prepare(sql);
        if (!statement)
            return Failure{statement.error()};
        if (auto bound = statement->bindAll(values); !bound)
            return Failure{bound.error()};
        for (;;) {
            auto row = statement->step();
            if (!row)
                return Failure{row.error()};
            if (!*row)
                return {};
            visit(*statement);
        }
    }();
    if (!ran)
        recover(ran.error());
    return bool(ran);
}

Result<void, SqliteError> NoteTextIndex::run(SqliteDatabase &db, const QString &sql, const QList<SqliteValue> &values)
{
    auto statement = db.prepare(sql);
    if (!statement)
        return Failure{statement.error()};
    if (auto bound = statement->bindAll(values); !bound)
        return Failure{bound.error()};
    return statement->run();
}

QHash<QString, NoteTextIndex::Stored> NoteTextIndex::stored()
{
    QHash<QString, Stored> notes;
    if (!eachRow(u"SELECT id, row, fingerprint FROM notes"_s, {}, [&](const SqliteStatement &row) {
            notes.insert(row.text(0), {row.int64(1), row.blob(2)});
        }))
        return {};
    return notes;
}

void NoteTextIndex::beginBatch()
{
    SqliteDatabase *db = database();
    if (!db || m_inBatch)
        return;
    if (auto begun = db->exec(u"BEGIN IMMEDIATE"_s); !begun)
        recover(begun.error());
    else
        m_inBatch = true;
}

void NoteTextIndex::endBatch()
{
    if (!m_inBatch || !m_database)
        return;
    m_inBatch = false;
    if (auto committed = m_database->exec(u"COMMIT"_s); !committed) {
        std::ignore = m_database->exec(u"ROLLBACK"_s);
        recover(committed.error());
    }
}

std::optional<qint64> NoteTextIndex::put(const QString &noteID, const QByteArray &fingerprint,
                                         const QString &plaintext, const QString &preparedText)
{
    SqliteDatabase *db = database();
    if (!db)
        return std::nullopt;
    const auto write = [&]() -> Result<qint64, SqliteError> {
        auto upsert = db->prepare(u"INSERT INTO notes(id, fingerprint) VALUES(?1, ?2)"
                                  " ON CONFLICT(id) DO UPDATE SET fingerprint = excluded.fingerprint RETURNING row"_s);
        if (!upsert)
            return Failure{upsert.error()};
        if (auto bound = upsert->bindAll({noteID, fingerprint}); !bound)
            return Failure{bound.error()};
        auto returned = upsert->step();
        if (!returned)
            return Failure{returned.error()};
        const qint64 row = upsert->int64(0);
        if (auto finished = upsert->run(); !finished)
            return Failure{finished.error()};
        if (auto dropped = run(*db, u"DELETE FROM texts WHERE rowid = ?1"_s, {row}); !dropped)
            return Failure{dropped.error()};
        if (auto inserted = run(*db, u"INSERT INTO texts(rowid, prepared, plaintext) VALUES(?1, ?2, ?3)"_s,
                                {row, preparedText + QChar(endMark), plaintext});
            !inserted)
            return Failure{inserted.error()};
        return row;
    };
    std::optional<SqliteTransaction> transaction;
    if (!m_inBatch) {
        auto begun = SqliteTransaction::begin(*db);
        if (!begun) {
            recover(begun.error());
            return std::nullopt;
        }
        transaction.emplace(std::move(*begun));
    }
    const Result<qint64, SqliteError> row = write();
    if (row && transaction) {
        if (auto committed = transaction->commit(); !committed) {
            transaction.reset();
            recover(committed.error());
            return std::nullopt;
        }
    }
    if (!row) {
        transaction.reset();
        recover(row.error());
        return std::nullopt;
    }
    return *row;
}

void NoteTextIndex::remove(const QString &noteID)
{
    SqliteDatabase *db = database();
    if (!db)
        return;
    Result<void, SqliteError> removed =
        run(*db, u"DELETE FROM texts WHERE rowid = (SELECT row FROM notes WHERE id = ?1)"_s, {noteID});
    if (removed)
        removed = run(*db, u"DELETE FROM notes WHERE id = ?1"_s, {noteID});
    if (!removed)
        recover(removed.error());
}

void NoteTextIndex::removeAll()
{
    SqliteDatabase *db = database();
    if (!db)
        return;
    if (auto cleared = db->exec(u"DELETE FROM notes; DELETE FROM texts"_s); !cleared)
        recover(cleared.error());
}

QSet<qint64> NoteTextIndex::holding(const QString &preparedNeedle)
{
    const qsizetype length = codePoints(preparedNeedle);
    if (length < 2)
        return {};
    QString expression;
    if (length >= 3) {
        // The pieces of the needle, one after the other: the texts that hold it.
        expression = quoted(preparedNeedle);
    } else {
        // Two characters begin a piece of every text that holds them.
        QStringList pieces;
        if (!eachRow(u"SELECT term FROM pieces WHERE term >= ?1 AND term < ?2"_s,
                     {preparedNeedle, preparedNeedle + u"\U0010FFFF"_s},
                     [&](const SqliteStatement &row) { pieces.append(quoted(row.text(0))); }) ||
            pieces.isEmpty())
            return {};
        expression = pieces.join(u" OR "_s);
    }
    QSet<qint64> rows;
    if (!eachRow(u"SELECT rowid FROM texts WHERE texts MATCH ?1"_s, {expression},
                 [&](const SqliteStatement &row) { rows.insert(row.int64(0)); }))
        return {};
    return rows;
}

QString NoteTextIndex::plaintext(qint64 row)
{
    QString text;
    eachRow(u"SELECT plaintext FROM texts WHERE rowid = ?1"_s, {row},
            [&](const SqliteStatement &found) { text = found.text(0); });
    return text;
}

QHash<qint64, QString> NoteTextIndex::plaintexts()
{
    QHash<qint64, QString> texts;
    if (!eachRow(u"SELECT rowid, plaintext FROM texts"_s, {},
                 [&](const SqliteStatement &row) { texts.insert(row.int64(0), row.text(1)); }))
        return {};
    return texts;
}

} // namespace talvor
