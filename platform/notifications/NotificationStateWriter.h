#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"
#include "core/async/SerialQueue.h"
#include "platform/notifications/NotificationStateFile.h"

#include <QFutureWatcher>
#include <QObject>

#include <optional>

namespace talvor {

// Writes the notification centre's states into its file on a worker thread, so that encoding
// a thousand pending requests and syncing the disk never hold the window still. One write runs
// at a time; a state given meanwhile waits, and a newer one given before it starts takes its
// place, so the file never goes back to an older state than one it held. Main thread only.
class NotificationStateWriter : public QObject {
    Q_OBJECT

public:
    // `file` outlives the writer and is not loaded again once a state is given.
    explicit NotificationStateWriter(const NotificationStateFile &file, QObject *parent = nullptr);
    // Waits for the write under way, then writes the state still waiting.
    ~NotificationStateWriter() override;

    void write(NotificationState state);

Q_SIGNALS:
    // After each write, with what it gave.
    void written(const Result<void, FileError> &outcome);

private:
    void startWaiting();
    void onFinished();

    const NotificationStateFile &m_file;
    std::optional<NotificationState> m_waiting;
    QFutureWatcher<Result<void, FileError>> m_writing;
    // From the start of a write until its outcome is taken.
    bool m_busy = false;
    SerialQueue m_queue;
};

} // namespace talvor
