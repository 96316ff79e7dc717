#pragma once

#include "core/Result.h"
#include "core/sqlite/SqliteDatabase.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QString>

#include <atomic>
#include <optional>

namespace talvor {

// The planning state in its database file, "planning-v1.sqlite" in the folder given at
// creation, in write-ahead-log mode with full synchronous commits. Table `members` holds one
// row per member of the state's growing collections (every record, binding, calendar binding,
// quarantined name and import marker: collection, key, canonical JSON); the only row of table
// `state` (id 1) holds the rest of the state as a canonical JSON document of version 3. A save
// writes, in one transaction, only the rows of the members that changed since the file was
// last read or written, and the document when the rest changed. A file of the earlier layout
// (the whole state as one document of version 1 or 2 in `state`, which older programs still
// write) is read as it is and rewritten in the rows layout by the next save; a program of the
// earlier layout refuses version 3 and leaves the file alone. Keeps the current state in memory
// after the first load. Not thread-safe: the planning store runs it on its one worker thread.
class PlanningDatabase {
public:
    // `directory` is only stored; nothing is touched until the first call.
    explicit PlanningDatabase(QString directory);

    const QString &directory() const { return m_directory; }
    QString filePath() const;

    // How long an open connection waits for a lock that another connection (a second
    // program, a sqlite3 shell) holds before a load or save fails.
    static constexpr int defaultBusyTimeoutMilliseconds = 5000;
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMilliseconds = milliseconds; }
    // Lowers SQLite's length limit for the documents and rows this object writes, so that a
    // record too large for the file can be tried with a small one.
    void setLengthLimit(int bytes) { m_lengthLimit = bytes; }

    // Opens (and creates) the folder (0700), the file (0600, and its write-ahead companions
    // 0600 too) and the tables. The handle is the caller's to close.
    Result<SqliteDatabase, PlanningStoreError> open() const;

    // The current state: served from memory after the first successful load or save. A file
    // without a document gives the empty state; a stored version 1 comes back as version 2.
    Result<PlanningStoreState, PlanningStoreError> load();

    // Makes `state` the current and durable state in one immediate transaction; returns at
    // once when it equals what the file holds. On failure memory and file stay as they were;
    // a document or row beyond SQLite's length limit fails with its own message.
    Result<void, PlanningStoreError> save(const PlanningStoreState &state);

    // How many saves wrote the file; safe to read from any thread.
    quint64 revision() const { return m_revision.load(); }

private:
    QString m_directory;
    int m_busyTimeoutMilliseconds = defaultBusyTimeoutMilliseconds;
    std::optional<int> m_lengthLimit;
    // Read once and then trusted: only one process writes the planning file, because only one
    // instance of the program runs per user (SingleInstance in platform/desktop elects it),
    // and within it only this object writes.
    std::optional<PlanningStoreState> m_cache;
    // The state exactly as the file holds it; none until a document was read or written.
    std::optional<PlanningStoreState> m_durableState;
    // Whether the file holds m_durableState in rows rather than as one document.
    bool m_durableInRows = false;
    std::atomic<quint64> m_revision = 0;
};

} // namespace talvor
