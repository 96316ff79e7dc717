#pragma once

#include <QObject>

namespace talvor {

// One note's running write loop, which flushes wait for: `finished` is sent once, when the
// loop ends; `done` tells a late waiter not to wait.
class NoteWriteRun : public QObject {
    Q_OBJECT

public:
    bool done() const { return m_done; }
    void finish()
    {
        m_done = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
};

} // namespace talvor
