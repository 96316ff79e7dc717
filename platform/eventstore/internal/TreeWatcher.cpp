/*
 * Gathers folder changes from the file system watcher in a list without duplicates and emits them
 * together when a single-shot timer runs out. watch() sets which folders feed that list.
 */
#include "platform/eventstore/internal/TreeWatcher.h"

#include <QSet>

namespace talvor {

TreeWatcher::TreeWatcher(int delayMilliseconds, QObject *parent) : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMilliseconds);
    // The list is emptied before the signal goes out, so a change noted while the receivers run
    // belongs to the next report.
    connect(&m_delay, &QTimer::timeout, this, [this] { Q_EMIT changed(std::exchange(m_changed, {})); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &TreeWatcher::folderChanged);
}

void TreeWatcher::folderChanged(const QString &folder)
{
    if (!m_changed.contains(folder))
        m_changed.append(folder);
    notify();
}

// A running timer is not restarted, so steady changes cannot put the report off: with a delay of
// 200 ms, changes at 0 and 150 ms are both reported at about 200 ms.
void TreeWatcher::notify()
{
    // The first change starts the delay; later ones within it ride along.
    if (!m_delay.isActive())
        m_delay.start();
}

// Only the difference is applied, so folders that stay keep their watch: from {A, B} to {B, C}, A
// is removed and C added. The watcher forgets deleted folders by itself, so one that was made
// again is missing from `current` and is added anew.
void TreeWatcher::watch(const QStringList &folders)
{
    const QSet<QString> wanted(folders.begin(), folders.end());
    const QStringList current = m_watcher.directories();
    QStringList stale;
    for (const QString &folder : current) {
        if (!wanted.contains(folder))
            stale.append(folder);
    }
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    const QSet<QString> watched(current.begin(), current.end());
    QStringList added;
    for (const QString &folder : folders) {
        if (!watched.contains(folder))
            added.append(folder);
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

} // namespace talvor
