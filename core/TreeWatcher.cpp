#include "core/TreeWatcher.h"

#include <QFile>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <utility>
#include <sys/inotify.h>
#include <unistd.h>

namespace talvor {
namespace {

// Entries made, removed, renamed or given new attributes, files written (in place too), and
// the folder itself going.
constexpr quint32 watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

TreeWatcher::TreeWatcher(int delayMilliseconds, QObject *parent) : QObject(parent), m_delay(this)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMilliseconds);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        QStringList folders;
        {
            std::lock_guard guard(m_lock);
            folders = std::exchange(m_changed, {});
        }
        Q_EMIT changed(folders);
    });
    m_descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_descriptor < 0) {
        m_unavailableReason = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TreeWatcher::readEvents);
}

TreeWatcher::~TreeWatcher()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void TreeWatcher::readEvents()
{
    bool any = false;
    {
        std::lock_guard guard(m_lock);
        any = readPending();
    }
    if (any)
        notify();
}

QSet<QString> TreeWatcher::takeReported()
{
    QSet<QString> reported;
    bool any = false;
    {
        std::lock_guard guard(m_lock);
        any = readPending();
        reported = std::exchange(m_reported, {});
    }
    // The delayed report is the watcher's own, in its thread.
    if (any)
        QMetaObject::invokeMethod(this, [this] { notify(); });
    return reported;
}

bool TreeWatcher::watches(const QString &folder) const
{
    std::lock_guard guard(m_lock);
    return m_watches.contains(folder);
}

bool TreeWatcher::readPending()
{
    if (m_descriptor < 0)
        return false;
    bool any = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
        if (got <= 0)
            return any;
        for (ssize_t offset = 0; offset < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Changes were dropped: every folder may have changed.
                for (const QString &folder : std::as_const(m_folders))
                    folderChanged(folder);
                any = true;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                // The folder went (or is no longer watched).
                const QString folder = m_folders.take(event->wd);
                if (!folder.isEmpty()) {
                    if (m_watches.value(folder, -1) == event->wd)
                        m_watches.remove(folder);
                    m_reported.insert(folder);
                }
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            if (folder == m_folders.constEnd())
                continue;
            folderChanged(*folder);
            any = true;
            // The watch follows the folder away: its name is no longer watched, though the
            // descriptor stays with the folder should it be watched under its new name.
            if ((event->mask & (IN_MOVE_SELF | IN_DELETE_SELF)) && m_watches.value(*folder, -1) == event->wd)
                m_watches.remove(*folder);
        }
    }
}

void TreeWatcher::folderChanged(const QString &folder)
{
    if (!m_changed.contains(folder))
        m_changed.append(folder);
    m_reported.insert(folder);
}

void TreeWatcher::notify()
{
    // The first change starts the delay; later ones within it ride along.
    if (!m_delay.isActive())
        m_delay.start();
}

bool TreeWatcher::watch(const QStringList &folders)
{
    std::lock_guard guard(m_lock);
    if (m_descriptor < 0)
        return false;
    const QSet<QString> wanted(folders.begin(), folders.end());
    for (auto entry = m_watches.begin(); entry != m_watches.end();) {
        if (wanted.contains(entry.key())) {
            ++entry;
            continue;
        }
        ::inotify_rm_watch(m_descriptor, *entry);
        m_folders.remove(*entry);
        m_reported.insert(entry.key());
        entry = m_watches.erase(entry);
    }
    bool every = true;
    for (const QString &folder : folders) {
        if (m_watches.contains(folder))
            continue;
        const int watch = ::inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), watchedEvents);
        if (watch < 0) {
            every = false;
            continue;
        }
        // A folder renamed in the tree keeps its watch descriptor under its new name.
        if (const auto before = m_folders.constFind(watch); before != m_folders.constEnd()) {
            m_watches.remove(*before);
            m_reported.insert(*before);
        }
        m_folders.insert(watch, folder);
        m_watches.insert(folder, watch);
    }
    return every;
}

} // namespace talvor
