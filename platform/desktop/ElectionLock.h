#pragma once

#include <QByteArray>
#include <QString>

namespace talvor {

// An advisory lock on a file that at most one holder has at a time, across processes: the
// kernel's lock on an open file, which goes with the process that held it (no stale locks to
// clear). The file is made when missing, private to the user, and removed by its holder as it
// lets go; nothing is written to it, so taking the lock never waits for the disk.
class ElectionLock {
public:
    // Waits up to `timeoutMilliseconds` for the lock; see `isHeld`.
    ElectionLock(const QString &path, int timeoutMilliseconds);
    ~ElectionLock();
    ElectionLock(const ElectionLock &) = delete;
    ElectionLock &operator=(const ElectionLock &) = delete;

    // False when another holder kept the lock past the timeout, or the file cannot be opened.
    bool isHeld() const { return m_descriptor >= 0; }

private:
    QByteArray m_path;
    int m_descriptor = -1;
};

} // namespace talvor
