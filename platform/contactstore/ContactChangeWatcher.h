#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace talvor {

// Watches the folders and files of a tree and reports, once things have been quiet for the
// coalescing time, that something may have changed. A stream of changes is reported at least
// every ten coalescing times.
class ContactChangeWatcher : public QObject {
    Q_OBJECT

public:
    explicit ContactChangeWatcher(int coalescingMilliseconds, QObject *parent = nullptr);

    // Watches exactly `paths` from now on.
    void watch(const QStringList &paths);
    // A change is known (an own save): settle after the coalescing time.
    void poke();

Q_SIGNALS:
    void settled();

private:
    // Children as well as members, so that the watcher can move to another thread whole.
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    // Since the first change not reported yet.
    QElapsedTimer m_pending;
};

} // namespace talvor
