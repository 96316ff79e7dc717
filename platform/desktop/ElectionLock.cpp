#include "platform/desktop/ElectionLock.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace talvor {
namespace {

// How often a held lock is tried again.
constexpr std::chrono::milliseconds retryInterval(5);

} // namespace

ElectionLock::ElectionLock(const QString &path, int timeoutMilliseconds)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            m_descriptor = descriptor;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(retryInterval);
    }
    ::close(descriptor);
}

ElectionLock::~ElectionLock()
{
    // Closing the file releases the lock.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace talvor
