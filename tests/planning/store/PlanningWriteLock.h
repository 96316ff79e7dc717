#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "core/sqlite/SqliteTransaction.h"

#include <QString>

namespace talvor::test {

// A second connection that holds the write lock of a database file while it lives: every
// write of the planning store fails meanwhile, so an operation that succeeds under it has
// written nothing.
class PlanningWriteLock {
public:
    explicit PlanningWriteLock(const QString &path)
        : m_database(std::move(SqliteDatabase::open(path)).value()),
          m_transaction(std::move(SqliteTransaction::begin(m_database, SqliteTransaction::Kind::Immediate)).value())
    {
    }

private:
    SqliteDatabase m_database;
    SqliteTransaction m_transaction;
};

} // namespace talvor::test
