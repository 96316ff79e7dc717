#pragma once

#include "platform/eventstore/internal/FileCalls.h"
#include "platform/eventstore/internal/FileRecord.h"

#include <QHash>
#include <QString>

#include <functional>
#include <list>
#include <mutex>

namespace talvor {

// The parsed files of the process, shared by every store instance: a file is parsed again
// only when its stamp (size, times, inode) changed. It holds the files read last, at most its
// capacity of them; the least recently used go first.
class ParseCache {
public:
    static ParseCache &shared();

    // The record of the file at `path`; none when it is gone. A record of the stamp `expected`
    // (the caller's last look at the file) is taken from the cache without touching the disk;
    // otherwise the file is read now through `calls`. `known` gives the index's summary of the
    // file, which spares a parse the walk of COUNT rules to their end when it describes the
    // version read; it is asked only for a file that has such a rule. A read that failed gives
    // a transient record, which is not kept.
    FileRecordPtr load(const QString &path, const QString &fileName, const FileCalls &calls, const FileStamp &expected = {},
                       const std::function<std::optional<FileSummary>()> &known = {});
    // The same read, without looking into the cache or keeping what it gave.
    static FileRecordPtr read(const QString &path, const QString &fileName, const FileCalls &calls,
                              const std::function<std::optional<FileSummary>()> &known = {});
    // The record of `path` kept for the stamp `stamp`, if any.
    FileRecordPtr find(const QString &path, const FileStamp &stamp);
    // Keeps `record` (just written by a store) as the version of `path`.
    void remember(const QString &path, FileRecordPtr record);
    void forget(const QString &path);
    // Drops every record; the next read of each file parses it again.
    void clear();

    void setCapacity(qsizetype records);
    qsizetype size() const;
    qsizetype capacity() const;

    // Files larger than this are not read.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    static constexpr qsizetype defaultCapacity = 16384;

private:
    using Entry = std::pair<QString, FileRecordPtr>;

    void keep(const QString &path, FileRecordPtr record);
    // Drops the least recently used records beyond the capacity.
    void trim();

    mutable std::mutex m_lock;
    // Most recently used first.
    std::list<Entry> m_order;
    QHash<QString, std::list<Entry>::iterator> m_records;
    qsizetype m_capacity = defaultCapacity;
};

} // namespace talvor
