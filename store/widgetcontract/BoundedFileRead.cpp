/*
 * Loads a small file into memory through one descriptor, giving up on anything that is not a
 * regular file or outgrows the limit.
 */
#include "store/widgetcontract/BoundedFileRead.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {

std::optional<QByteArray> readFileOfAtMost(const QString &path, qint64 limit)
{
    // O_NOFOLLOW makes the open fail when the last path component is a link, and O_NONBLOCK keeps
    // it from waiting for a writer on a pipe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // The extra byte tells a full file from an oversized one: with a limit of 10, 10 bytes read
    // pass and 11 are refused.
    QByteArray bytes(qsizetype(limit) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > limit)
        return std::nullopt;
    bytes.truncate(filled);
    return bytes;
}

} // namespace talvor
