#pragma once

#include "core/Result.h"
#include "core/async/LatestValueWriter.h"
#include "store/widgetcontract/WidgetContractError.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "store/widgetcontract/WidgetSnapshot.h"

#include <QFuture>
#include <QObject>

namespace talvor {

// Encodes the widget's snapshots and writes them into the shared folder on a worker thread, so
// that the two disk syncs of a durable write never hold the window still; a newer snapshot
// takes the place of one still waiting (see LatestValueWriter). Main thread only.
class WidgetSnapshotWriter : public QObject {
    Q_OBJECT

public:
    explicit WidgetSnapshotWriter(WidgetSharedStore folder, QObject *parent = nullptr);
    // Destroying the writer waits for the write under way, then writes the snapshot still
    // waiting.

    // The future ends once this snapshot, or a newer one in its place, was written or failed.
    QFuture<Result<void, WidgetContractError>> write(WidgetSnapshot snapshot);

Q_SIGNALS:
    // After each write, with what it gave.
    void written(const Result<void, WidgetContractError> &outcome);

private:
    const WidgetSharedStore m_folder;
    LatestValueWriter<WidgetSnapshot, Result<void, WidgetContractError>> m_writer;
};

} // namespace talvor
