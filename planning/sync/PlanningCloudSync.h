#pragma once

#include "core/Result.h"
#include "planning/sync/PlanningSyncDelegate.h"
#include "planning/sync/PlanningSyncError.h"
#include "planning/sync/PlanningSyncSession.h"
#include "platform/cloud/CloudIdentifiers.h"
#include "platform/cloud/CloudRecord.h"
#include "core/async/SerialQueue.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

namespace talvor {

class BundleInfo;
class CloudContainer;
class CloudSyncEngine;
class PlanningStore;

// Syncs the planning store's records with the user's private cloud database, over four record
// zones, through a sync engine that never syncs on its own: each call of `start` is one run.
// A run proves the account, binds the store to it, makes sure the zones exist, fetches the
// server's changes and sends the store's pending records in at most three rounds. A serial
// store: its calls run one at a time on a thread of its own, awaited by the caller; the store
// and the container must outlive it.
class PlanningCloudSync {
public:
    // Send rounds per run; what they leave pending waits for the next run.
    static constexpr int maximumSendRounds = 3;

    // `bundle` tells whether the program may use the cloud; a verification namespace makes
    // the sync work in zones of its own.
    PlanningCloudSync(PlanningStore &store, CloudContainer &container, const BundleInfo &bundle,
                      std::optional<QUuid> verificationNamespace = std::nullopt);
    // Cancels a run in progress and waits for it.
    ~PlanningCloudSync();
    PlanningCloudSync(const PlanningCloudSync &) = delete;
    PlanningCloudSync &operator=(const PlanningCloudSync &) = delete;

    QString zoneName(QStringView baseZoneName) const { return m_session.records().zoneName(baseZoneName); }
    QList<CloudZoneID> zoneIDs() const { return m_session.records().zoneIDs(); }

    // The account id of the user signed in now.
    QCoro::Task<Result<QString, PlanningSyncError>> accountID();

    // One sync run; returns at once, successfully, while another run is in progress. A failure
    // that stops sync for good is also kept as the store's blocked reason, which refuses every
    // later run until the store lifts it.
    QCoro::Task<Result<void, PlanningSyncError>> start();
    bool isRunning() const { return m_running; }
    // From any thread: the run in progress fails with the cloud's OperationCancelled at its
    // next check.
    void cancel();

    // Checks a record that came from the cloud and hands it to the store; one whose digest or
    // schema version does not fit is set aside in the store's quarantine and reported as
    // PlanningError::IncompatibleRecords.
    QCoro::Task<Result<void, PlanningSyncError>> applyFetchedRecord(CloudRecord record);

private:
    // The run itself, on the queue.
    Result<void, PlanningSyncError> run();
    // Proves the account, binds the store, prepares the zones and the engine.
    Result<void, PlanningSyncError> prepare();
    Result<void, PlanningSyncError> prepareZone(const CloudZoneID &zone, const PlanningStoreState &state);
    Result<void, PlanningSyncError> createEngine(const std::optional<QByteArray> &engineState);
    // Fetches and sends with the engine.
    Result<void, PlanningSyncError> sync();
    // Writes the engine's state, then gives what an engine call that returned `outcome` leaves
    // to throw: the latched failure first.
    Result<void, PlanningSyncError> afterEngineCall(const Result<void, CloudError> &outcome);
    void dropEngine();
    void finishRun();

    PlanningSyncSession m_session;
    PlanningSyncDelegate m_delegate;
    std::atomic<bool> m_running{false};
    // Guards the engine pointer against `cancel` from another thread.
    mutable QMutex m_engineMutex;
    std::unique_ptr<CloudSyncEngine> m_engine;
    // Last, so that it finishes its calls before anything they use goes away.
    SerialQueue m_queue;
};

} // namespace talvor
