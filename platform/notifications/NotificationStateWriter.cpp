#include "platform/notifications/NotificationStateWriter.h"

#include <tuple>
#include <utility>

namespace talvor {

NotificationStateWriter::NotificationStateWriter(const NotificationStateFile &file, QObject *parent)
    : QObject(parent), m_file(file)
{
    connect(&m_writing, &QFutureWatcherBase::finished, this, &NotificationStateWriter::onFinished);
}

NotificationStateWriter::~NotificationStateWriter()
{
    m_writing.waitForFinished();
    if (m_waiting)
        std::ignore = m_file.save(*m_waiting);
}

void NotificationStateWriter::write(NotificationState state)
{
    m_waiting = std::move(state);
    if (!m_busy)
        startWaiting();
}

void NotificationStateWriter::startWaiting()
{
    m_busy = true;
    m_writing.setFuture(m_queue.submit(
        [&file = m_file, state = std::exchange(m_waiting, std::nullopt)] { return file.save(*state); }));
}

void NotificationStateWriter::onFinished()
{
    const Result<void, FileError> outcome = m_writing.result();
    m_busy = false;
    if (m_waiting)
        startWaiting();
    Q_EMIT written(outcome);
}

} // namespace talvor
