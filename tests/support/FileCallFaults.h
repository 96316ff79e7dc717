#pragma once

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Include in exactly one source file of an executable: it stands in for rename(2) and
// unlink(2) in the code linked into it, and can make the call on a path holding a chosen piece
// fail with an errno, or kill the process (SIGKILL) at that call, as a power cut or a kill at
// that exact moment would. A child process is told through the environment variable
// TALVOR_KILL_AT="<before|after>:<rename|unlink>:<piece of the path>" (for a rename, of either
// path); a test program through `failing` or `killing`.
namespace talvor::test {

class FileCallFaults {
public:
    enum class Call { Rename, Unlink };
    enum class When { Before, After };

    static FileCallFaults &instance()
    {
        static FileCallFaults faults;
        return faults;
    }

    // Every later call on a path holding `piece` fails with `error`, until the next clear.
    void failing(Call call, const QByteArray &piece, int error = EIO)
    {
        QMutexLocker lock(&m_mutex);
        m_failCall = call;
        m_failPiece = piece;
        m_failError = error;
    }
    // The next call on a path holding `piece` kills the process before or after it is made.
    void killing(When when, Call call, const QByteArray &piece)
    {
        QMutexLocker lock(&m_mutex);
        m_killWhen = when;
        m_killCall = call;
        m_killPiece = piece;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_failPiece.clear();
        m_killPiece.clear();
    }

    // What the call on `first` (and `second`) is to do: the errno to fail with, 0 to go on.
    int before(Call call, const char *first, const char *second = nullptr)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_killPiece.isEmpty() && m_killWhen == When::Before && m_killCall == call && holds(m_killPiece, first, second))
            ::raise(SIGKILL);
        if (!m_failPiece.isEmpty() && m_failCall == call && holds(m_failPiece, first, second))
            return m_failError;
        return 0;
    }
    void after(Call call, const char *first, const char *second = nullptr)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_killPiece.isEmpty() && m_killWhen == When::After && m_killCall == call && holds(m_killPiece, first, second))
            ::raise(SIGKILL);
    }

private:
    FileCallFaults()
    {
        const QByteArray asked = qgetenv("TALVOR_KILL_AT");
        const QList<QByteArray> parts = asked.split(':');
        if (parts.size() < 3)
            return;
        m_killWhen = parts[0] == "after" ? When::After : When::Before;
        m_killCall = parts[1] == "unlink" ? Call::Unlink : Call::Rename;
        m_killPiece = asked.mid(parts[0].size() + parts[1].size() + 2);
    }

    static bool holds(const QByteArray &piece, const char *first, const char *second)
    {
        return (first && QByteArrayView(first).contains(piece)) || (second && QByteArrayView(second).contains(piece));
    }

    QMutex m_mutex;
    Call m_failCall = Call::Rename;
    QByteArray m_failPiece;
    int m_failError = EIO;
    When m_killWhen = When::Before;
    Call m_killCall = Call::Rename;
    QByteArray m_killPiece;
};

} // namespace talvor::test

extern "C" int rename(const char *from, const char *to)
{
    using talvor::test::FileCallFaults;
    if (const int error = FileCallFaults::instance().before(FileCallFaults::Call::Rename, from, to)) {
        errno = error;
        return -1;
    }
    const int result = int(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
    FileCallFaults::instance().after(FileCallFaults::Call::Rename, from, to);
    return result;
}

extern "C" int unlink(const char *path)
{
    using talvor::test::FileCallFaults;
    if (const int error = FileCallFaults::instance().before(FileCallFaults::Call::Unlink, path)) {
        errno = error;
        return -1;
    }
    const int result = int(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
    FileCallFaults::instance().after(FileCallFaults::Call::Unlink, path);
    return result;
}
