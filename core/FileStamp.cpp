/*
 * Reduces a stat result to the few values that tell file versions apart. A failed call or the
 * wrong kind of entry gives the default stamp, whose size of -1 marks it invalid.
 */
#include "core/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace talvor {

FileStamp FileStamp::fromStat(const struct ::stat &info)
{
    FileStamp stamp;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNanoseconds = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = quint64(info.st_ino);
    return stamp;
}

FileStamp FileStamp::of(const QString &path, bool folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)))
        return {};
    return fromStat(info);
}

FileStamp FileStamp::ofDescriptor(int descriptor)
{
    struct stat info {};
    // fstat describes the file that was opened, even if its path has since come to name another.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return fromStat(info);
}

} // namespace talvor
