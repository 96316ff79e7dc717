#include "notes/records/NoteTextIndex.h"

#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "core/Sha256.h"
#include "core/sqlite/SqliteBootMarks.h"
#include "core/sqlite/SqliteTransaction.h"
#include "notes/records/NoteIndexSql.h"
#include "notes/records/NoteWords.h"
#include "notes/records/NoteWordsPart.h"
#include "text/search/SearchDoc.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sqlite3.h>
#include <unicode/uvernum.h>

#include <future>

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

// The parts of the full-text index, a row's part being its number modulo their count; changing
// the count changes the schema's version.
constexpr int partCount = 4;

// `terms` holds the pieces the texts hold, a row for those each `learn` added, each piece
// followed by NoteTermList::termEnd; `parts` holds the epoch the index expects of each part:
// -1 while a fill writes without syncing. A row in `unsettled` names the boot in which a fill
// wrote without syncing: the files may hold only part of it after any other.
const QString schema =
    u"CREATE TABLE IF NOT EXISTS notes(row INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,"
    " fingerprint BLOB NOT NULL, plaintext BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS terms(terms BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS rules(text TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS parts(part INTEGER PRIMARY KEY, epoch INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS unsettled(boot TEXT NOT NULL);"
    "INSERT INTO parts(part, epoch) VALUES(0, 0), (1, 0), (2, 0), (3, 0);"_s;
static_assert(partCount == 4, "the schema makes four parts");

// Alternatives are asked a few at a time: FTS5 looks at every alternative of a query for each
// row it answers.
constexpr qsizetype alternativesPerQuery = 4;
// A needle whose first piece ends this many terms or more is looked for in the texts.
constexpr qsizetype mostPhraseStarts = 64;

// The mark of the fill that writes the index without syncing.
const SqliteBootMarks &unsettledMarks()
{
    static const SqliteBootMarks marks(u"unsettled"_s);
    return marks;
}

bool isDamage(const SqliteError &error)
{
    return error.primaryCode() == SQLITE_CORRUPT || error.primaryCode() == SQLITE_NOTADB ||
           error.primaryCode() == SQLITE_FORMAT || error.code == SQLITE_IOERR_SHORT_READ;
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
    SqliteStatement learn;

    static Result<std::unique_ptr<Writes>, SqliteError> prepare(SqliteDatabase &db)
    {
        const QString sql[] = {
            u"SELECT row, plaintext FROM notes WHERE id = ?1"_s,
            u"INSERT INTO notes(id, fingerprint, plaintext) VALUES(?1, ?2, ?3)"_s,
            u"UPDATE notes SET fingerprint = ?2, plaintext = ?3 WHERE row = ?1"_s,
            u"DELETE FROM notes WHERE row = ?1"_s,
            u"INSERT INTO terms(terms) VALUES(?1)"_s,
        };
        std::vector<SqliteStatement> made;
        for (const QString &text : sql) {
            auto statement = db.prepare(text);
            if (!statement)
                return Failure{statement.error()};
            made.push_back(std::move(*statement));
        }
        return std::unique_ptr<Writes>(new Writes{std::move(made[0]), std::move(made[1]), std::move(made[2]),
                                                  std::move(made[3]), std::move(made[4])});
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
    if (!m_writes)
        settle();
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
        QStringList setAside;
        const Result<Adoption, SqliteError> adopted = adopt();
        if (adopted && *adopted == Adoption::Adopted) {
            const Result<Adoption, SqliteError> parts = adoptParts(&setAside);
            if (parts && *parts == Adoption::Adopted)
                return;
            if (!parts) {
                qCWarning(lcNoteTextIndex, "Notes search: a part of the index %s cannot be used: %s",
                          qPrintable(m_path), qPrintable(parts.error().description()));
                break;
            }
        } else if (!adopted && !isDamage(adopted.error())) {
            qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be used: %s", qPrintable(m_path),
                      qPrintable(adopted.error().description()));
            break;
        } else if (!adopted || *adopted == Adoption::Foreign) {
            setAside.append(m_path);
        }
        makeAnew(setAside);
    }
    fallBackToMemory();
}

QString NoteTextIndex::partPath(int part) const
{
    return m_path.isEmpty() ? QString() : m_path + u"-words%1"_s.arg(part);
}

// Opens the parts of the full-text index: adopted when each is at the epoch the index expects.
// A part that is no part of this program, or is damaged, is named in `setAside`.
Result<NoteTextIndex::Adoption, SqliteError> NoteTextIndex::adoptParts(QStringList *setAside)
{
    m_parts.clear();
    m_epochs.assign(partCount, 0);
    auto statement = m_database->prepare(u"SELECT part, epoch FROM parts"_s);
    if (!statement)
        return Failure{statement.error()};
    int listed = 0;
    if (auto read = statement->eachRow({}, [&](const SqliteStatement &row) {
            if (row.int64(0) >= 0 && row.int64(0) < partCount) {
                m_epochs[size_t(row.int64(0))] = row.int64(1);
                ++listed;
            }
        });
        !read)
        return Failure{read.error()};
    if (listed != partCount)
        return Adoption::Outdated;
    // Written without syncing in an earlier boot, the files may hold only part of what they say.
    const auto unsettled = unsettledMarks().find(*m_database);
    if (!unsettled)
        return Failure{unsettled.error()};
    if (*unsettled == SqliteBootMarks::Found::OfAnotherBoot)
        return Adoption::Outdated;
    if (*unsettled == SqliteBootMarks::Found::OfThisBoot)
        m_unsettled = true;
    // Opened at once: a new part's file is made and synced.
    std::vector<std::future<Result<NoteWordsPart::Opened, SqliteError>>> opening;
    for (int part = 0; part < partCount; ++part) {
        opening.push_back(std::async(std::launch::async, [path = partPath(part), epoch = m_epochs[size_t(part)]] {
            return NoteWordsPart::open(path, epoch);
        }));
    }
    Adoption adoption = Adoption::Adopted;
    for (int part = 0; part < partCount; ++part) {
        auto opened = opening[size_t(part)].get();
        if (!opened) {
            if (!isDamage(opened.error()))
                return Failure{opened.error()};
            setAside->append(partPath(part));
            adoption = Adoption::Outdated;
            continue;
        }
        if (opened->adoption == NoteWordsPart::Adoption::Foreign)
            setAside->append(partPath(part));
        if (opened->adoption != NoteWordsPart::Adoption::Adopted)
            adoption = Adoption::Outdated;
        m_parts.push_back(std::move(opened->part));
    }
    if (adoption != Adoption::Adopted)
        m_parts.clear();
    return adoption;
}

Result<NoteTextIndex::Adoption, SqliteError> NoteTextIndex::adopt()
{
    SqliteDatabase &db = *m_database;
    std::ignore = db.setBusyTimeout(5000);
    if (auto journal = db.exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192"_s);
        !journal)
        return Failure{journal.error()};
    const auto stamp = fileStamp(db);
    if (!stamp)
        return Failure{stamp.error()};
    if (!stamp->empty && stamp->applicationId != applicationId)
        return Adoption::Foreign;
    if (!stamp->empty && stamp->version != schemaVersion)
        return Adoption::Outdated;
    if (stamp->empty) {
        const Result<void, SqliteError> made = makeNewFile(db, schema, applicationId, schemaVersion, [&] {
            auto rules = db.prepare(u"INSERT INTO rules(text) VALUES(?1)"_s);
            return rules ? rules->runWith({textRules()}) : Result<void, SqliteError>(Failure{rules.error()});
        });
        if (!made)
            return Failure{made.error()};
        return Adoption::Adopted;
    }
    auto statement = db.prepare(u"SELECT text FROM rules"_s);
    if (!statement)
        return Failure{statement.error()};
    auto row = statement->step();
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
    auto statement = m_database->prepare(u"SELECT terms FROM terms"_s);
    if (!statement)
        return Failure{statement.error()};
    return statement->eachRow({}, [&](const SqliteStatement &row) {
        const QByteArray terms = row.blob(0);
        for (qsizetype start = 0; start < terms.size();) {
            const qsizetype end = terms.indexOf(NoteTermList::termEnd, start);
            if (end < 0)
                break;
            m_terms.add(QByteArrayView(terms).sliced(start, end - start));
            start = end + 1;
        }
    });
}

void NoteTextIndex::forget()
{
    ++m_generation;
    m_writes.reset();
    m_batchFailure.reset();
    m_unsynced = false;
    m_unsettled = false;
    m_learning.clear();
    m_parts.clear();
    m_database.reset();
    m_terms.clear();
}

QStringList NoteTextIndex::files() const
{
    QStringList files{m_path};
    for (int part = 0; part < partCount; ++part)
        files.append(partPath(part));
    return files;
}

void NoteTextIndex::makeAnew(const QStringList &setAside)
{
    forget();
    for (const QString &path : setAside) {
        if (!QFile::exists(path))
            continue;
        if (auto kept = Quarantine::copy(path); !kept) {
            qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be set aside (%s); it is kept in memory",
                      qPrintable(path), qPrintable(kept.error().description));
            m_path.clear();
            return;
        }
    }
    for (const QString &file : files()) {
        for (const QString &suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(file + suffix);
    }
}

void NoteTextIndex::fallBackToMemory()
{
    forget();
    m_path.clear();
    if (!prepareMemory()) {
        m_parts.clear();
        m_database.reset();
    }
}

bool NoteTextIndex::prepareMemory()
{
    auto db = SqliteDatabase::openInMemory();
    if (!db)
        return false;
    m_database.emplace(std::move(*db));
    if (!m_database->exec(schema))
        return false;
    m_epochs.assign(partCount, 0);
    for (int part = 0; part < partCount; ++part) {
        auto opened = NoteWordsPart::open(QString(), 0);
        if (!opened)
            return false;
        m_parts.push_back(std::move(opened->part));
    }
    return true;
}

void NoteTextIndex::recover(const SqliteError &error, bool outOfStep)
{
    qCWarning(lcNoteTextIndex, "Notes search: the index %s: %s", qPrintable(m_path), qPrintable(error.description()));
    if (!isDamage(error) && !outOfStep)
        return;
    if (m_path.isEmpty()) {
        fallBackToMemory();
        return;
    }
    makeAnew(isDamage(error) ? files() : QStringList());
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
        return statement->eachRow(values, visit);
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
    // A synced batch starts from files that are on the disk.
    settle();
    const Result<void, SqliteError> begun = [&]() -> Result<void, SqliteError> {
        // The first fill of a file writes without a journal and without waiting for the disk,
        // once the parts' epochs are marked unknown: a fill that does not finish leaves them so,
        // and the index is made anew at the next start rather than taken as whole.
        if (!m_path.isEmpty()) {
            const auto empty = db->firstInteger(u"SELECT NOT EXISTS(SELECT 1 FROM notes)"_s);
            if (!empty)
                return Failure{empty.error()};
            if (*empty) {
                m_unsynced = true;
                // The mark is synced, so that it is on the disk before any write it stands for.
                auto marked = db->exec(u"BEGIN IMMEDIATE; UPDATE parts SET epoch = -1"_s);
                if (marked)
                    marked = unsettledMarks().unmark(*db);
                if (marked)
                    marked = unsettledMarks().mark(*db);
                if (marked)
                    marked = db->exec(u"COMMIT; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"_s);
                if (!marked) {
                    std::ignore = db->exec(u"ROLLBACK"_s);
                    return marked;
                }
            }
        }
        if (auto started = db->exec(u"BEGIN IMMEDIATE"_s); !started)
            return started;
        auto writes = Writes::prepare(*db);
        if (!writes) {
            std::ignore = db->exec(u"ROLLBACK"_s);
            return Failure{writes.error()};
        }
        m_writes = std::move(*writes);
        return {};
    }();
    if (!begun)
        recover(begun.error(), m_unsynced);
}

void NoteTextIndex::endBatch()
{
    if (!m_writes || !m_database)
        return;
    const bool unsynced = std::exchange(m_unsynced, false);
    std::optional<SqliteError> failure = std::exchange(m_batchFailure, std::nullopt);
    // The parts end their writes first, at once, each on its thread; then the index commits,
    // with their epochs.
    std::vector<qint64> epochs = m_epochs;
    std::vector<std::future<std::optional<SqliteError>>> ends;
    for (size_t part = 0; part < m_parts.size(); ++part) {
        if (m_parts[part]->written())
            ends.push_back(failure ? m_parts[part]->rollback() : m_parts[part]->commit(++epochs[part]));
    }
    const bool committedParts = !failure && !ends.empty();
    // What the batch learnt, meanwhile.
    const QByteArray added = know(std::exchange(m_learning, {}));
    if (!failure && !added.isEmpty()) {
        if (auto kept = m_writes->learn.runWith({added}); !kept)
            failure = kept.error();
    }
    m_writes.reset();
    for (auto &end : ends) {
        if (std::optional<SqliteError> failed = end.get(); failed && !failure)
            failure = failed;
    }
    Result<void, SqliteError> committed = failure ? Result<void, SqliteError>(Failure{*failure})
                                                  : commitWith(epochs, unsynced);
    if (committed) {
        m_epochs = std::move(epochs);
        m_unsettled = m_unsettled || unsynced;
        return;
    }
    // A batch that fails is taken back whole: the index lost what it was given.
    std::ignore = m_database->exec(u"ROLLBACK"_s);
    ++m_generation;
    // Parts that committed without the index, or files written without a journal, are out of
    // step with the index: it is made anew.
    recover(committed.error(), committedParts || unsynced);
}

Result<void, SqliteError> NoteTextIndex::commitWith(const std::vector<qint64> &epochs, bool unsynced)
{
    SqliteDatabase &db = *m_database;
    auto statement = db.prepare(u"UPDATE parts SET epoch = ?2 WHERE part = ?1"_s);
    if (!statement)
        return Failure{statement.error()};
    for (int part = 0; part < partCount; ++part) {
        if (unsynced || epochs[size_t(part)] != m_epochs[size_t(part)]) {
            if (auto kept = statement->runWith({qint64(part), epochs[size_t(part)]}); !kept)
                return kept;
        }
    }
    if (auto done = db.exec(u"COMMIT"_s); !done)
        return done;
    // What an unsynced fill wrote reaches the disk at `settle`; until then the index trusts it
    // only in this boot.
    return unsynced ? db.exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL"_s) : Result<void, SqliteError>();
}

void NoteTextIndex::settle()
{
    if (!m_unsettled || !m_database)
        return;
    // Every part first: once the index is, it trusts them in any boot.
    std::vector<std::future<std::optional<SqliteError>>> syncs;
    for (const auto &part : m_parts)
        syncs.push_back(part->sync());
    std::optional<SqliteError> failure;
    for (auto &sync : syncs) {
        if (std::optional<SqliteError> failed = sync.get(); failed && !failure)
            failure = failed;
    }
    // A synced commit syncs every earlier write of the file with it.
    Result<void, SqliteError> settled = failure ? Result<void, SqliteError>(Failure{*failure})
                                                : unsettledMarks().unmark(*m_database);
    if (!settled) {
        // Made anew after the next boot, as a fill that did not finish.
        qCWarning(lcNoteTextIndex, "Notes search: the index %s cannot be put on the disk: %s", qPrintable(m_path),
                  qPrintable(settled.error().description()));
        return;
    }
    m_unsettled = false;
}

NoteWordsPart &NoteTextIndex::partOf(qint64 row)
{
    return *m_parts[size_t(row % partCount)];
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
        if (auto updated = writes.updateNote.runWith({row, fingerprint, plaintext}); !updated)
            return Failure{updated.error()};
        partOf(row).unindex(row, (*earlier)->plaintext, m_unsynced);
    } else {
        if (auto inserted = writes.insertNote.runWith({noteID, fingerprint, plaintext}); !inserted)
            return Failure{inserted.error()};
        row = m_database->lastInsertRowId();
    }
    partOf(row).index(row, preparedText, m_unsynced);
    return std::optional(row);
}

void NoteTextIndex::inBatch(const std::function<Result<void, SqliteError>(Writes &)> &change)
{
    const bool own = !m_writes;
    if (own)
        beginBatch();
    if (!m_writes)
        return;
    if (!m_batchFailure) {
        if (auto changed = change(*m_writes); !changed)
            m_batchFailure = changed.error();
    }
    if (own)
        endBatch();
}

std::optional<qint64> NoteTextIndex::put(const QString &noteID, const QByteArray &fingerprint,
                                         const QByteArray &plaintext, const QByteArray &preparedText)
{
    std::optional<qint64> stored;
    if (!database())
        return stored;
    inBatch([&](Writes &writes) -> Result<void, SqliteError> {
        auto row = write(writes, noteID, fingerprint, plaintext, preparedText);
        if (!row)
            return Failure{row.error()};
        stored = *row;
        return {};
    });
    return stored;
}

void NoteTextIndex::learn(const QList<QSet<QByteArray>> &terms)
{
    if (!database())
        return;
    // A batch learns them at its end, while the parts end their writes.
    if (m_writes) {
        m_learning.append(terms);
        return;
    }
    const QByteArray added = know(terms);
    if (added.isEmpty())
        return;
    // A term the file lacks is only missing at the next start; in memory it is known now.
    inBatch([&](Writes &writes) { return writes.learn.runWith({added}); });
}

QByteArray NoteTextIndex::know(const QList<QSet<QByteArray>> &terms)
{
    QByteArray added;
    for (const QSet<QByteArray> &set : terms) {
        for (const QByteArray &term : set) {
            if (m_terms.add(term)) {
                added += term;
                added += NoteTermList::termEnd;
            }
        }
    }
    return added;
}

void NoteTextIndex::remove(const QString &noteID)
{
    if (!database())
        return;
    inBatch([&](Writes &writes) -> Result<void, SqliteError> {
        auto earlier = writes.note(noteID);
        if (!earlier)
            return Failure{earlier.error()};
        if (!*earlier)
            return {};
        if (auto deleted = writes.deleteNote.runWith({(*earlier)->row}); !deleted)
            return deleted;
        partOf((*earlier)->row).unindex((*earlier)->row, (*earlier)->plaintext, m_unsynced);
        return {};
    });
}

void NoteTextIndex::removeAll()
{
    if (!database())
        return;
    m_terms.clear();
    inBatch([&](Writes &) -> Result<void, SqliteError> {
        if (auto cleared = m_database->exec(u"DELETE FROM notes; DELETE FROM terms"_s); !cleared)
            return cleared;
        for (const auto &part : m_parts)
            part->clear(m_unsynced);
        return {};
    });
}

std::optional<QSet<qint64>> NoteTextIndex::matchingAny(const QList<QByteArray> &expressions,
                                                       const QSet<qint64> *within)
{
    if (!database())
        return std::nullopt;
    QList<QByteArray> asked;
    for (qsizetype start = 0; start < expressions.size(); start += alternativesPerQuery)
        asked.append(expressions.mid(start, alternativesPerQuery).join(QByteArrayView(" OR ")));
    std::vector<std::future<Result<QList<qint64>, SqliteError>>> looked;
    for (const auto &part : m_parts)
        looked.push_back(part->matching(asked));
    QSet<qint64> rows;
    std::optional<SqliteError> failure;
    for (auto &part : looked) {
        const Result<QList<qint64>, SqliteError> found = part.get();
        if (!found) {
            failure = failure.value_or(found.error());
            continue;
        }
        for (const qint64 row : *found) {
            if (!within || within->contains(row))
                rows.insert(row);
        }
    }
    if (failure) {
        recover(*failure);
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
            if (auto ran = statement->eachRow({rows[i]}, [&](const SqliteStatement &row) { visit(i, row.blob(0)); });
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
