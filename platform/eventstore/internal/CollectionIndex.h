#pragma once

#include "platform/eventstore/internal/FileRecord.h"
#include "platform/eventstore/internal/IndexDatabase.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace talvor {

// The item files of one collection folder. Their summaries (stamp, items, time span, problem)
// live in the tree's persistent index, their records in the parse cache, read only when asked
// for; a range look-up touches only the files near the range.
class CollectionIndex {
public:
    // `key` names the collection in `database`.
    CollectionIndex(QString path, QString key, IndexDatabase &database)
        : m_path(std::move(path)), m_key(std::move(key)), m_database(database)
    {
    }

    const QString &path() const { return m_path; }
    QString filePath(const QString &fileName) const { return m_path + QLatin1Char('/') + fileName; }

    // Lists the folder again when it changed since the last look (always when `force`),
    // stats every file and re-reads those whose stamp is not the one indexed. Answers whether
    // anything changed since the last look.
    bool refresh(bool force);
    // Checks the stamps of these files again and re-reads the changed ones; answers whether
    // any changed.
    bool revalidate(const std::vector<QString> &fileNames);
    // The same for files the index gave with their stamps.
    bool revalidate(const std::vector<IndexedFile> &files);

    // The record of a file the index holds, from the parse cache or read now; none for a file
    // the index does not hold or that is gone.
    FileRecordPtr record(const QString &fileName);
    FileRecordPtr record(const IndexedFile &file);
    bool holds(const QString &fileName) const;
    // The files that may hold an occurrence overlapping [from, to).
    std::vector<IndexedFile> filesOverlapping(Date from, Date to) const;
    // The files that hold an item with `uid`, by name.
    std::vector<QString> filesWithUid(const QString &uid) const;
    // Their records.
    std::vector<FileRecordPtr> recordsWithUid(const QString &uid);
    // The files that hold items of `type`, by name.
    std::vector<IndexedFile> filesHolding(EntityType type) const;
    // The files skipped or not to be rewritten, with their summaries.
    std::vector<std::pair<QString, FileSummary>> filesWithProblems() const;
    // The entity types of the items the files hold.
    EntityTypes heldTypes();

    // Takes in a file this process wrote (`record`) or removed (null).
    void update(const QString &fileName, FileRecordPtr record);

    // Whether `name` is an item file: ".ics", not hidden, not a temporary file.
    static bool isItemFileName(const QString &name);

private:
    // Reads the file again; `stamp` is what a stat just gave.
    void reload(const QString &fileName, const FileStamp &stamp);
    // Checks the stamp of one file against the one indexed (none: not indexed).
    bool revalidate(const QString &fileName, const std::optional<FileStamp> &indexed);
    // Takes in the file's new version, or its removal (null), for the next `save`.
    void take(const QString &fileName, const FileRecordPtr &record);
    // Writes what changed into the persistent index.
    void save();

    QString m_path;
    QString m_key;
    IndexDatabase &m_database;
    FileStamp m_folderStamp;
    std::vector<std::pair<QString, std::optional<FileSummary>>> m_unsaved;
    std::optional<EntityTypes> m_held;
};

} // namespace talvor
