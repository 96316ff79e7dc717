#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteError.h"
#include "core/sqlite/SqliteValue.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace talvor {

class SqliteDatabase;

// The marks, in a table of a database, that writes to its file are being made without syncing
// them: each names the boot it was made in. A mark of another boot says the system may have
// stopped before those writes all reached the disk, so that the file may hold any part of them;
// while the running boot is not known, every mark is taken as one of another boot. The table
// has a text column `boot`, and may have more columns that tell the marks of one boot apart
// (the connection that made each). A mark that is to stand for the writes after it must be
// synced before them: its owner makes it before it stops syncing, and takes it away with a
// synced write once they are on the disk.
class SqliteBootMarks {
public:
    SqliteBootMarks(QString table, QStringList keyColumns = {});

    enum class Found {
        None,
        // Marks of the running boot only: the writes they stand for are what the file holds.
        OfThisBoot,
        OfAnotherBoot,
    };
    Result<Found, SqliteError> find(SqliteDatabase &database) const;

    // Adds the running boot's mark with `key`, the values of the key columns in their order; a
    // table keyed by the boot and those columns keeps it once.
    Result<void, SqliteError> mark(SqliteDatabase &database, const QList<SqliteValue> &key = {}) const;
    // Takes away the running boot's marks with `key` (every one of them without key columns).
    Result<void, SqliteError> unmark(SqliteDatabase &database, const QList<SqliteValue> &key = {}) const;

private:
    QString m_table;
    QStringList m_keyColumns;
};

} // namespace talvor
