#pragma once

#include <QString>

struct sqlite3;

namespace talvor {

// A failed SQLite call: the extended result code and SQLite's message.
struct SqliteError {
    // The extended result code (SQLITE_CORRUPT, SQLITE_IOERR_FSYNC, ...).
    int code = 0;
    QString message;

    // The primary result code (SQLITE_IOERR for SQLITE_IOERR_FSYNC).
    int primaryCode() const { return code & 0xff; }
    // "<message> (SQLite error <code>)".
    QString description() const;

    // The error the connection reports for `resultCode`; SQLite's text for the code when
    // there is no connection.
    static SqliteError fromConnection(sqlite3 *connection, int resultCode);
    static SqliteError withMessage(int resultCode, QString message);

    bool operator==(const SqliteError &) const = default;
};

} // namespace talvor
