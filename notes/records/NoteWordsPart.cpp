/*
 * Keeps one FTS5 table in its own database and does its writes and searches on a thread of its
 * own. The caller's thread collects writes as closures and hands them over in groups; the first to
 * run opens the transaction, and `finish` queues its end behind them, either a commit with the new
 * epoch or a rollback. The first failure stays in `m_failure`, makes later writes do nothing, and
 * is answered when the transaction ends. `m_waiting`, `m_written` and `m_unsyncedWrites` belong to
 * the caller's side, the statements and the failure to the part's thread.
 */
#include "notes/records/NoteWordsPart.h"

#include "notes/records/NoteIndexSql.h"
#include "notes/records/NoteWords.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// "TvNp" in the database header tells a part from other SQLite files.
constexpr qint64 partApplicationId = 0x54764e70;
// Bumped whenever what a part's file holds changes meaning.
constexpr int partVersion = 1;
// Writes go to the part's thread this many at a time: waking it for each would cost more than
// many of them.
constexpr size_t writesPerHandOver = 16;

// With `content=''` FTS5 keeps no copy of the text, so taking a row out needs the same prepared
// text again. The single row in `state` has to exist from the start, because later commits only
// update it.
const QString partSchema =
    u"CREATE TABLE IF NOT EXISTS state(epoch INTEGER NOT NULL);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(prepared, content='', columnsize=0, tokenize='"_s +
    QLatin1StringView(noteWordsTokenizer) +
    u"');"
    // A fill gathers this much of a part in memory before it writes a piece of it: fewer, larger
    // pieces to merge than FTS5's 1 MiB.
    "INSERT INTO words(words, rank) VALUES('hashsize', 4194304);"
    "INSERT INTO state(epoch) VALUES(0);"_s;

} // namespace

// Held exactly while a transaction is open: `begin` sets it as its last step and `end` takes it
// away.
struct NoteWordsPart::Statements {
    SqliteStatement index;
    SqliteStatement unindex;
    SqliteStatement epoch;
};

NoteWordsPart::NoteWordsPart(SqliteDatabase database) : m_database(std::move(database)) {}

NoteWordsPart::~NoteWordsPart() = default;

Result<NoteWordsPart::Opened, SqliteError> NoteWordsPart::open(const QString &path, qint64 epoch)
{
    auto database = path.isEmpty() ? SqliteDatabase::openInMemory() : SqliteDatabase::open(path);
    if (!database)
        return Failure{database.error()};
    // Has to come before `adopt`, whose schema names this tokenizer.
    if (!registerNoteWordsTokenizer(database->handle()))
        return Failure{SqliteError::withMessage(SQLITE_ERROR, u"SQLite has no full-text search"_s)};
    std::unique_ptr<NoteWordsPart> part(new NoteWordsPart(std::move(*database)));
    auto adoption = part->adopt(epoch, path.isEmpty());
    if (!adoption)
        return Failure{adoption.error()};
    // A stale or foreign file is still a success here; the caller reads the adoption and decides
    // what becomes of the file.
    return Opened{std::move(part), *adoption};
}

Result<NoteWordsPart::Adoption, SqliteError> NoteWordsPart::adopt(qint64 epoch, bool inMemory)
{
    SqliteDatabase &db = m_database;
    // A database in memory is new each time, so there is no stamp or epoch to compare.
    if (inMemory) {
        if (auto made = db.exec(partSchema); !made)
            return Failure{made.error()};
        return Adoption::Adopted;
    }
    std::ignore = db.setBusyTimeout(5000);
    // A negative cache size is counted in KiB, so this is 4 MiB.
    if (auto journal = db.exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-4096"_s);
        !journal)
        return Failure{journal.error()};
    const auto stamp = fileStamp(db);
    if (!stamp)
        return Failure{stamp.error()};
    if (stamp->empty) {
        if (auto made = makeNewFile(db, partSchema, partApplicationId, partVersion); !made)
            return Failure{made.error()};
        // A new file starts at epoch 0. If the index expects 7 and the part's file was gone, the
        // one just made is stale, since its words are missing.
        return epoch == 0 ? Adoption::Adopted : Adoption::Stale;
    }
    // Checked before the version, which means nothing in a file of another application.
    if (stamp->applicationId != partApplicationId)
        return Adoption::Foreign;
    if (stamp->version != partVersion)
        return Adoption::Stale;
    const auto stored = db.firstInteger(u"SELECT epoch FROM state"_s);
    if (!stored)
        return Failure{stored.error()};
    return *stored == epoch ? Adoption::Adopted : Adoption::Stale;
}

Result<void, SqliteError> NoteWordsPart::begin(bool unsynced)
{
    if (unsynced) {
        // Set before `BEGIN`, since SQLite does not change these modes inside a transaction.
        if (auto off = m_database.exec(u"PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"_s); !off)
            return off;
        m_unsynced = true;
    }
    // `IMMEDIATE` takes the write lock now, so a lock held elsewhere shows up here and not halfway
    // through the writes.
    if (auto begun = m_database.exec(u"BEGIN IMMEDIATE"_s); !begun)
        return begun;
    // The order must match the fields of `Statements`, which is filled by position below.
    const QString sql[] = {
        u"INSERT INTO words(rowid, prepared) VALUES(?1, ?2)"_s,
        u"INSERT INTO words(words, rowid, prepared) VALUES('delete', ?1, ?2)"_s,
        u"UPDATE state SET epoch = ?1"_s,
    };
    std::vector<SqliteStatement> made;
    for (const QString &text : sql) {
        auto statement = m_database.prepare(text);
        if (!statement) {
            // Without this a transaction would stay open with no statements to mark it, and `end`
            // would leave it so.
            std::ignore = m_database.exec(u"ROLLBACK"_s);
            return Failure{statement.error()};
        }
        made.push_back(std::move(*statement));
    }
    m_statements.reset(new Statements{std::move(made[0]), std::move(made[1]), std::move(made[2])});
    return {};
}

void NoteWordsPart::post(std::function<Result<void, SqliteError>()> write, bool unsynced)
{
    m_written = true;
    m_unsyncedWrites = unsynced;
    m_waiting.push_back(std::move(write));
    // Of 40 writes, 16 go at the sixteenth and 16 at the thirty-second; the last 8 wait for
    // `finish`.
    if (m_waiting.size() >= writesPerHandOver)
        handOver();
}

void NoteWordsPart::handOver()
{
    if (m_waiting.empty())
        return;
    // Blocks the caller while 32 hand-overs are unfinished, which is at most 512 writes, so a fast
    // producer cannot pile up texts in memory without bound.
    m_room.acquire();
    std::ignore = m_thread.submit([this, writes = std::exchange(m_waiting, {}), unsynced = m_unsyncedWrites] {
        for (const auto &write : writes) {
            // Also skips the writes of later hand-overs, until `end` takes the failure out.
            if (m_failure)
                break;
            // The transaction begins lazily with the first write, so a part that gets none never
            // opens one.
            Result<void, SqliteError> done = m_statements ? Result<void, SqliteError>() : begin(unsynced);
            if (done)
                done = write();
            if (!done)
                m_failure = done.error();
        }
        // Reached after a failure too, as the loop breaks and does not return; a place not given
        // back would in time block the caller for good.
        m_room.release();
    });
}

void NoteWordsPart::index(qint64 row, QByteArray prepared, bool unsynced)
{
    // `m_statements` is looked at only when the closure runs, by which time `begin` has set it.
    post([this, row, prepared = std::move(prepared)] { return m_statements->index.runWith({row, prepared}); },
         unsynced);
}

void NoteWordsPart::unindex(qint64 row, QByteArray plaintext, bool unsynced)
{
    post(
        [this, row, plaintext = std::move(plaintext)] {
            // FTS5 removes exactly the pieces it is given, so this must yield the same text as was
            // indexed. Preparing it here keeps that work off the caller's thread.
            return m_statements->unindex.runWith({row, preparedUtf8(QString::fromUtf8(plaintext))});
        },
        unsynced);
}

void NoteWordsPart::clear(bool unsynced)
{
    post([this] { return m_database.exec(u"INSERT INTO words(words) VALUES('delete-all')"_s); }, unsynced);
}

Result<void, SqliteError> NoteWordsPart::end(std::optional<qint64> epoch)
{
    const bool unsynced = std::exchange(m_unsynced, false);
    std::unique_ptr<Statements> statements = std::move(m_statements);
    Result<void, SqliteError> ended;
    // Taken out as it is reported, so the next transaction does not start with an old failure.
    if (m_failure)
        ended = Failure{*std::exchange(m_failure, std::nullopt)};
    // No transaction is open: either nothing was written or it could not begin. The epoch is not
    // recorded then, so a commit without writes leaves the file's count as it was.
    if (!statements)
        return ended;
    // Written in the same transaction as the words, so that the epoch a file shows belongs to the
    // words it holds.
    if (ended && epoch)
        ended = statements->epoch.runWith({*epoch});
    // Finalized before the transaction ends and the journal mode changes, so none of them is in
    // use by then.
    statements.reset();
    if (ended && epoch)
        ended = m_database.exec(u"COMMIT"_s);
    // Covers a failed `COMMIT` as well, which can leave the transaction open. Its own result is
    // ignored so that the first failure is the one answered.
    if (!ended || !epoch)
        std::ignore = m_database.exec(u"ROLLBACK"_s);
    // What an unsynced transaction wrote reaches the disk at `sync`, or whenever the system
    // writes it: the index trusts it only in this boot until then.
    if (unsynced) {
        auto synced = m_database.exec(u"PRAGMA journal_mode=DELETE; PRAGMA synchronous=NORMAL"_s);
        // An earlier failure is kept in preference to this one.
        if (ended && !synced)
            ended = synced;
    }
    return ended;
}

std::future<std::optional<SqliteError>> NoteWordsPart::sync()
{
    // A promise can only be moved; sharing it lets the task that holds it be copied.
    auto promise = std::make_shared<std::promise<std::optional<SqliteError>>>();
    std::future<std::optional<SqliteError>> future = promise->get_future();
    std::ignore = m_thread.submit([this, promise] {
        const Result<void, SqliteError> synced = m_database.syncFile();
        promise->set_value(synced ? std::nullopt : std::optional(synced.error()));
    });
    return future;
}

std::future<std::optional<SqliteError>> NoteWordsPart::finish(std::optional<qint64> epoch)
{
    // Queues the last incomplete group ahead of the task that ends the transaction.
    handOver();
    // Cleared at once on the caller's side, before the part's thread has ended anything; only the
    // future tells the outcome.
    m_written = false;
    auto promise = std::make_shared<std::promise<std::optional<SqliteError>>>();
    std::future<std::optional<SqliteError>> future = promise->get_future();
    std::ignore = m_thread.submit([this, promise, epoch] {
        const Result<void, SqliteError> ended = end(epoch);
        promise->set_value(ended ? std::nullopt : std::optional(ended.error()));
    });
    return future;
}

// Does not hand over waiting writes, so those still in `m_waiting` are not seen. A row that
// matches two of the expressions is listed twice.
std::future<Result<QList<qint64>, SqliteError>> NoteWordsPart::matching(QList<QByteArray> expressions)
{
    auto promise = std::make_shared<std::promise<Result<QList<qint64>, SqliteError>>>();
    std::future<Result<QList<qint64>, SqliteError>> future = promise->get_future();
    std::ignore = m_thread.submit([this, promise, expressions = std::move(expressions)] {
        promise->set_value([&]() -> Result<QList<qint64>, SqliteError> {
            // Prepared at the first search and kept for the later ones.
            if (!m_match) {
                auto statement = m_database.prepare(u"SELECT rowid FROM words WHERE words MATCH ?1"_s);
                if (!statement)
                    return Failure{statement.error()};
                m_match = std::move(*statement);
            }
            QList<qint64> rows;
            Result<void, SqliteError> ran;
            for (qsizetype i = 0; ran && i < expressions.size(); ++i)
                ran = m_match->eachRow({expressions[i]}, [&](const SqliteStatement &row) { rows.append(row.int64(0)); });
            // Done with, the statement holds no read of the file.
            m_match->reset();
            // One failing expression discards the rows found by those before it, so a partial
            // answer is not taken for a whole one.
            if (!ran)
                return Failure{ran.error()};
            return rows;
        }());
    });
    return future;
}

} // namespace talvor
