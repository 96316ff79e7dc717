#include "platform/desktop/ElectionLock.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {
namespace {

// How often a held lock is tried again.
constexpr std::chrono::milliseconds retryInterval(5);

// Whether `descriptor` is still the file at `path`: a holder removes its file as it lets go,
// so a lock had on a file no longer there must be taken again on the new one.
bool isTheFileAt(int descriptor, const QByteArray &path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

} // namespace

ElectionLock::ElectionLock(const QString &path, int timeoutMilliseconds) : m_path(QFile::encodeName(path))
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        const int descriptor = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return;
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            if (isTheFileAt(descriptor, m_path)) {
                m_descriptor = descriptor;
                return;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(descriptor);
            return;
        }
        ::close(descriptor);
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(retryInterval);
    }
}

ElectionLock::~ElectionLock()
{
    if (m_descriptor < 0)
        return;
    // Removed while still held, so that no one takes the lock on a file that is going.
    ::unlink(m_path.constData());
    ::close(m_descriptor);
}

} // namespace talvor
