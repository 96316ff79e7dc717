#include "planning/store/PlanningDatabase.h"

#include "core/sqlite/SqliteTransaction.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"

#include <QDir>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString schema = u"PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                       "CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), payload BLOB NOT NULL);"_s;

PlanningStoreError liveDataError(const LivePlanningText &text)
{
    return {LiveDataError{liveDataMessage(text.russian.toString())}};
}

const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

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
    if (stored->version != 1 && stored->version != 2)
        return Failure{unsupported};
    m_durableState = *stored;
    stored->version = 2;
    m_cache = std::move(stored).value();
    return *m_cache;
}

Result<void, PlanningStoreError> PlanningDatabase::save(const PlanningStoreState &state)
{
    if (m_durableState && *m_durableState == state)
        return {};
    const QByteArray document = state.canonicalJson();

    Result<SqliteDatabase, PlanningStoreError> database = open();
    if (!database)
        return Failure{database.error()};
    Result<SqliteTransaction, SqliteError> transaction = SqliteTransaction::begin(*database, SqliteTransaction::Kind::Immediate);
    if (!transaction)
        return Failure{liveDataError(LivePlanningTexts::databaseSaveFailed)};
    {
        Result<SqliteStatement, SqliteError> insert = database->prepare(u"INSERT OR REPLACE INTO state(id,payload) VALUES(1,?)"_s);
        if (!insert)
            return Failure{unsupported};
        // The blob's length is bound as 64 bits: a document beyond SQLite's length limit is
        // refused (SQLITE_TOOBIG), never cut short.
        Result<void, SqliteError> written = insert->bind(1, document);
        if (written)
            written = insert->run();
        if (!written && written.error().primaryCode() == SQLITE_TOOBIG)
            return Failure{liveDataError(LivePlanningTexts::databaseTooLarge)};
        if (!written)
            return Failure{unsupported};
    }
    if (!transaction->commit())
        return Failure{liveDataError(LivePlanningTexts::databaseSaveFailed)};
    m_cache = state;
    m_durableState = state;
    ++m_revision;
    return {};
}

} // namespace talvor
