#pragma once

#include "core/Result.h"
#include "planning/store/PlanningStore.h"
#include "planning/store/PlanningStoreCore.h"
#include "planning/sync/PlanningCloudRecords.h"
#include "planning/sync/PlanningSyncError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The planning store as cloud sync uses it from its own thread: every call waits for the
// store's operation and gives its error as a sync error. What sync writes per report of the
// engine (a page of fetched records, the records of one upload) goes into the store as one
// operation with one save, however many records it holds, and the engine's state rides along
// with the next such write instead of a save of its own.
class PlanningSyncStore {
public:
    explicit PlanningSyncStore(PlanningStore &store) : m_store(store) {}

    Result<PlanningStoreState, PlanningSyncError> load();
    Result<void, PlanningSyncError> bindAccount(const QString &account);
    Result<void, PlanningSyncError> mirrorTimeBlocksV1();
    Result<QList<PlanningStoreEntry>, PlanningSyncError> pendingRecords();

    // Keeps the engine's state to be written with the next change of the store, or by
    // `flushEngineState`. The engine's tokens may lag behind the records written, never run
    // ahead of them: what is fetched again is applied again to the same result.
    void deferEngineState(QByteArray engineState) { m_engineState = std::move(engineState); }
    Result<void, PlanningSyncError> flushEngineState();
    // Forgets a deferred state that could not be written; the next engine starts from the one
    // the store holds.
    void dropEngineState() { m_engineState.reset(); }
    Result<void, PlanningSyncError> addKnownZone(const QString &zoneName);
    // Stops cloud sync with `reason` until the store lifts it.
    Result<void, PlanningSyncError> block(const QString &reason);

    struct SavedRecord {
        QString name;
        // The generation that was uploaded.
        qint64 generation = 0;
        QByteArray systemFields;
    };
    // Confirms the records in order; the first one the store refuses fails the call, and the
    // ones before it stay confirmed.
    Result<void, PlanningSyncError> markSaved(const QList<SavedRecord> &records);

    // Hands fetched records to the store in order, each as PlanningStore::quarantineRecord
    // (a record without system fields) or PlanningStore::applyFetchedRecord would (one the
    // store cannot use is set aside together with the payload stored under its name), and
    // saves once. Returns how many were set aside.
    Result<qsizetype, PlanningSyncError> applyFetched(const QList<PlanningCloudRecords::Fetched> &records);

    // Runs `change` on the state and saves it, with the deferred engine state, when `change`
    // says so: one operation of the store, so that no other one runs in between. `change` runs
    // on the store's worker while the caller waits.
    using Change = PlanningStoreCore::Change;
    Result<void, PlanningSyncError> modify(const Change &change);

private:
    PlanningStore &m_store;
    std::optional<QByteArray> m_engineState;
};

} // namespace talvor
