/*
 * Passes states to m_writer, whose callbacks save them through the file and emit written; the file
 * is held by reference and must outlive this object.
 */
#include "platform/notifications/NotificationStateWriter.h"

namespace talvor {

NotificationStateWriter::NotificationStateWriter(const NotificationStateFile &file, QObject *parent)
    : QObject(parent),
      m_writer([&file](const NotificationState &state) { return file.save(state); },
               [this](const Result<void, FileError> &outcome) { Q_EMIT written(outcome); })
{
}

void NotificationStateWriter::write(NotificationState state)
{
    m_writer.write(std::move(state));
}

} // namespace talvor
