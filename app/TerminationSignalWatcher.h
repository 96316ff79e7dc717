#pragma once

#include <QObject>

class QSocketNotifier;

namespace talvor {

// Turns SIGTERM and SIGINT into a Qt signal on the main thread, through a self-pipe, so
// that a terminating signal takes the guarded quit instead of ending the process.
// One watcher per process.
class TerminationSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignalWatcher(QObject *parent = nullptr);
    ~TerminationSignalWatcher() override;

Q_SIGNALS:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace talvor
