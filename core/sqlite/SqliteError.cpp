/*
 * Builds the error value for a failed SQLite call, preferring the connection's extended code and
 * message while they describe that same failure.
 */
#include "core/sqlite/SqliteError.h"

#include <sqlite3.h>

namespace talvor {

QString SqliteError::description() const
{
    return QStringLiteral("%1 (SQLite error %2)").arg(message).arg(code);
}

SqliteError SqliteError::fromConnection(sqlite3 *connection, int resultCode)
{
    if (!connection)
        return withMessage(resultCode, QString::fromUtf8(sqlite3_errstr(resultCode)));
    // With resultCode 10 and an extended code of 1034 (SQLITE_IOERR_FSYNC), both low bytes are 10,
    // so the more precise 1034 is kept.
    const int extended = sqlite3_extended_errcode(connection);
    // The connection's last error belongs to an earlier call when the codes disagree.
    const int code = (extended & 0xff) == (resultCode & 0xff) ? extended : resultCode;
    const char *message = code == extended ? sqlite3_errmsg(connection) : sqlite3_errstr(resultCode);
    return withMessage(code, QString::fromUtf8(message));
}

SqliteError SqliteError::withMessage(int resultCode, QString message)
{
    return SqliteError{resultCode, std::move(message)};
}

} // namespace talvor
