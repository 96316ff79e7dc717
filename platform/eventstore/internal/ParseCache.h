#pragma once

#include "platform/eventstore/internal/FileRecord.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace talvor {

// The parsed files of the process, shared by every store instance: a file is parsed again
// only when its stamp (size, times, inode) changed.
class ParseCache {
public:
    static ParseCache &shared();

    // The record of the file at `path` as it is on disk now; none when it is gone. `known`
    // is the stamp the caller saw, to skip a second stat.
    FileRecordPtr load(const QString &path, const QString &fileName, const FileStamp &known);
    // Keeps `record` (just written by a store) as the version of `path`.
    void remember(const QString &path, FileRecordPtr record);
    void forget(const QString &path);
    // Drops every record; the next read of each file parses it again.
    void clear();

    // Files larger than this are not read.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

private:
    std::mutex m_lock;
    QHash<QString, FileRecordPtr> m_records;
};

} // namespace talvor
