#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"
#include "core/async/LatestValueWriter.h"
#include "platform/notifications/NotificationStateFile.h"

#include <QObject>

namespace talvor {

// Writes the notification centre's states into its file on a worker thread, so that encoding
// a thousand pending requests and syncing the disk never hold the window still; a newer state
// takes the place of one still waiting (see LatestValueWriter). Main thread only.
class NotificationStateWriter : public QObject {
    Q_OBJECT

public:
    // `file` outlives the writer and is not loaded again once a state is given.
    explicit NotificationStateWriter(const NotificationStateFile &file, QObject *parent = nullptr);
    // Destroying the writer waits for the write under way, then writes the state still waiting.

    void write(NotificationState state);

Q_SIGNALS:
    // After each write, with what it gave.
    void written(const Result<void, FileError> &outcome);

private:
    LatestValueWriter<NotificationState, Result<void, FileError>> m_writer;
};

} // namespace talvor
