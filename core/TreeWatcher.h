#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <mutex>

class QSocketNotifier;

namespace talvor {

// Watches the folders of a file tree (inotify, one watch per folder, none per file) and
// reports, after a short delay, which of them changed; a burst of changes gives one report. A
// change is an entry made, removed or renamed, and also a file of the folder written in place,
// which leaves the folder's own stamp as it was. The watcher moves to another thread whole;
// `watch`, `takeReported` and `watches` may be called from any thread.
class TreeWatcher : public QObject {
    Q_OBJECT

public:
    explicit TreeWatcher(int delayMilliseconds, QObject *parent = nullptr);
    ~TreeWatcher() override;

    // Watches exactly these folders: new ones are added, vanished or renamed ones dropped.
    // A watched folder that goes (moved away, deleted, replaced) is watched again once a
    // folder of its name is back and the watcher next reads the system's news (its parent's,
    // say), and tells of a change then. Whether every one of them is watched now.
    bool watch(const QStringList &folders);
    // Reports after the delay, as a change on disk would (with no folder of its own).
    void notify();
    // Why changes on disk are not seen (the system refused a watch descriptor); empty while
    // watching works.
    const QString &unavailableReason() const { return m_unavailableReason; }

    // What the folders told since the last call: the changes the system holds are read now,
    // so a change made just before the call is among them.
    // The folders that changed, went or stopped being watched; every watched folder when the
    // system dropped changes (its queue overflowed).
    QSet<QString> takeReported();
    // Whether changes of this folder are watched now.
    bool watches(const QString &folder) const;

Q_SIGNALS:
    void changed(const QStringList &folders);

private:
    // With the lock held: reads what the system holds; answers whether any folder changed.
    bool readPending();
    // With the lock held: takes the system's watch `watch` as the one of `folder`.
    void adopt(const QString &folder, int watch);
    // With the lock held: the folder watched as `folder` left that name (moved or deleted);
    // its watch follows it until the name is watched again.
    void leave(const QString &folder);
    // With the lock held: ends the system's watch `watch`.
    void forget(int watch);
    // With the lock held: makes the watch of `folder` the one of the folder of that name on
    // disk now (none when there is none); answers whether that changed.
    bool watchAgain(const QString &folder);
    void folderChanged(const QString &folder);
    void readEvents();

    // Over the descriptor's reads and everything below but the timer.
    mutable std::mutex m_lock;
    int m_descriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
    // Watch descriptor to folder, and back.
    QHash<int, QString> m_folders;
    QHash<QString, int> m_watches;
    // The folders asked for, and those of them whose watch went with their folder.
    QSet<QString> m_wanted;
    QSet<QString> m_gone;
    // By name, the watch of a folder that left it, still followed.
    QHash<QString, int> m_left;
    // A child, so that it moves along with the watcher.
    QTimer m_delay;
    QStringList m_changed;
    QSet<QString> m_reported;
    QString m_unavailableReason;
};

} // namespace talvor
