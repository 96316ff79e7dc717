#pragma once

#include "core/Result.h"
#include "planning/store/PlanningStore.h"
#include "planning/store/PlanningStoreCore.h"
#include "planning/sync/PlanningCloudRecords.h"
#include "planning/sync/PlanningSyncError.h"
#include "platform/cloud/CloudSyncStateSerialization.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The planning store as cloud sync uses it from its own thread: every call waits for the
// store's operation and gives its error as a sync error. What sync writes per report of the
// engine (a page of fetched records) goes into the store as one operation with one save,
// however many records it holds. The engine's state and the confirmations of sent records are
// kept back and written with the next change of the store or by `flush`: each write stores the
// whole planning state, and an upload reports its confirmations a batch at a time.
class PlanningSyncStore {
public:
    explicit PlanningSyncStore(PlanningStore &store) : m_store(store) {}

    // The state as the store holds it, without what is kept back.
    Result<PlanningStoreState, PlanningSyncError> load();
    Result<void, PlanningSyncError> bindAccount(const QString &account);
    Result<void, PlanningSyncError> mirrorTimeBlocksV1();
    Result<QList<PlanningStoreEntry>, PlanningSyncError> pendingRecords();

    // Keeps the engine's state to be written with the next change of the store, or by `flush`.
    // The engine's tokens may lag behind the records written, never run ahead of them: what is
    // fetched again is applied again to the same result.
    void deferEngineState(CloudSyncStateSerialization engineState) { m_engineState = std::move(engineState); }
    // Writes what was kept back.
    Result<void, PlanningSyncError> flush();
    // Forgets what was kept back and could not be written. The next engine starts from the
    // state the store holds; records whose confirmation is lost are sent again, and the server
    // answers with its version of them, which settles them as a conflict does.
    void dropUnwritten();
    Result<void, PlanningSyncError> addKnownZone(const QString &zoneName);
    // Stops cloud sync with `reason` until the store lifts it.
    Result<void, PlanningSyncError> block(const QString &reason);

    struct SavedRecord {
        QString name;
        // The generation that was uploaded.
        qint64 generation = 0;
        QByteArray systemFields;
    };
    // Confirms the records in order, as PlanningStore::markSaved would; the first one the store
    // does not hold fails the call, and the ones before it stay confirmed. The confirmations are
    // kept back until `confirmationsPerWrite` of them wait; `pendingRecords` gives the store's
    // pending records as they will be once they are written.
    Result<void, PlanningSyncError> markSaved(const QList<SavedRecord> &records);
    static constexpr qsizetype confirmationsPerWrite = 1000;

    // Hands fetched records to the store in order, each as PlanningStore::quarantineRecord
    // (a record without system fields) or PlanningStore::applyFetchedRecord would (one the
    // store cannot use is set aside together with the payload stored under its name), and
    // saves once. Returns how many were set aside.
    Result<qsizetype, PlanningSyncError> applyFetched(const QList<PlanningCloudRecords::Fetched> &records);

    // Runs `change` on the state and saves it, with what was kept back, when `change` says so:
    // one operation of the store, so that no other one runs in between. `change` runs on the
    // store's worker while the caller waits, on the state with the confirmations kept back.
    using Change = PlanningStoreCore::Change;
    Result<void, PlanningSyncError> modify(const Change &change);

private:
    // Applies the confirmations kept back to `state`.
    void confirmKeptBack(PlanningStoreState &state) const;

    PlanningStore &m_store;
    std::optional<CloudSyncStateSerialization> m_engineState;
    QList<SavedRecord> m_confirmations;
};

} // namespace talvor
