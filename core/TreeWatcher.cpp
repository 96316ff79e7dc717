/*
 * Turns inotify events into two reports: the delayed `changed` signal and the set handed out by
 * takeReported. The socket notifier (through readEvents) and takeReported both drain the
 * descriptor with readPending, which updates the tables under the lock; the delay is started after
 * the lock is released. One pair of tables maps watches to names and back, while m_gone and m_left
 * remember wanted names whose folder went and watches still following a folder that left. `watch`
 * sets the wanted names and brings the tables in line with them.
 */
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
            // The list is taken under the lock but emitted without it, so a slot may call `watch`
            // or takeReported without blocking on the same mutex.
            std::lock_guard guard(m_lock);
            folders = std::exchange(m_changed, {});
        }
        Q_EMIT changed(folders);
    });
    // Non-blocking, so that the loop in readPending ends on an empty queue instead of waiting with
    // the lock held.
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
    // Closing the descriptor ends all its watches at once.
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
        // m_changed is left alone, so a change handed out here is still told by the delayed
        // signal.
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
    bool read = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_descriptor, buffer, sizeof buffer);
        if (got <= 0)
            break;
        read = true;
        for (ssize_t offset = 0; offset < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Events vary in length, as a name of `len` bytes follows the fixed part. Stepping on
            // before the event is handled lets each `continue` below go straight to the next one.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Changes were dropped, folders going among them: every folder may have
                // changed, and each watch is held against the folder of its name now.
                QStringList folders = m_watches.keys();
                // Names already gone are tried too, since the news of their return may be among
                // what was dropped.
                folders.append(QStringList(m_gone.begin(), m_gone.end()));
                for (const QString &folder : std::as_const(folders))
                    watchAgain(folder);
                for (const QString &folder : std::as_const(m_wanted))
                    folderChanged(folder);
                any = true;
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            // `forget` takes a watch out of m_folders at once, so events still queued for it end
            // here.
            if (folder == m_folders.constEnd())
                continue;
            // A copy, because the erase below destroys the entry.
            const QString name = *folder;
            if (event->mask & IN_IGNORED) {
                // The folder went (or is no longer watched).
                m_folders.erase(folder);
                // The name may by now belong to a newer watch, which must stay; only the watch
                // that ended is taken out.
                if (m_watches.value(name, -1) == event->wd) {
                    m_watches.remove(name);
                    if (m_wanted.contains(name))
                        m_gone.insert(name);
                }
                if (m_left.value(name, -1) == event->wd)
                    m_left.remove(name);
                m_reported.insert(name);
                continue;
            }
            folderChanged(name);
            any = true;
            // A moved folder keeps its watch in inotify, so `leave` files it as one that left. The
            // comparison skips a watch that no longer holds the name.
            if ((event->mask & (IN_MOVE_SELF | IN_DELETE_SELF)) && m_watches.value(name, -1) == event->wd)
                leave(name);
        }
    }
    // A folder back where one went (its parent told of it, say) is watched again.
    if (read && !m_gone.isEmpty()) {
        // Goes over a copy, because `adopt` removes names from m_gone on the way.
        for (const QString &folder : QStringList(m_gone.begin(), m_gone.end())) {
            if (watchAgain(folder)) {
                folderChanged(folder);
                any = true;
            }
        }
    }
    return any;
}

// inotify has one watch per folder on disk, whatever its path. If "a", under watch 7, is renamed
// to "b", adding "b" gives 7 again; 7 is first taken from "a", so that a watch never stands for
// two names.
void TreeWatcher::adopt(const QString &folder, int watch)
{
    // A folder moved here from another watched name keeps its watch: that name is no longer
    // watched.
    if (const auto before = m_folders.constFind(watch); before != m_folders.constEnd() && *before != folder) {
        const QString name = *before;
        if (m_watches.value(name, -1) == watch) {
            m_watches.remove(name);
            if (m_wanted.contains(name))
                m_gone.insert(name);
        }
        if (m_left.value(name, -1) == watch)
            m_left.remove(name);
        m_reported.insert(name);
    }
    // A folder that left this name before is not followed any further.
    if (const int left = m_left.value(folder, -1); left >= 0 && left != watch)
        forget(left);
    m_left.remove(folder);
    m_folders.insert(watch, folder);
    m_watches.insert(folder, watch);
    m_gone.remove(folder);
}

// The caller must know that the folder is in m_watches. The entry in m_folders stays, so later
// events are still reported under the old name. Only one such watch is kept per name, and an
// earlier one is ended.
void TreeWatcher::leave(const QString &folder)
{
    const int watch = m_watches.take(folder);
    if (const int left = m_left.value(folder, -1); left >= 0 && left != watch)
        forget(left);
    m_left.insert(folder, watch);
    if (m_wanted.contains(folder))
        m_gone.insert(folder);
}

// Clears m_folders only; the caller sees to the entry in m_watches or m_left.
void TreeWatcher::forget(int watch)
{
    ::inotify_rm_watch(m_descriptor, watch);
    m_folders.remove(watch);
}

bool TreeWatcher::watchAgain(const QString &folder)
{
    const int before = m_watches.value(folder, -1);
    const int watch = ::inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), watchedEvents);
    // The same number means the same folder still has the name; -1 on both sides means there was
    // no watch and still is none.
    if (watch == before)
        return false;
    // If watch 3 gives way to 9, `leave` moves 3 to m_left and `adopt` then ends it and records 9.
    // If the name has no folder now, 3 goes on following the old one.
    if (before >= 0)
        leave(folder);
    if (watch >= 0)
        adopt(folder, watch);
    return true;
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
    m_wanted = QSet<QString>(folders.begin(), folders.end());
    for (auto entry = m_watches.begin(); entry != m_watches.end();) {
        if (m_wanted.contains(entry.key())) {
            ++entry;
            continue;
        }
        forget(*entry);
        // takeReported will name the dropped folder, but the `changed` signal will not.
        m_reported.insert(entry.key());
        entry = m_watches.erase(entry);
    }
    bool every = true;
    for (const QString &folder : folders) {
        // This also passes over a name listed twice.
        if (m_watches.contains(folder))
            continue;
        const int watch = ::inotify_add_watch(m_descriptor, QFile::encodeName(folder).constData(), watchedEvents);
        if (watch < 0) {
            // One refusal does not stop the others; a later call that lists the folder tries it
            // again.
            every = false;
            continue;
        }
        adopt(folder, watch);
    }
    // Folders that left names no longer asked for are not followed.
    for (auto entry = m_left.begin(); entry != m_left.end();) {
        if (m_wanted.contains(entry.key())) {
            ++entry;
            continue;
        }
        forget(*entry);
        entry = m_left.erase(entry);
    }
    m_gone.intersect(m_wanted);
    return every;
}

} // namespace talvor
