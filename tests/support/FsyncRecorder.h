#pragma once

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <sys/syscall.h>
#include <unistd.h>

// Include in exactly one source file of a test executable: it stands in for fsync(2) and
// fdatasync(2) (which SQLite uses) in the code linked into the executable, records the path of
// every descriptor synced, and makes the sync of chosen paths fail with EIO, as a disk that
// fails at that moment would.
namespace talvor::test {

class FsyncRecorder {
public:
    static FsyncRecorder &instance()
    {
        static FsyncRecorder recorder;
        return recorder;
    }

    // The paths synced since the last clear, in order.
    QStringList syncedPaths() const
    {
        QMutexLocker lock(&m_mutex);
        return m_synced;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_synced.clear();
        m_failing.clear();
    }
    // Every later sync of `path` (a file or a folder) fails until the next clear.
    void failFor(const QString &path)
    {
        QMutexLocker lock(&m_mutex);
        m_failing.insert(path);
    }

    // Records the sync of `fd`; false when it is to fail.
    bool record(int fd)
    {
        char target[PATH_MAX];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        const QString path = length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
        QMutexLocker lock(&m_mutex);
        m_synced.append(path);
        return !m_failing.contains(path);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_synced;
    QSet<QString> m_failing;
};

} // namespace talvor::test

extern "C" int fsync(int fd)
{
    if (!talvor::test::FsyncRecorder::instance().record(fd)) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    if (!talvor::test::FsyncRecorder::instance().record(fd)) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fdatasync, fd));
}
