/*
 * Passes snapshots to a latest-value writer, which stores them in the shared folder and reports
 * each outcome through a signal.
 */
#include "store/widgetcontract/WidgetSnapshotWriter.h"

namespace talvor {

// The first callback refers to m_folder, so that member must stay declared before m_writer: it is
// then built first and destroyed last.
WidgetSnapshotWriter::WidgetSnapshotWriter(WidgetSharedStore folder, QObject *parent)
    : QObject(parent), m_folder(std::move(folder)),
      m_writer([&folder = m_folder](const WidgetSnapshot &snapshot) { return folder.writeSnapshot(snapshot); },
               [this](const Result<void, WidgetContractError> &outcome) { Q_EMIT written(outcome); })
{
}

QFuture<Result<void, WidgetContractError>> WidgetSnapshotWriter::write(WidgetSnapshot snapshot)
{
    return m_writer.write(std::move(snapshot));
}

} // namespace talvor
