/*
 * Implements the store's file calls with POSIX calls and gathers them into the table that `system`
 * returns. Failures become a FileError with the errno code and a readable text, but a snapshot
 * reports its failure in its own `problem` and `transient` fields. A snapshot compares two stats
 * of one descriptor, taken before and after the read, so that bytes and stamp belong to the same
 * version. Removal durably is built from two entries of the table, so a replaced entry takes
 * effect there too.
 */
#include "platform/eventstore/internal/FileCalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvor {
namespace {

FileError lastError(const QString &what, const QString &path)
{
    // Copied first, since building the strings below may overwrite errno.
    const int code = errno;
    return FileError{code, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)))};
}

Result<void, FileError> unlinkFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return Failure{lastError(QStringLiteral("Cannot remove"), path)};
    return {};
}

Result<void, FileError> renamePath(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return Failure{lastError(QStringLiteral("Cannot move %1 to").arg(from), to)};
    return {};
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

std::optional<FileSnapshot> readSnapshot(const QString &path, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
        const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            return FileSnapshot{FileStamp::of(path), {}, errorText(errno), true};
        }
        FileSnapshot snapshot{FileStamp::ofDescriptor(descriptor), {}, {}, false};
        if (!snapshot.stamp.isValid()) {
            ::close(descriptor);
            return std::nullopt;
        }
        // Not marked transient: the same version would be too large at the next try as well.
        if (snapshot.stamp.size > limit) {
            ::close(descriptor);
            snapshot.problem = QStringLiteral("larger than %1 bytes").arg(limit);
            return snapshot;
        }
        // One byte more than the size tells a file that grew.
        snapshot.bytes.resize(qsizetype(snapshot.stamp.size) + 1);
        qsizetype filled = 0;
        int failure = 0;
        while (filled < snapshot.bytes.size()) {
            const ssize_t got = ::read(descriptor, snapshot.bytes.data() + filled, size_t(snapshot.bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                failure = errno;
            if (got <= 0)
                break;
            filled += got;
            // As many bytes as the stat gave, one fewer than asked for: the file's end as far as
            // the second stat below confirms it, without another read that gives nothing.
            if (filled == qsizetype(snapshot.stamp.size))
                break;
        }
        const FileStamp after = FileStamp::ofDescriptor(descriptor);
        ::close(descriptor);
        if (failure != 0)
            return FileSnapshot{snapshot.stamp, {}, errorText(failure), true};
        // With a stat of 100 bytes the buffer has 101: a file cut to 80 ends with `filled` at 80
        // and is read again. An empty file passes with 0 of 0.
        if (after != snapshot.stamp || filled != qsizetype(snapshot.stamp.size))
            continue;
        snapshot.bytes.resize(filled);
        return snapshot;
    }
    // Still changing after three reads: read it again next time.
    return FileSnapshot{FileStamp::of(path), {}, QStringLiteral("changed while it was read"), true};
}

} // namespace

FileCalls FileCalls::system()
{
    // Filled by position, so the order must follow the members of FileCalls.
    return FileCalls{readWholeFile, readSnapshot, writeFileDurably, writeTemporaryFileBeside, unlinkFile, talvor::syncFolder, renamePath};
}

Result<void, FileError> FileCalls::remove(const QString &path) const
{
    if (auto removed = unlink(path); !removed)
        return removed;
    // Reached for a file that was already gone too, so an earlier removal not yet synced becomes
    // durable.
    return syncFolder(QFileInfo(path).absolutePath());
}

} // namespace talvor
