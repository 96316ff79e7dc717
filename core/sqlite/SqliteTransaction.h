#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteError.h"

namespace talvor {

class SqliteDatabase;

// A transaction that is rolled back when it goes away without a commit. Move-only; it must
// not outlive its database.
class SqliteTransaction {
public:
    enum class Kind {
        Deferred,
        // Takes the write lock at once, so that a writer never fails half-way on a lock.
        Immediate,
        Exclusive,
    };

    static Result<SqliteTransaction, SqliteError> begin(SqliteDatabase &database, Kind kind = Kind::Immediate);

    ~SqliteTransaction();
    SqliteTransaction(SqliteTransaction &&other) noexcept;
    SqliteTransaction &operator=(SqliteTransaction &&) = delete;
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    // Ends the transaction; a failed COMMIT rolls back, so nothing of it stays either way.
    Result<void, SqliteError> commit();
    Result<void, SqliteError> rollback();

private:
    explicit SqliteTransaction(SqliteDatabase &database) : m_database(&database) {}

    SqliteDatabase *m_database = nullptr;
};

} // namespace talvor
