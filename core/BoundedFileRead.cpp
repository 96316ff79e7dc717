/*
 * Reads a whole regular file into memory under a byte limit. The path is opened once, and the
 * checks and reads then go through that descriptor, so the file that was checked is the file that
 * is read. The size from fstat only sets the first buffer; the loop counts the bytes that really
 * arrive, and that count decides.
 */
#include "core/BoundedFileRead.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {
namespace {

Failure<FileError> readFailure(int code, const QString &path, const QString &reason)
{
    return Failure{FileError{code, QStringLiteral("Cannot read %1: %2").arg(path, reason)}};
}

Failure<FileError> errnoFailure(const QString &path)
{
    // Copied first, since building the message makes calls that may change errno.
    const int code = errno;
    return readFailure(code, path, QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

Result<QByteArray, FileError> readFileOfAtMost(const QString &path, qint64 limit, LinkPolicy links)
{
    // Without O_NONBLOCK, opening a pipe could wait for a writer before fstat gets to refuse it.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == LinkPolicy::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return errnoFailure(path);
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return errnoFailure(path);
    if (!S_ISREG(status.st_mode))
        return readFailure(EINVAL, path, QStringLiteral("not a regular file"));
    const auto tooLarge = [&] { return readFailure(EFBIG, path, QStringLiteral("larger than %1 bytes").arg(limit)); };
    if (status.st_size > limit)
        return tooLarge();

    // The size may have grown since fstat: one byte more than the limit tells.
    QByteArray bytes(qsizetype(std::min<qint64>(status.st_size, limit)) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            if (filled > limit)
                break;
            // With a limit of 10 and a reported size of 4, the buffer grows 5, 10, 11; an eleventh
            // byte proves the file too large.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(limit) + 1));
        }
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errnoFailure(path);
        if (count == 0)
            break;
        filled += count;
    }
    if (filled > limit)
        return tooLarge();
    bytes.truncate(filled);
    return bytes;
}

} // namespace talvor
