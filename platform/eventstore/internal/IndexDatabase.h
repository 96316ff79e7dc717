#pragma once

#include "core/sqlite/SqliteDatabase.h"
#include "platform/eventstore/internal/FileRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvor {

// The persistent index of one tree: for every item file of every collection, its stamp and
// what range and UID look-ups need of it. It lives in the cache folder and is only ever a
// copy of what the files say: an index that is damaged, not ours, of another tree or of
// another version is rebuilt, and one that cannot be kept on disk is kept in memory.
class IndexDatabase {
public:
    // The index of the tree at `root`, opened (or made) now.
    explicit IndexDatabase(QString root);

    // "<cache>/Talvor/calendar-index-<digest of the root>.sqlite"
    static QString pathFor(const QString &root);
    // Bumped whenever what the index holds changes meaning.
    static constexpr int schemaVersion = 1;

    // Whether the index is kept on disk (else in memory, for this store only).
    bool isPersistent() const { return m_persistent; }

    // The files of the collection `collection` (its folder relative to the root) as last
    // indexed. An index that cannot be read is rebuilt and gives nothing.
    QHash<QString, FileSummary> summaries(const QString &collection);
    // Stores the new summaries and drops the files gone. A failure (another process holding
    // the index for too long, a full disk) only costs a parse at the next start.
    void write(const QString &collection, const QList<std::pair<QString, FileSummary>> &changed, const QStringList &gone);

private:
    void open();
    // Whether the open file is an index of this version for this tree; creates the schema in
    // an empty one.
    Result<bool, SqliteError> adopt();
    // Removes the file and its companions.
    void rebuild();
    void fallBackToMemory();
    // After a failed call: a damaged index is made anew.
    void recover(const SqliteError &error);
    Result<QHash<QString, FileSummary>, SqliteError> readSummaries(const QString &collection);
    Result<void, SqliteError> tryWrite(const QString &collection, const QList<std::pair<QString, FileSummary>> &changed,
                                       const QStringList &gone);

    QString m_root;
    QString m_path;
    std::optional<SqliteDatabase> m_database;
    bool m_persistent = false;
};

} // namespace talvor
