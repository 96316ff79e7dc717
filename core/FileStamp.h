#pragma once

#include <QString>

struct stat;

namespace talvor {

// What identifies one version of a file: if any of these differ, the file changed.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    quint64 inode = 0;

    bool isValid() const { return size >= 0; }
    bool operator==(const FileStamp &) const = default;

    // The stamp of the file (or folder) at `path` now; invalid when there is none.
    static FileStamp of(const QString &path, bool folder = false);
    // The stamp of the regular file open as `descriptor`; invalid when it is no regular file.
    static FileStamp ofDescriptor(int descriptor);
    // The stamp a stat call gave.
    static FileStamp fromStat(const struct ::stat &info);
};

} // namespace talvor
