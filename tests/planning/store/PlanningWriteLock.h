#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "core/sqlite/SqliteTransaction.h"
#include "planning/store/PlanningDatabase.h"

namespace talvor::test {

// A second connection that holds the write lock of a planning database file while it lives:
// every write of the planning store fails meanwhile, at once rather than after the store's
// wait for the lock, so an operation that succeeds under it has written nothing.
class PlanningWriteLock {
public:
    explicit PlanningWriteLock(PlanningDatabase &database)
        : m_planning(database),
          m_database(std::move(SqliteDatabase::open(database.filePath())).value()),
          m_transaction(std::move(SqliteTransaction::begin(m_database, SqliteTransaction::Kind::Immediate)).value())
    {
        m_planning.setBusyTimeout(0);
    }
    ~PlanningWriteLock() { m_planning.setBusyTimeout(PlanningDatabase::defaultBusyTimeoutMilliseconds); }

    PlanningWriteLock(const PlanningWriteLock &) = delete;
    PlanningWriteLock &operator=(const PlanningWriteLock &) = delete;

private:
    PlanningDatabase &m_planning;
    SqliteDatabase m_database;
    SqliteTransaction m_transaction;
};

} // namespace talvor::test
