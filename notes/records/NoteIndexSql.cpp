/*
 * Reads the identifying stamp of an SQLite file and makes a new file that carries one; the first
 * failing step ends either function with its error.
 */
#include "notes/records/NoteIndexSql.h"

#include "core/sqlite/SqliteTransaction.h"

using namespace Qt::StringLiterals;

namespace talvor {

Result<SqliteFileStamp, SqliteError> fileStamp(SqliteDatabase &db)
{
    const auto identifier = db.firstInteger(u"PRAGMA application_id"_s);
    if (!identifier)
        return Failure{identifier.error()};
    const auto tables = db.firstInteger(u"SELECT count(*) FROM sqlite_schema"_s);
    if (!tables)
        return Failure{tables.error()};
    const auto version = db.userVersion();
    if (!version)
        return Failure{version.error()};
    return SqliteFileStamp{*identifier, *version, *tables == 0};
}

Result<void, SqliteError> makeNewFile(SqliteDatabase &db, const QString &schema, qint64 applicationId, int version,
                                      const std::function<Result<void, SqliteError>()> &more)
{
    // SQLite takes a new page size only before the file has content, so this precedes the
    // transaction that creates the tables.
    if (auto sized = db.exec(u"PRAGMA page_size=16384"_s); !sized)
        return sized;
    auto begun = SqliteTransaction::begin(db);
    if (!begun)
        return Failure{begun.error()};
    for (const QString &sql : {schema, u"PRAGMA application_id=%1"_s.arg(applicationId)}) {
        if (auto made = db.exec(sql); !made)
            return made;
    }
    // Runs after the schema, so that it can fill the new tables, and inside the transaction: if it
    // fails, commit() is not reached.
    if (more) {
        if (auto written = more(); !written)
            return written;
    }
    if (auto versioned = db.setUserVersion(version); !versioned)
        return versioned;
    return begun->commit();
}

} // namespace talvor
