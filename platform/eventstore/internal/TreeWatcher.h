#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace talvor {

// Watches the folders of the tree and reports, after a short quiet delay, which of them
// changed; a burst of changes gives one report.
class TreeWatcher : public QObject {
    Q_OBJECT

public:
    explicit TreeWatcher(int delayMilliseconds, QObject *parent = nullptr);

    // Watches exactly these folders: new ones are added, vanished or renamed ones dropped.
    void watch(const QStringList &folders);
    // Reports after the delay, as a change on disk would (with no folder of its own).
    void notify();

Q_SIGNALS:
    void changed(const QStringList &folders);

private:
    void folderChanged(const QString &folder);

    QFileSystemWatcher m_watcher;
    QTimer m_delay;
    QStringList m_changed;
};

} // namespace talvor
