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
// creation: one table `state` whose only row (id 1) holds the canonical JSON of the state as a
// blob, in write-ahead-log mode with full synchronous commits. Keeps the current state in
// memory after the first load and writes the file only when a saved state differs from what
// the file holds. Not thread-safe: the planning store runs it on its one worker thread.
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
    // Lowers SQLite's length limit for the documents this object writes, so that a state
    // too large for the file can be tried with a small one.
    void setLengthLimit(int bytes) { m_lengthLimit = bytes; }

    // Opens (and creates) the folder (0700), the file (0600, and its write-ahead companions
    // 0600 too) and the table. The handle is the caller's to close.
    Result<SqliteDatabase, PlanningStoreError> open() const;

    // The current state: served from memory after the first successful load or save. A file
    // without a row gives the empty state; a stored version 1 comes back as version 2.
    Result<PlanningStoreState, PlanningStoreError> load();

    // Makes `state` the current and durable state in one immediate transaction; returns at
    // once when it equals what the file holds. On failure memory and file stay as they were;
    // a state whose document exceeds SQLite's length limit fails with its own message.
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
    // The state exactly as the file holds it; none until a row was read or written.
    std::optional<PlanningStoreState> m_durableState;
    std::atomic<quint64> m_revision = 0;
};

} // namespace talvor
