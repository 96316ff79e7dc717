/*
 * Carries SIGTERM and SIGINT from the signal handler into the event loop: the handler writes one
 * byte to g_pipe[0], the notifier on g_pipe[1] wakes drain(), and drain() emits
 * terminationRequested().
 */
#include "app/TerminationSignalWatcher.h"

#include "app/AppLog.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvor {
namespace {
int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

void install(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
} // namespace

TerminationSignalWatcher::TerminationSignalWatcher(QObject *parent) : QObject(parent)
{
    Q_ASSERT(g_pipe[0] < 0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qCWarning(appLog, "Cannot watch termination signals: socketpair failed");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignalWatcher::drain);
    // Installed last, so that the handler finds both ends open.
    install(onTerminationSignal);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (g_pipe[0] < 0)
        return;
    // The default action returns before the descriptors close, so the handler can't write to a
    // closed one.
    install(SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignalWatcher::drain()
{
    char buffer[64];
    bool received = false;
    // The socket doesn't block, so the loop ends once it is empty; several waiting signals give
    // one emission.
    while (::read(g_pipe[1], buffer, sizeof buffer) > 0)
        received = true;
    if (received)
        Q_EMIT terminationRequested();
}

} // namespace talvor
