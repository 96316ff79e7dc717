#pragma once

#include "platform/eventstore/internal/FileRecord.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace talvor {

// The item files a store's saves changed whose new versions are still on their way to the
// disk, by path: what each will hold, none for a file that goes. Only the look-ups of that
// store see them; the disk, the persistent index and the process's shared parse cache keep
// the version they had until the landing, so that another store (or the next start) never
// reads text that may not reach the disk. Used under the store's lock.
class StagedFiles {
public:
    // A save is changing the file at `path`; until `give`, the file reads as gone.
    void hold(const QString &path) { m_files.insert(path, nullptr); }
    void give(const QString &path, FileRecordPtr record) { m_files.insert(path, std::move(record)); }
    void release(const QString &path) { m_files.remove(path); }

    bool holds(const QString &path) const { return m_files.contains(path); }
    // What the held file will be; none for one that goes.
    FileRecordPtr record(const QString &path) const { return m_files.value(path); }
    bool isEmpty() const { return m_files.isEmpty(); }
    // The held files of `folder`, by file name.
    std::vector<std::pair<QString, FileRecordPtr>> in(const QString &folder) const;

private:
    QHash<QString, FileRecordPtr> m_files;
};

} // namespace talvor
