/*
 * Represents a file as a value that can be copied cheaply. Copies share one File object, and its
 * destructor decides by the owned flag whether the file on disk goes too. Reading and measuring
 * open the path anew at each call, so they report the file as it is then, or the system's error.
 */
#include "platform/cloud/CloudAsset.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {
namespace {

FileError lastFileError(int code)
{
    return FileError{code, QString::fromLocal8Bit(std::strerror(code))};
}

} // namespace

// Copying is deleted because two objects owning one path would remove it twice, the first while
// the other is still in use.
class CloudAsset::File {
public:
    File(QString path, bool owned) : path(std::move(path)), owned(owned) {}
    ~File()
    {
        if (owned)
            QFile::remove(path);
    }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    const QString path;
    const bool owned;
};

CloudAsset CloudAsset::fromFile(const QString &path)
{
    return CloudAsset(std::make_shared<const File>(path, false));
}

CloudAsset CloudAsset::ownedFile(const QString &path)
{
    return CloudAsset(std::make_shared<const File>(path, true));
}

QString CloudAsset::filePath() const
{
    // An asset that was moved from holds no file and gives an empty path.
    return m_file ? m_file->path : QString();
}

Result<qint64, FileError> CloudAsset::fileSize() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(filePath()).constData(), &info) != 0)
        return Failure{lastFileError(errno)};
    return qint64(info.st_size);
}

Result<QByteArray, FileError> CloudAsset::readUpTo(qint64 maximumBytes) const
{
    const int fd = ::open(QFile::encodeName(filePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure{lastFileError(errno)};
    QByteArray bytes;
    constexpr qint64 chunk = 1 << 20;
    while (bytes.size() < maximumBytes) {
        // The buffer grows by at most 1 MiB a round: with a limit of 1,500,000 and full reads, the
        // rounds ask for 1,048,576 and then 451,424 bytes.
        const qint64 wanted = std::min(chunk, maximumBytes - bytes.size());
        const qsizetype start = bytes.size();
        bytes.resize(start + wanted);
        const ssize_t got = ::read(fd, bytes.data() + start, size_t(wanted));
        if (got < 0) {
            if (errno == EINTR) {
                // Drops the bytes added for the interrupted read, so the retry starts at the same
                // offset.
                bytes.resize(start);
                continue;
            }
            // Kept before close, which may change errno.
            const int code = errno;
            ::close(fd);
            return Failure{lastFileError(code)};
        }
        bytes.resize(start + got);
        if (got == 0)
            break;
    }
    ::close(fd);
    return bytes;
}

} // namespace talvor
