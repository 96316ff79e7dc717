#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "platform/eventstore/internal/FileRecord.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace talvor {

// A file of a collection as the index has it.
struct IndexedFile {
    QString name;
    FileStamp stamp;

    // The order of the index's answers: by name.
    static bool byName(const IndexedFile &a, const IndexedFile &b) { return a.name < b.name; }
};

// The persistent index of one tree: for every item file of every collection, its stamp and
// what look-ups by range, UID and entity type need of it, so that a store finds its files
// without parsing them or keeping them all in memory. It lives in the cache folder and is
// only ever a copy of what the files say, and the cache of one connection: it keeps a rollback
// journal (no shared-memory file another program could cut short under us). Its writes are not
// synced to the disk one by one, which would hold up every caller: a connection marks the index
// (synced) before its first write and takes the mark away with a synced write when it closes,
// and an index that still holds the mark of an earlier boot may have reached the disk in part
// when the system stopped, so it is made anew. An index that is
// damaged, not ours, of another tree or of another version, or that fails a call in any way
// but being busy, is made anew; one that cannot be kept on disk or written is kept in memory.
// Either way its generation changes, and what it held must be told again. Collections are
// named by their folder relative to the root.
class IndexDatabase {
public:
    // The index of the tree at `root`, opened now, or when none is on disk, made on a thread of
    // its own: the first call that needs it waits for it.
    explicit IndexDatabase(QString root);
    ~IndexDatabase();
    IndexDatabase(const IndexDatabase &) = delete;
    IndexDatabase &operator=(const IndexDatabase &) = delete;

    // "<cache>/Talvor/calendar-index-<digest of the root>.sqlite"
    static QString pathFor(const QString &root);
    const QString &path() const { return m_path; }
    // Bumped whenever what the index holds changes meaning.
    static constexpr int schemaVersion = 6;

    // Whether the index is kept on disk (else in memory, for this store only).
    bool isPersistent() const;
    // Changes whenever the index lost what it held: made anew, opened again after its file was
    // removed or replaced, or moved to memory. Asked without waiting for the index to be
    // opened; a change the opening makes is seen after it.
    quint64 generation() const { return m_generation; }
    // The last failure the index was made anew after; empty when none.
    const QString &problem() const;
    // Whether no index of the tree was on disk when this one was made, and nothing was asked
    // of it since: it holds nothing (but what another connection may have written since, which
    // the collections' revisions tell).
    bool isUntouchedNew() const { return m_untouchedNew; }

    // The look-ups fail when the index could not answer; it has recovered when it could.
    template <typename T> using Answer = Result<T, SqliteError>;

    // Calls `visit` with the name (UTF-8) and stamp of every file of the collection, ordered
    // by the bytes of the name.
    Answer<void> forEachStamp(const QString &collection, const std::function<void(const QByteArray &, const FileStamp &)> &visit);
    // None when the index does not hold the file.
    Answer<std::optional<FileStamp>> stamp(const QString &collection, const QString &name);
    std::optional<FileSummary> summary(const QString &collection, const QString &name);
    // The files whose span may overlap [from, to), given in seconds since the reference date.
    Answer<std::vector<IndexedFile>> overlapping(const QString &collection, double from, double to);
    Answer<std::vector<QString>> withUid(const QString &collection, const QString &uid);
    // The files that hold an item with any of `uids`, each once, by name.
    Answer<std::vector<IndexedFile>> withUids(const QString &collection, const QSet<QString> &uids);
    // The files that hold items of `types`, by name.
    Answer<std::vector<IndexedFile>> holding(const QString &collection, EntityTypes types);
    // The entity types the collection's files hold.
    Answer<EntityTypes> types(const QString &collection);
    // The files with a problem, and their summaries.
    Answer<std::vector<std::pair<QString, FileSummary>>> withProblems(const QString &collection);

    // The stamp the collection's folder had when the index last took in a whole listing of
    // it; none when unknown. While the folder still has it, no file was added, removed or
    // renamed since; a file may still have been rewritten in place.
    Answer<std::optional<FileStamp>> listedFolder(const QString &collection);
    // Changes whenever another connection (another store, another process) wrote the index.
    Answer<qint64> othersVersion();
    // Goes up by one with every write of the collection's files, by any connection; 0 before
    // the first.
    Answer<qint64> revision(const QString &collection);

    // What a whole listing of a collection's folder gave besides the changes of its files:
    // `othersVersion` as it was before the index was read for it (none when unknown), and
    // the folder's stamp when the listing may be trusted by the next store.
    struct Listing {
        std::optional<qint64> readVersion;
        std::optional<FileStamp> folder;
    };

    // Stores new summaries (none: the file is gone), with the listing they came from in the
    // same transaction: its folder's stamp is kept only when no other connection wrote the
    // index since it was read, else the collection's stamp is dropped, as the changes may
    // undo what the other wrote. Answers the revision the collection had before the changes
    // when they were written (none when there were none, or they failed). After a failure the
    // index is made anew or kept in memory, and its generation changes.
    std::optional<qint64> write(const QString &collection, const std::vector<std::pair<QString, std::optional<FileSummary>>> &changes,
               const std::optional<Listing> &listing = std::nullopt);

    // A span longer than this is kept apart from the short ones sorted by start.
    static constexpr double shortSpan = 7 * 86400.0;

private:
    // Waits until the index is opened.
    void waitForOpening() const;
    // The same before a use of the index: one whose file was removed or replaced since is
    // opened again, from the file at its path.
    void ready();
    // Whether the file opened is no longer the one at the path.
    bool hasMoved() const;
    void open();
    // Closes the index; what it held must be told again.
    void close();
    // Whether the open file is an index of this version for this tree; creates the schema in
    // an empty one.
    Result<bool, SqliteError> adopt();
    // Closes the index and removes its file and companions.
    void rebuild();
    void fallBackToMemory();
    // Before the first write that is not synced: marks the index as written in this boot.
    Result<void, SqliteError> markUnsynced();
    // Syncs what was written and takes the mark away.
    void sync();
    // After a failed call: an index that is not merely busy is made anew.
    void recover(const SqliteError &error);
    // The statement `sql`, prepared once and reset for this use.
    Result<SqliteStatement *, SqliteError> statement(const QString &sql);
    // Whether writing `listing` alone would leave the index as it is: no other connection wrote
    // since it was read, and the folder's stamp to keep is the one kept (or none is to be kept).
    bool changesNothing(const QString &collection, const Listing &listing);
    Result<std::optional<qint64>, SqliteError> tryWrite(const QString &collection,
                                       const std::vector<std::pair<QString, std::optional<FileSummary>>> &changes,
                                       const std::optional<Listing> &listing);
    // Steps through the rows of `statement`, handing each to `take`, which answers whether it
    // could read the row; fails after a failed step or an unreadable row, which was recovered.
    Answer<void> eachRow(SqliteStatement &statement, const std::function<bool()> &take);
    // Prepares `sql` with `values` bound, recovering from a failure.
    Answer<SqliteStatement *> query(const QString &sql, const QList<SqliteValue> &values);
    // The stamp in the four columns of the one row `sql` selects; none without a row.
    Answer<std::optional<FileStamp>> oneStamp(const QString &sql, const QList<SqliteValue> &values);
    // The integer in the one row `sql` selects; 0 without a row.
    Answer<qint64> oneInteger(const QString &sql, const QList<SqliteValue> &values);
    // Runs a statement that gives file names and the four columns of their stamps.
    Answer<std::vector<IndexedFile>> files(SqliteStatement *statement);

    QString m_root;
    QString m_path;
    std::optional<SqliteDatabase> m_database;
    std::vector<std::pair<QString, std::unique_ptr<SqliteStatement>>> m_statements;
    bool m_persistent = false;
    // This connection's name in its marks, and whether its mark is in the index.
    qint64 m_connection;
    bool m_marked = false;
    std::atomic<quint64> m_generation = 0;
    QString m_problem;
    mutable std::atomic<bool> m_untouchedNew = false;
    // The opening under way, and its end once waited for.
    mutable std::thread m_opening;
    mutable std::once_flag m_opened;
};

} // namespace talvor
