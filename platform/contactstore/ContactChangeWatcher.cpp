/*
 * Folds bursts of file system signals into one settled() by restarting a single-shot timer, up to
 * a limit. The watcher's signals and a caller's own poke() share that path.
 */
#include "platform/contactstore/ContactChangeWatcher.h"

#include <QSet>

namespace talvor {

ContactChangeWatcher::ContactChangeWatcher(int coalescingMilliseconds, QObject *parent)
    : QObject(parent), m_watcher(this), m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(coalescingMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ContactChangeWatcher::settled);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &ContactChangeWatcher::poke);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &ContactChangeWatcher::poke);
}

void ContactChangeWatcher::watch(const QStringList &paths)
{
    // Asked of the watcher each time, since Qt stops watching a file once it is removed or
    // renamed; naming its path again adds it back.
    const QStringList watchedList = m_watcher.files() + m_watcher.directories();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    const QSet<QString> gone = watched - wanted;
    const QSet<QString> added = wanted - watched;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone.values());
    if (!added.isEmpty())
        m_watcher.addPaths(added.values());
}

void ContactChangeWatcher::poke()
{
    // m_pending runs from the first change of a burst. With a 200 ms interval, pokes after 2000 ms
    // no longer restart the timer, so it runs out even if changes never stop.
    if (!m_timer.isActive())
        m_pending.start();
    else if (m_pending.elapsed() > 10 * m_timer.interval())
        return;
    m_timer.start();
}

} // namespace talvor
