#pragma once

#include "platform/eventstore/internal/FileRecord.h"

#include <QHash>
#include <QString>

#include <vector>

namespace talvor {

// The item files of one collection folder with their parsed records, and an index of their
// time spans so that a range look-up touches only the files near the range.
class CollectionIndex {
public:
    explicit CollectionIndex(QString path) : m_path(std::move(path)) {}

    const QString &path() const { return m_path; }
    QString filePath(const QString &fileName) const { return m_path + QLatin1Char('/') + fileName; }

    // Lists the folder again when it changed since the last look (always when `force`) and
    // re-reads the files whose stamp changed. Answers whether any file changed.
    bool refresh(bool force);
    // Checks the stamps of these files again and re-reads the changed ones; answers whether
    // any changed.
    bool revalidate(const std::vector<QString> &fileNames);

    FileRecordPtr record(const QString &fileName) const { return m_records.value(fileName); }
    const QHash<QString, FileRecordPtr> &records() const { return m_records; }
    // The records that may hold an occurrence overlapping [from, to).
    std::vector<FileRecordPtr> recordsOverlapping(Date from, Date to);
    // The records that hold an item with `uid`, by file name.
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
        FileRecordPtr record;
    };

    bool reload(const QString &fileName, const FileStamp &stamp);
    void rebuild();

    QString m_path;
    FileStamp m_folderStamp;
    QHash<QString, FileRecordPtr> m_records;
    // Short spans sorted by start, found by binary search; long and endless ones apart.
    std::vector<Span> m_short;
    std::vector<Span> m_long;
    QMultiHash<QString, FileRecordPtr> m_byUid;
    EntityTypes m_held;
    bool m_spansCurrent = false;
};

} // namespace talvor
