#include "planning/store/PlanningDatabase.h"

#include "core/sqlite/SqliteTransaction.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/store/PlanningStoreRows.h"
#include "planning/store/SelectedRecords.h"

#include <QDir>
#include <QSet>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString schema = u"PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                       "CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), payload BLOB NOT NULL);"
                       "CREATE TABLE IF NOT EXISTS members (collection TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
                       "PRIMARY KEY(collection, key)) WITHOUT ROWID;"_s;

// The version of the document that leaves the collections' members to their rows.
constexpr qint64 rowsVersion = 3;

PlanningStoreError liveDataError(const LivePlanningText &text)
{
    return {LiveDataError{liveDataMessage(text.russian.toString())}};
}

const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

// The failure of a write whose value SQLite refused or could not store.
PlanningStoreError writeError(const SqliteError &error)
{
    // Lengths are bound as 64 bits: a value beyond SQLite's length limit is refused
    // (SQLITE_TOOBIG), never cut short.
    if (error.primaryCode() == SQLITE_TOOBIG)
        return liveDataError(LivePlanningTexts::databaseTooLarge);
    // Any other refusal is the file's or the disk's (full, failing, locked), never the
    // record's: told as a failed save, the change it carried is tried again.
    return liveDataError(LivePlanningTexts::databaseSaveFailed);
}

Result<void, PlanningStoreError> runWith(SqliteStatement &statement, const QList<SqliteValue> &values)
{
    if (const Result<void, SqliteError> written = statement.runWith(values); !written)
        return Failure{writeError(written.error())};
    return {};
}

// Adds the members' rows to `state`, the rest of which the document gave.
Result<void, PlanningStoreError> readRows(SqliteDatabase &database, PlanningStoreState &state)
{
    Result<SqliteStatement, SqliteError> select = database.prepare(u"SELECT collection, key, value FROM members"_s);
    if (!select)
        return Failure{unsupported};
    for (;;) {
        const Result<bool, SqliteError> row = select->step();
        if (!row)
            return Failure{unsupported};
        if (!*row)
            return {};
        const std::optional<PlanningStoreState::Collection> collection = PlanningStoreState::collectionWithKey(select->text(0));
        if (!collection || select->isNull(1) || select->isNull(2))
            return Failure{unsupported};
        if (const Result<void, JsonDecodeError> read = state.readMember(*collection, select->text(1), select->blob(2)); !read)
            return Failure{PlanningStoreError{read.error()}};
    }
}

// Writes `rows` into the members table and, when given, the document of the rest.
Result<void, PlanningStoreError> writeRows(SqliteDatabase &database, const QList<PlanningStoreRow> &rows,
                                           const std::optional<QByteArray> &document)
{
    Result<SqliteStatement, SqliteError> upsert =
        database.prepare(u"INSERT OR REPLACE INTO members(collection, key, value) VALUES(?,?,?)"_s);
    Result<SqliteStatement, SqliteError> remove = database.prepare(u"DELETE FROM members WHERE collection=? AND key=?"_s);
    if (!upsert || !remove)
        return Failure{unsupported};
    for (const PlanningStoreRow &row : rows) {
        const QString collection = PlanningStoreState::jsonKey(row.collection).toString();
        const Result<void, PlanningStoreError> written =
            row.json ? runWith(*upsert, {collection, row.key, *row.json}) : runWith(*remove, {collection, row.key});
        if (!written)
            return written;
    }
    if (!document)
        return {};
    Result<SqliteStatement, SqliteError> insert = database.prepare(u"INSERT OR REPLACE INTO state(id,payload) VALUES(1,?)"_s);
    if (!insert)
        return Failure{unsupported};
    return runWith(*insert, {*document});
}

} // namespace

PlanningDatabase::PlanningDatabase(QString directory) : m_directory(std::move(directory)) {}

QString PlanningDatabase::filePath() const
{
    return QDir(m_directory).filePath(u"planning-v1.sqlite"_s);
}

Result<SqliteDatabase, PlanningStoreError> PlanningDatabase::open() const
{
    if (const Result<void, FileError> folder = makePrivateFolder(m_directory); !folder)
        return Failure{PlanningStoreError{folder.error()}};

    // The connection makes the file and its companions owner-only, whatever the process's mask.
    Result<SqliteDatabase, SqliteError> database = SqliteDatabase::open(
        filePath(), SqliteDatabase::OpenFlag::ReadWrite | SqliteDatabase::OpenFlag::Create | SqliteDatabase::OpenFlag::FullMutex);
    if (!database || !database->setBusyTimeout(m_busyTimeoutMilliseconds))
        return Failure{liveDataError(LivePlanningTexts::databaseOpenFailed)};
    if (m_lengthLimit)
        database->setLengthLimit(*m_lengthLimit);
    if (!database->exec(schema))
        return Failure{liveDataError(LivePlanningTexts::databaseSaveFailed)};
    return std::move(database).value();
}

Result<PlanningStoreState, PlanningStoreError> PlanningDatabase::load()
{
    if (m_cache)
        return *m_cache;
    Result<SqliteDatabase, PlanningStoreError> database = open();
    if (!database)
        return Failure{database.error()};
    Result<SqliteStatement, SqliteError> select = database->prepare(u"SELECT payload FROM state WHERE id=1"_s);
    if (!select)
        return Failure{unsupported};
    const Result<bool, SqliteError> row = select->step();
    if (!row || (*row && select->isNull(0)))
        return Failure{unsupported};
    if (!*row) {
        m_cache = PlanningStoreState::empty();
        return *m_cache;
    }
    Result<PlanningStoreState, JsonDecodeError> stored = PlanningStoreState::fromCanonicalJson(select->blob(0));
    if (!stored)
        return Failure{PlanningStoreError{stored.error()}};
    const bool inRows = stored->version == rowsVersion;
    if (stored->version != 1 && stored->version != 2 && !inRows)
        return Failure{unsupported};
    if (inRows) {
        stored->version = 2;
        if (const Result<void, PlanningStoreError> read = readRows(*database, *stored); !read)
            return Failure{read.error()};
    }
    m_durableState = *stored;
    m_durableInRows = inRows;
    stored->version = 2;
    m_cache = std::move(stored).value();
    return *m_cache;
}

Result<void, PlanningStoreError> PlanningDatabase::save(const PlanningStoreState &state)
{
    // Into a file of the rows layout only what changed goes; anything else is written whole,
    // the members of an earlier layout's document moving into their rows, once it changes.
    if (m_durableState && !m_durableInRows && *m_durableState == state)
        return {};
    const bool whole = !m_durableState || !m_durableInRows;
    const PlanningStoreState head = state.withoutMembers();
    const bool headChanged = whole || !(m_durableState->withoutMembers() == head);
    const QList<PlanningStoreRow> rows = whole ? rowsOf(state) : changedRows(*m_durableState, state);
    if (!headChanged && rows.isEmpty())
        return {};

    std::optional<QByteArray> document;
    if (headChanged) {
        PlanningStoreState versioned = head;
        versioned.version = rowsVersion;
        document = versioned.canonicalJson();
    }

    Result<SqliteDatabase, PlanningStoreError> database = open();
    if (!database)
        return Failure{database.error()};
    Result<SqliteTransaction, SqliteError> transaction = SqliteTransaction::begin(*database, SqliteTransaction::Kind::Immediate);
    if (!transaction)
        return Failure{liveDataError(LivePlanningTexts::databaseSaveFailed)};
    if (whole && !database->exec(u"DELETE FROM members"_s))
        return Failure{liveDataError(LivePlanningTexts::databaseSaveFailed)};
    if (const Result<void, PlanningStoreError> written = writeRows(*database, rows, document); !written)
        return written;
    if (!transaction->commit())
        return Failure{liveDataError(LivePlanningTexts::databaseSaveFailed)};
    if (!whole) {
        // What the rows walked out is told to those who compare the two record maps next.
        QSet<QString> written;
        for (const PlanningStoreRow &row : rows) {
            if (row.collection == PlanningStoreState::Collection::Records)
                written.insert(row.key);
        }
        SelectedRecordsKey::noteChange(m_durableState->records, state.records, written);
    }
    m_cache = state;
    m_durableState = state;
    m_durableInRows = true;
    ++m_revision;
    return {};
}

} // namespace talvor
