#pragma once

#include "core/Result.h"
#include "core/async/SerialQueue.h"
#include "core/sqlite/SqliteDatabase.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <semaphore>
#include <vector>

namespace talvor {

// One part of the full-text index of the notes' texts (NoteTextIndex): the pieces (NoteWords)
// of the prepared texts of the rows that fall to it, in a database of its own, so that the
// parts of one fill are written at once, each on a thread of its own. The part's file counts
// the writes it committed (its epoch); the index keeps the count it expects of every part, so
// a part that a stopped program left ahead of the index, or behind it, is told apart.
class NoteWordsPart {
public:
    // What a part's file turned out to be.
    enum class Adoption {
        // This program's part at the expected epoch (made ready when the file was new).
        Adopted,
        // This program's part, but of another version or epoch: out of step with the index.
        Stale,
        // No part of this program.
        Foreign,
    };

    // The part in the file at `path`, in memory when empty, with its Adoption at `epoch`; a
    // failure when it cannot be opened or read.
    struct Opened;
    static Result<Opened, SqliteError> open(const QString &path, qint64 epoch);
    ~NoteWordsPart();
    NoteWordsPart(const NoteWordsPart &) = delete;
    NoteWordsPart &operator=(const NoteWordsPart &) = delete;

    // Writes, done in order on the part's thread, in one transaction begun at the first of them.
    // With `unsynced`, that transaction keeps no journal and waits for no disk (the first fill of
    // an empty index, which is made anew when it did not finish).
    void index(qint64 row, QByteArray prepared, bool unsynced);
    // Takes the row out: `plaintext` is the stored plain text the row was indexed from.
    void unindex(qint64 row, QByteArray plaintext, bool unsynced);
    void clear(bool unsynced);
    // Whether writes were given since the last `commit` or `rollback`.
    bool written() const { return m_written; }

    // End the writes on the part's thread, which the future waits for, so that several parts
    // end theirs at once. `commit` records `epoch` and commits, syncing the file unless the
    // transaction was unsynced; it answers the first failure of the writes or of the commit.
    std::future<std::optional<SqliteError>> commit(qint64 epoch) { return finish(epoch); }
    std::future<std::optional<SqliteError>> rollback() { return finish(std::nullopt); }
    // Puts on the disk what unsynced transactions wrote, on the part's thread.
    std::future<std::optional<SqliteError>> sync();

    // The rows that match any of the full-text expressions, looked for on the part's thread, so
    // that several parts look at once.
    std::future<Result<QList<qint64>, SqliteError>> matching(QList<QByteArray> expressions);

private:
    struct Statements;

    explicit NoteWordsPart(SqliteDatabase database);
    Result<Adoption, SqliteError> adopt(qint64 epoch, bool inMemory);
    void post(std::function<Result<void, SqliteError>()> write, bool unsynced);
    // Gives the part's thread the writes waiting for it.
    void handOver();
    Result<void, SqliteError> begin(bool unsynced);
    Result<void, SqliteError> end(std::optional<qint64> epoch);
    std::future<std::optional<SqliteError>> finish(std::optional<qint64> epoch);

    SqliteDatabase m_database;
    // Touched only on the part's thread while writes are under way.
    std::unique_ptr<Statements> m_statements;
    std::optional<SqliteStatement> m_match;
    std::optional<SqliteError> m_failure;
    bool m_unsynced = false;
    bool m_written = false;
    // Writes not yet handed to the part's thread, and whether they write unsynced.
    std::vector<std::function<Result<void, SqliteError>()>> m_waiting;
    bool m_unsyncedWrites = false;
    // Bounds the hand-overs waiting for the part's thread.
    std::counting_semaphore<> m_room{32};
    // Last: its thread ends before what it works on.
    SerialQueue m_thread;
};

struct NoteWordsPart::Opened {
    std::unique_ptr<NoteWordsPart> part;
    Adoption adoption = Adoption::Adopted;
};

} // namespace talvor
