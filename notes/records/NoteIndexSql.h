#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteDatabase.h"
#include "core/sqlite/SqliteStatement.h"

#include <QString>

#include <functional>

namespace talvor {

// What the header of an open database file says of it.
struct SqliteFileStamp {
    qint64 applicationId = 0;
    int version = 0;
    // It holds no table yet: a new file.
    bool empty = true;
};
Result<SqliteFileStamp, SqliteError> fileStamp(SqliteDatabase &db);

// Makes the empty file of `db` with pages of 16 KiB (which take a note's plain text, or
// several of the full-text index's pages, whole), in one transaction: `schema`, what `more`
// writes, and the stamp of `applicationId` and `version`.
Result<void, SqliteError> makeNewFile(SqliteDatabase &db, const QString &schema, qint64 applicationId, int version,
                                      const std::function<Result<void, SqliteError>()> &more = {});

} // namespace talvor
