#include "notes/records/NoteTextIndex.h"

#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "core/Sha256.h"
#include "core/sqlite/SqliteTransaction.h"
#include "notes/records/NoteWords.h"
#include "text/search/SearchDoc.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sqlite3.h>
#include <unicode/uvernum.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

Q_LOGGING_CATEGORY(lcNoteTextIndex, "talvor.notes.search")

// "TvNs" in the database header tells this index from other SQLite files.
constexpr qint64 applicationId = 0x54764e73;

// What decides the pieces a text is cut into: the folding of the prepared texts (ICU), the
// letters and numbers (the Qt library that runs) and the cutting itself. A file made under
// other rules is made anew, since the index takes a note out by cutting its text again.
QString textRules()
{
    return u"ICU " U_ICU_VERSION " · Qt %1 · pieces 1"_s.arg(QLatin1StringView(qVersion()));
}

const QString schema =
    u"CREATE TABLE IF NOT EXISTS notes(row INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,"
    " fingerprint BLOB NOT NULL, plaintext BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS terms(term BLOB PRIMARY KEY) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS rules(text TEXT NOT NULL);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(prepared, content='', columnsize=0, tokenize='"_s +
    QLatin1StringView(noteWordsTokenizer) + u"');"_s;

// A fill gathers this much of the index in memory before it writes a part of it: fewer, larger
// parts to merge than FTS5's 1 MiB.
const QString newIndexSettings = u"INSERT INTO words(words, rank) VALUES('hashsize', 16777216)"_s;

// Alternatives are asked a few at a time: FTS5 looks at every alternative of a query for each
// row it answers.
constexpr qsizetype alternativesPerQuery = 4;
// A needle whose first piece ends this many terms or more is looked for in the texts.
constexpr qsizetype mostPhraseStarts = 64;

bool isDamage(const SqliteError &error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB ||
           error.primaryCode() == SQLITE_FORMAT || error.code == SQLITE_IOERR_SHORT_READ;
}

// Runs `statement` anew with `values`, calling `visit` on every row it answers.
Result<void, SqliteError> eachResult(SqliteStatement &statement, const QList<SqliteValue> &values,
                                     const std::function<void(const SqliteStatement &)> &visit)
{
    statement.reset();
    if (auto bound = statement.bindAll(values); !bound)
        return bound;
    for (;;) {
        auto row = statement.step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            return {};
        visit(statement);
    }
}

// Whether the prepared form of the plain text `text` holds `needle` (a prepared text without
// white space at either end), both UTF-8. An ASCII text is prepared by lowering its letters:
// trimming it changes nothing a needle without white space at its ends can match. Any other
// text is folded whole (its ASCII letters lowered on the way fold as they did before).
bool preparedHolds(QByteArray text, const QByteArray &needle)
{
    for (char &c : text) {
        if (uchar(c) >= 0x80)
            return SearchDoc::prepared(QString::fromUtf8(text)).toUtf8().contains(needle);
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return text.contains(needle);
}

// `text` as one FTS5 string: in double quotes, each double quote doubled.
QByteArray ftsString(QByteArray text)
{
    return '"' + text.replace('"', "\"\"") + '"';
}

qsizetype codePointCount(const QString &text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

} // namespace

// The statements that change the index, made once for a batch.
struct NoteTextIndex::Writes {
    SqliteStatement find;
    SqliteStatement insertNote;
    SqliteStatement updateNote;
    SqliteStatement deleteNote;
    SqliteStatement index;
    SqliteStatement unindex;
    SqliteStatement learn;

    static Result<std::unique_ptr<Writes>, SqliteError> prepare(SqliteDatabase &db)
    {
        const QString sql[] = {
            u"SELECT row, plaintext FROM notes WHERE id = ?1"_s,
            u"INSERT INTO notes(id, fingerprint, plaintext) VALUES(?1, ?2, ?3)"_s,
            u"UPDATE notes SET fingerprint = ?2, plaintext = ?3 WHERE row = ?1"_s,
            u"DELETE FROM notes WHERE row = ?1"_s,
            u"INSERT INTO words(rowid, prepared) VALUES(?1, ?2)"_s,
            u"INSERT INTO words(words, rowid, prepared) VALUES('delete', ?1, ?2)"_s,
            u"INSERT OR IGNORE INTO terms(term) VALUES(?1)"_s,
        };
        std::vector<SqliteStatement> made;
        for (const QString &text : sql) {
            auto statement = db.prepare(text);
            if (!statement)
                return Failure{statement.error()};
            made.push_back(std::move(*statement));
        }
        return std::unique_ptr<Writes>(new Writes{std::move(made[0]), std::move(made[1]), std::move(made[2]),
                                                  std::move(made[3]), std::move(made[4]), std::move(made[5]),
                                                  std::move(made[6])});
    }

    static Result<void, SqliteError> run(SqliteStatement &statement, const QList<SqliteValue> &values)
    {
        statement.reset();
        if (auto bound = statement.bindAll(values); !bound)
            return bound;
        return statement.run();
    }

    // Takes the note in `row` out of the full-text index.
    Result<void, SqliteError> unindexNote(qint64 row, const QByteArray &plaintext)
    {
        return run(unindex, {row, SearchDoc::prepared(QString::fromUtf8(plaintext)).toUtf8()});
    }

    struct Found {
        qint64 row;
        QByteArray plaintext;
    };
    Result<std::optional<Found>, SqliteError> note(const QString &noteID)
    {
        find.reset();
        if (auto bound = find.bindAll({noteID}); !bound)
            return Failure{bound.error()};
        auto row = find.step();
        if (!row)
            return Failure{row.error()};
        if (!*row)
            return std::optional<Found>();
        return std::optional(Found{find.int64(0), find.blob(1)});
    }
};

NoteTextIndex::NoteTextIndex(QString path) : m_path(std::move(path)) {}

NoteTextIndex::~NoteTextIndex()
{
    m_writes.reset();
}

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
        if (!registerNoteWordsTokenizer(m_database->handle())) {
            qCWarning(lcNoteTextIndex, "Notes search: SQLite has no full-text search");
            m_database.reset();
            return;
        }
        const Result<Adoption, SqliteError> adopted = adopt();
        if (adopted && *adopted == Adoption::Adopted)
            return;
        if (!adopted && !isDamage(adopted.error())) {
            qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be used: %s", qPrintable(m_path),
                      qPrintable(adopted.error().description()));
            break;
        }
        makeAnew(!adopted || *adopted == Adoption::Foreign);
    }
    fallBackToMemory();
}

// Whether the open file is this index at this version and under these text rules (made ready
// when it was new); a failure when it cannot be read.
Result<NoteTextIndex::Adoption, SqliteError> NoteTextIndex::adopt()
{
    SqliteDatabase &db = *m_database;
    std::ignore = db.setBusyTimeout(5000);
    if (auto journal = db.exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192"_s);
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
    if (!empty && identifier != applicationId)
        return Adoption::Foreign;
    if (!empty && *version != schemaVersion)
        return Adoption::Outdated;
    if (empty) {
        // Pages of 16 KiB take a note's plain text whole, and a fill writes fewer of them.
        if (auto sized = db.exec(u"PRAGMA page_size=16384"_s); !sized)
            return Failure{sized.error()};
        auto begun = SqliteTransaction::begin(db);
        if (!begun)
            return Failure{begun.error()};
        for (const QString &sql : {schema, newIndexSettings, u"PRAGMA application_id=%1"_s.arg(applicationId)}) {
            if (auto made = db.exec(sql); !made)
                return Failure{made.error()};
        }
        auto rules = db.prepare(u"INSERT INTO rules(text) VALUES(?1)"_s);
        if (!rules)
            return Failure{rules.error()};
        if (auto bound = rules->bindAll({textRules()}); !bound)
            return Failure{bound.error()};
        if (auto ran = rules->run(); !ran)
            return Failure{ran.error()};
        if (auto versioned = db.setUserVersion(schemaVersion); !versioned)
            return Failure{versioned.error()};
        if (auto committed = begun->commit(); !committed)
            return Failure{committed.error()};
        return Adoption::Adopted;
    }
    statement = db.prepare(u"SELECT text FROM rules"_s);
    if (!statement)
        return Failure{statement.error()};
    row = statement->step();
    if (!row)
        return Failure{row.error()};
    if (!*row || statement->text(0) != textRules())
        return Adoption::Outdated;
    if (auto loaded = loadTerms(); !loaded)
        return Failure{loaded.error()};
    return Adoption::Adopted;
}

Result<void, SqliteError> NoteTextIndex::loadTerms()
{
    m_terms.clear();
    auto statement = m_database->prepare(u"SELECT term FROM terms"_s);
    if (!statement)
        return Failure{statement.error()};
    return eachResult(*statement, {}, [&](const SqliteStatement &row) { m_terms.add(row.blob(0)); });
}

void NoteTextIndex::forget()
{
    ++m_generation;
    m_writes.reset();
    m_database.reset();
    m_terms.clear();
}

void NoteTextIndex::makeAnew(bool setAside)
{
    forget();
    if (setAside && QFile::exists(m_path)) {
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
    forget();
    m_path.clear();
    if (!prepareMemory())
        m_database.reset();
}

bool NoteTextIndex::prepareMemory()
{
    auto db = SqliteDatabase::openInMemory();
    if (!db)
        return false;
    m_database.emplace(std::move(*db));
    return registerNoteWordsTokenizer(m_database->handle()) && m_database->exec(schema) &&
           m_database->exec(newIndexSettings);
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
        return eachResult(*statement, values, visit);
    }();
    if (!ran)
        recover(ran.error());
    return bool(ran);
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
    if (!db || m_writes)
        return;
    if (auto begun = db->exec(u"BEGIN IMMEDIATE"_s); !begun) {
        recover(begun.error());
        return;
    }
    auto writes = Writes::prepare(*db);
    if (!writes) {
        std::ignore = db->exec(u"ROLLBACK"_s);
        recover(writes.error());
        return;
    }
    m_writes = std::move(*writes);
}

void NoteTextIndex::endBatch()
{
    if (!m_writes || !m_database)
        return;
    m_writes.reset();
    if (auto committed = m_database->exec(u"COMMIT"_s); !committed) {
        std::ignore = m_database->exec(u"ROLLBACK"_s);
        recover(committed.error());
    }
}

Result<std::optional<qint64>, SqliteError> NoteTextIndex::write(Writes &writes, const QString &noteID,
                                                                const QByteArray &fingerprint,
                                                                const QByteArray &plaintext,
                                                                const QByteArray &preparedText)
{
    auto earlier = writes.note(noteID);
    if (!earlier)
        return Failure{earlier.error()};
    qint64 row = 0;
    if (*earlier) {
        row = (*earlier)->row;
        if (auto taken = writes.unindexNote(row, (*earlier)->plaintext); !taken)
            return Failure{taken.error()};
        if (auto updated = Writes::run(writes.updateNote, {row, fingerprint, plaintext}); !updated)
            return Failure{updated.error()};
    } else {
        if (auto inserted = Writes::run(writes.insertNote, {noteID, fingerprint, plaintext}); !inserted)
            return Failure{inserted.error()};
        row = m_database->lastInsertRowId();
    }
    if (auto indexed = Writes::run(writes.index, {row, preparedText}); !indexed)
        return Failure{indexed.error()};
    return std::optional(row);
}

std::optional<qint64> NoteTextIndex::put(const QString &noteID, const QByteArray &fingerprint,
                                         const QByteArray &plaintext, const QByteArray &preparedText)
{
    SqliteDatabase *db = database();
    if (!db)
        return std::nullopt;
    if (m_writes) {
        auto row = write(*m_writes, noteID, fingerprint, plaintext, preparedText);
        if (!row) {
            recover(row.error());
            return std::nullopt;
        }
        return *row;
    }
    auto begun = SqliteTransaction::begin(*db);
    if (!begun) {
        recover(begun.error());
        return std::nullopt;
    }
    Result<std::optional<qint64>, SqliteError> row = [&]() -> Result<std::optional<qint64>, SqliteError> {
        auto writes = Writes::prepare(*db);
        if (!writes)
            return Failure{writes.error()};
        return write(**writes, noteID, fingerprint, plaintext, preparedText);
    }();
    if (row) {
        if (auto committed = begun->commit(); !committed)
            row = Failure{committed.error()};
    } else {
        std::ignore = begun->rollback();
    }
    if (!row) {
        recover(row.error());
        return std::nullopt;
    }
    return *row;
}

void NoteTextIndex::learn(const QSet<QByteArray> &terms)
{
    SqliteDatabase *db = database();
    if (!db)
        return;
    QList<QByteArray> added;
    for (const QByteArray &term : terms) {
        if (m_terms.add(term))
            added.append(term);
    }
    if (added.isEmpty())
        return;
    const auto store = [&](Writes &writes) -> Result<void, SqliteError> {
        for (const QByteArray &term : std::as_const(added)) {
            if (auto kept = Writes::run(writes.learn, {term}); !kept)
                return kept;
        }
        return {};
    };
    Result<void, SqliteError> stored;
    if (m_writes) {
        stored = store(*m_writes);
    } else if (auto begun = SqliteTransaction::begin(*db); !begun) {
        stored = Failure{begun.error()};
    } else {
        auto writes = Writes::prepare(*db);
        stored = writes ? store(**writes) : Result<void, SqliteError>(Failure{writes.error()});
        if (stored)
            stored = begun->commit();
    }
    // A term the file lacks is only missing at the next start; in memory it is known now.
    if (!stored)
        recover(stored.error());
}

void NoteTextIndex::remove(const QString &noteID)
{
    SqliteDatabase *db = database();
    if (!db)
        return;
    const Result<void, SqliteError> removed = [&]() -> Result<void, SqliteError> {
        std::unique_ptr<Writes> own;
        Writes *writes = m_writes.get();
        if (!writes) {
            auto prepared = Writes::prepare(*db);
            if (!prepared)
                return Failure{prepared.error()};
            own = std::move(*prepared);
            writes = own.get();
        }
        auto earlier = writes->note(noteID);
        if (!earlier)
            return Failure{earlier.error()};
        if (!*earlier)
            return {};
        std::optional<SqliteTransaction> transaction;
        if (!m_writes) {
            auto begun = SqliteTransaction::begin(*db);
            if (!begun)
                return Failure{begun.error()};
            transaction.emplace(std::move(*begun));
        }
        if (auto taken = writes->unindexNote((*earlier)->row, (*earlier)->plaintext); !taken)
            return taken;
        if (auto deleted = Writes::run(writes->deleteNote, {(*earlier)->row}); !deleted)
            return deleted;
        return transaction ? transaction->commit() : Result<void, SqliteError>();
    }();
    if (!removed)
        recover(removed.error());
}

void NoteTextIndex::removeAll()
{
    SqliteDatabase *db = database();
    if (!db)
        return;
    m_terms.clear();
    if (auto cleared = db->exec(u"DELETE FROM notes; DELETE FROM terms; INSERT INTO words(words) VALUES('delete-all')"_s);
        !cleared)
        recover(cleared.error());
}

std::optional<QSet<qint64>> NoteTextIndex::matchingAny(const QList<QByteArray> &expressions,
                                                       const QSet<qint64> *within)
{
    SqliteDatabase *db = database();
    if (!db)
        return std::nullopt;
    QSet<qint64> rows;
    const Result<void, SqliteError> ran = [&]() -> Result<void, SqliteError> {
        auto statement = db->prepare(u"SELECT rowid FROM words WHERE words MATCH ?1"_s);
        if (!statement)
            return Failure{statement.error()};
        for (qsizetype start = 0; start < expressions.size(); start += alternativesPerQuery) {
            const QByteArray expression = expressions.mid(start, alternativesPerQuery).join(QByteArrayView(" OR "));
            if (auto ran = eachResult(*statement, {expression}, [&](const SqliteStatement &row) {
                    const qint64 found = row.int64(0);
                    if (!within || within->contains(found))
                        rows.insert(found);
                });
                !ran)
                return ran;
        }
        return {};
    }();
    if (!ran) {
        recover(ran.error());
        return std::nullopt;
    }
    return rows;
}

QSet<qint64> NoteTextIndex::holding(const QString &preparedNeedle, const QSet<qint64> *within)
{
    if (codePointCount(preparedNeedle) < 2 || !database())
        return {};
    const QByteArray needle = preparedNeedle.toUtf8();
    const QList<NoteWord> pieces = noteWords(needle);
    if (pieces.isEmpty())
        return {};
    const QByteArrayView first = QByteArrayView(needle).first(pieces.first().end);
    QList<QByteArray> expressions;
    if (pieces.size() == 1) {
        // One piece: it stands inside a piece of the texts.
        for (const QByteArray &term : m_terms.containing(first))
            expressions.append(ftsString(term));
        return matchingAny(expressions, within).value_or(QSet<qint64>());
    }
    // More pieces: the first ends a piece of the texts, those in the middle are pieces of
    // the texts, the last begins one, all one after the other.
    const QList<QByteArray> starts = m_terms.endingWith(first);
    const QByteArray rest = needle.mid(pieces.first().end);
    if (starts.size() < mostPhraseStarts) {
        for (const QByteArray &start : starts)
            expressions.append(ftsString(start + rest) + " *");
        return matchingAny(expressions, within).value_or(QSet<qint64>());
    }
    // A first piece that ends too many terms (a word of one letter): the texts of the rows
    // that hold the rest of the needle are read.
    const std::optional<QSet<qint64>> candidates =
        matchingAny({ftsString(needle.mid(pieces.at(1).start)) + " *"}, within);
    // In the order of the file, which reads the texts one page after the other.
    QList<qint64> read = candidates.value_or(QSet<qint64>()).values();
    std::sort(read.begin(), read.end());
    QSet<qint64> rows;
    forEachPlaintext(read, [&](qsizetype i, const QByteArray &text) {
        if (preparedHolds(text, needle))
            rows.insert(read[i]);
    });
    return rows;
}

QList<QString> NoteTextIndex::plaintexts(const QList<qint64> &rows)
{
    QList<QString> texts(rows.size());
    forEachPlaintext(rows, [&](qsizetype i, const QByteArray &text) { texts[i] = QString::fromUtf8(text); });
    return texts;
}

void NoteTextIndex::forEachPlaintext(const QList<qint64> &rows,
                                     const std::function<void(qsizetype, const QByteArray &)> &visit)
{
    SqliteDatabase *db = database();
    if (!db || rows.isEmpty())
        return;
    const Result<void, SqliteError> read = [&]() -> Result<void, SqliteError> {
        // One read for all rows: each statement on its own would take and drop the file's lock.
        std::optional<SqliteTransaction> reading;
        if (!db->inTransaction()) {
            auto begun = SqliteTransaction::begin(*db, SqliteTransaction::Kind::Deferred);
            if (!begun)
                return Failure{begun.error()};
            reading.emplace(std::move(*begun));
        }
        auto statement = db->prepare(u"SELECT plaintext FROM notes WHERE row = ?1"_s);
        if (!statement)
            return Failure{statement.error()};
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (auto ran = eachResult(*statement, {rows[i]}, [&](const SqliteStatement &row) { visit(i, row.blob(0)); });
                !ran)
                return ran;
        }
        return {};
    }();
    if (!read)
        recover(read.error());
}

QHash<qint64, QString> NoteTextIndex::plaintexts()
{
    QHash<qint64, QString> texts;
    if (!eachRow(u"SELECT row, plaintext FROM notes"_s, {},
                 [&](const SqliteStatement &row) { texts.insert(row.int64(0), QString::fromUtf8(row.blob(1))); }))
        return {};
    return texts;
}

} // namespace talvor
