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
#include <variant>

namespace talvor {

// The planning store as cloud sync uses it from its own thread: every call waits for the
// store's operation and gives its error as a sync error. Each write stores the whole planning
// state, so what the engine reports (fetched records, confirmations of sent records, its own
// state) is kept back and written in one go: with the next change of the store, by `flush` (at
// the end of every engine call), or once `keptBackRecords` records or `keptBackBytes` bytes of
// fetched payloads wait. What a crash loses of it is fetched or sent again: the engine's
// tokens are written with it, never ahead of it.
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
    static constexpr qsizetype keptBackRecords = 1000;
    static constexpr qint64 keptBackBytes = 32 * 1024 * 1024;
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
    // does not hold fails the call, and the ones before it stay confirmed. Kept back;
    // `pendingRecords` gives the store's pending records as they will be once written.
    Result<void, PlanningSyncError> markSaved(const QList<SavedRecord> &records);

    using Fetched = PlanningCloudRecords::Fetched;
    // Hands fetched records to the store in order, each as PlanningStore::quarantineRecord
    // (a record without system fields) or PlanningStore::applyFetchedRecord would (one the
    // store cannot use is set aside together with the payload stored under its name), and
    // saves once. Returns how many were set aside.
    Result<qsizetype, PlanningSyncError> applyFetched(const QList<Fetched> &records);
    // The same, kept back. `pendingRecords` writes them first.
    Result<void, PlanningSyncError> keepFetched(const QList<Fetched> &records);

    // Runs `change` on the state and saves it, with what was kept back, when `change` says so:
    // one operation of the store, so that no other one runs in between. `change` runs on the
    // store's worker while the caller waits, on the state with what was kept back.
    using Change = PlanningStoreCore::Change;
    Result<void, PlanningSyncError> modify(const Change &change);

private:
    using KeptBack = std::variant<SavedRecord, Fetched>;
    // Applies what was kept back to `state`, in the order it came.
    void replayKeptBack(PlanningStoreState &state) const;
    Result<void, PlanningSyncError> flushWhenFull();

    PlanningStore &m_store;
    std::optional<CloudSyncStateSerialization> m_engineState;
    QList<KeptBack> m_keptBack;
    // Of the fetched payloads kept back.
    qint64 m_keptBackBytes = 0;
};

} // namespace talvor
