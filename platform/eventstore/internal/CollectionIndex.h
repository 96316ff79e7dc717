#pragma once

#include "platform/eventstore/internal/FileRecord.h"

#include <QHash>
#include <QString>

#include <vector>

namespace talvor {

class IndexDatabase;

// The item files of one collection folder: a summary of each (stamp, items, time span, problem)
// kept in the tree's persistent index, and their records, read through the parse cache only
// when asked for. A range look-up touches only the files near the range.
class CollectionIndex {
public:
    // `key` names the collection in `database` (none: the summaries live in memory only).
    explicit CollectionIndex(QString path, QString key = {}, IndexDatabase *database = nullptr)
        : m_path(std::move(path)), m_key(std::move(key)), m_database(database)
    {
    }

    const QString &path() const { return m_path; }
    QString filePath(const QString &fileName) const { return m_path + QLatin1Char('/') + fileName; }

    // Lists the folder again when it changed since the last look (always when `force`),
    // stats every file and re-reads those whose stamp changed. The first look starts from the
    // persistent index. Answers whether any file changed.
    bool refresh(bool force);
    // Checks the stamps of these files again and re-reads the changed ones; answers whether
    // any changed.
    bool revalidate(const std::vector<QString> &fileNames);

    // The record of a file the index holds, from the parse cache or read now; none for a file
    // the index does not hold or that is gone.
    FileRecordPtr record(const QString &fileName);
    const FileSummary *summary(const QString &fileName) const;
    const QHash<QString, FileSummary> &summaries() const { return m_files; }
    // The files that may hold an occurrence overlapping [from, to).
    std::vector<QString> filesOverlapping(Date from, Date to);
    // The files that hold an item with `uid`, by name.
    std::vector<QString> filesWithUid(const QString &uid);
    // Their records.
    std::vector<FileRecordPtr> recordsWithUid(const QString &uid);
    // The entity types of the items the files hold.
    EntityTypes heldTypes();

    // Takes in a file this process wrote (`record`) or removed (null).
    void update(const QString &fileName, FileRecordPtr record);

    // Whether `name` is an item file: ".ics", not hidden, not a temporary file.
    static bool isItemFileName(const QString &name);

private:
    struct Span {
        double start;
        double end;
        QString fileName;
    };

    // Reads the file again when `stamp` is not the one indexed; answers whether it changed.
    bool reload(const QString &fileName, const FileStamp &stamp);
    // Takes in the file's new version, or its removal (null).
    void take(const QString &fileName, const FileRecordPtr &record);
    // Writes what changed into the persistent index.
    void save();
    void rebuild();

    QString m_path;
    QString m_key;
    IndexDatabase *m_database;
    bool m_loaded = false;
    FileStamp m_folderStamp;
    QHash<QString, FileSummary> m_files;
    // What the persistent index does not know yet: new summaries, and files gone (none).
    QHash<QString, std::optional<FileSummary>> m_unsaved;
    // Short spans sorted by start, found by binary search; long and endless ones apart.
    std::vector<Span> m_short;
    std::vector<Span> m_long;
    QMultiHash<QString, QString> m_byUid;
    EntityTypes m_held;
    bool m_spansCurrent = false;
};

} // namespace talvor
