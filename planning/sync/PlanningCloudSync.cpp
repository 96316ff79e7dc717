/*
 * Runs one planning sync at a time against the cloud database. start queues run, which prepares
 * account, zones and engine, then fetches changes once and sends pending records in rounds. The
 * engine is kept between runs and replaced after a failed sync or a change of account; its saved
 * state comes from the store. A run sets m_engine under m_engineMutex, and cancel takes the same
 * lock to reach the engine from outside the run. A failure noted in m_session during an engine
 * call is picked up by afterEngineCall.
 */
#include "planning/sync/PlanningCloudSync.h"

#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudSyncEngine.h"

namespace talvor {
namespace {

bool isMissingZone(CloudErrorCode code)
{
    return code == CloudErrorCode::ZoneNotFound || code == CloudErrorCode::UnknownItem ||
           code == CloudErrorCode::UserDeletedZone;
}

} // namespace

PlanningCloudSync::PlanningCloudSync(PlanningStore &store, CloudContainer &container, const BundleInfo &bundle,
                                     std::optional<QUuid> verificationNamespace)
    : m_session(store, container, bundle, std::move(verificationNamespace)), m_delegate(m_session)
{
}

PlanningCloudSync::~PlanningCloudSync()
{
    cancel();
}

QCoro::Task<Result<QString, PlanningSyncError>> PlanningCloudSync::accountID()
{
    QCoro::Task<Result<QString, PlanningSyncError>> asked = m_queue.run([this] { return m_session.accountID(); });
    Result<QString, PlanningSyncError> account = co_await asked;
    co_return account;
}

QCoro::Task<Result<void, PlanningSyncError>> PlanningCloudSync::start()
{
    // A start during a run returns success at once without waiting for that run.
    if (m_running.exchange(true))
        co_return Result<void, PlanningSyncError>();
    // Cleared before the run is queued, so that a cancel arriving while it waits in the queue
    // still counts.
    m_session.resetCancellation();
    QCoro::Task<Result<void, PlanningSyncError>> running = m_queue.run([this] { return run(); });
    Result<void, PlanningSyncError> outcome = co_await running;
    co_return outcome;
}

void PlanningCloudSync::cancel()
{
    if (!m_running)
        return;
    // The request stops a run at its next check between calls; cancelling the engine's operations
    // reaches one that is inside an engine call.
    m_session.requestCancellation();
    const QMutexLocker lock(&m_engineMutex);
    if (m_engine)
        m_engine->cancelOperations();
}

QCoro::Task<Result<void, PlanningSyncError>> PlanningCloudSync::applyFetchedRecord(CloudRecord record)
{
    QCoro::Task<Result<void, PlanningSyncError>> applying =
        m_queue.run([this, record = std::move(record)]() -> Result<void, PlanningSyncError> {
            const Result<qsizetype, PlanningSyncError> setAside = m_session.applyFetchedRecords({record});
            if (!setAside)
                return Failure{setAside.error()};
            // One record went in, so a count above zero means that it was set aside.
            if (*setAside > 0)
                return Failure{PlanningSyncError{PlanningError::IncompatibleRecords}};
            return {};
        });
    Result<void, PlanningSyncError> outcome = co_await applying;
    co_return outcome;
}

Result<void, PlanningSyncError> PlanningCloudSync::run()
{
    m_session.clearFailure();
    // Each way out of run passes through finishRun; without it m_running would stay true and later
    // starts would return without syncing. The engine is not dropped here, as this run has not
    // used it yet.
    if (Result<void, PlanningSyncError> prepared = prepare(); !prepared) {
        finishRun();
        return prepared;
    }
    // From here on a failure leaves the engine in an unknown state: the next run builds a new
    // one from the engine state the store kept.
    if (Result<void, PlanningSyncError> synced = sync(); !synced) {
        dropEngine();
        finishRun();
        return synced;
    }
    finishRun();
    return {};
}

Result<void, PlanningSyncError> PlanningCloudSync::prepare()
{
    const Result<QString, PlanningSyncError> account = m_session.accountID();
    if (!account)
        return Failure{account.error()};
    if (Result<void, PlanningSyncError> bound = m_session.store().bindAccount(*account); !bound)
        return bound;
    if (m_session.account() != *account)
        dropEngine();
    m_session.setAccount(*account);
    if (Result<void, PlanningSyncError> mirrored = m_session.store().mirrorTimeBlocksV1(); !mirrored)
        return mirrored;

    // Loaded after binding and mirroring, so the checks and the engine state below come from the
    // store as those steps left it.
    const Result<PlanningStoreState, PlanningSyncError> state = m_session.store().load();
    if (!state)
        return Failure{state.error()};
    if (!state->migrationDigest)
        return Failure{
            PlanningSyncError{LiveDataError{liveDataMessage(LivePlanningTexts::migrationPending.russian.toString())}}};
    for (const CloudZoneID &zone : m_session.records().zoneIDs()) {
        if (Result<void, PlanningSyncError> prepared = prepareZone(zone, *state); !prepared)
            return prepared;
    }
    if (m_engine)
        return {};
    return createEngine(state->engineState);
}

Result<void, PlanningSyncError> PlanningCloudSync::prepareZone(const CloudZoneID &zone, const PlanningStoreState &state)
{
    if (Result<void, PlanningSyncError> checked = m_session.checkAccountAndCancellation(); !checked)
        return checked;
    CloudDatabase &database = m_session.database();
    if (const Result<CloudRecordZone, CloudError> fetched = database.fetchZone(zone); !fetched) {
        // Any other error ends the run, so that a fetch that merely failed is not taken for a
        // missing zone.
        if (!isMissingZone(fetched.error().code))
            return Failure{PlanningSyncError{fetched.error()}};
        // A zone this store had seen is gone: it is not made again over the user's removal.
        if (state.knownZones.contains(zone.zoneName))
            return Failure{PlanningSyncError{PlanningError::CloudRecordsRemoved}};
        if (const Result<CloudRecordZone, CloudError> saved = database.saveZone(CloudRecordZone{zone}); !saved)
            return Failure{PlanningSyncError{saved.error()}};
    }
    // Checked again because the account or the cancellation may have changed during the database
    // calls; the zone is recorded only if this passes.
    if (Result<void, PlanningSyncError> checked = m_session.checkAccountAndCancellation(); !checked)
        return checked;
    // From now on a missing zone means removal: the first run finds none and creates it, while a
    // later run that finds none fails with CloudRecordsRemoved.
    return m_session.store().addKnownZone(zone.zoneName);
}

Result<void, PlanningSyncError> PlanningCloudSync::createEngine(const std::optional<QByteArray> &engineState)
{
    std::optional<CloudSyncStateSerialization> serialization;
    if (engineState) {
        Result<CloudSyncStateSerialization, CloudDecodingError> decoded = CloudSyncStateSerialization::fromJson(*engineState);
        if (!decoded)
            return Failure{PlanningSyncError{decoded.error()}};
        serialization = std::move(decoded).value();
    }
    auto engine = std::make_unique<CloudSyncEngine>(CloudSyncEngineConfiguration{
        .database = m_session.database(),
        .delegate = m_delegate,
        .stateSerialization = std::move(serialization),
        .subscriptionID = m_session.records().subscriptionID(),
    });
    // The lock covers just the handover of the pointer. The engine calls in sync run without it,
    // so cancel can get in while one is under way.
    const QMutexLocker lock(&m_engineMutex);
    m_engine = std::move(engine);
    return {};
}

Result<void, PlanningSyncError> PlanningCloudSync::sync()
{
    if (Result<void, PlanningSyncError> checked = m_session.checkAccount(); !checked)
        return checked;
    if (Result<void, PlanningSyncError> checked = m_session.checkCancellation(); !checked)
        return checked;
    const CloudSyncScope scope = CloudSyncScope::zones(m_session.records().zoneIDs());
    if (Result<void, PlanningSyncError> fetched = afterEngineCall(m_engine->fetchChanges({scope})); !fetched)
        return fetched;

    for (int round = 0; round < maximumSendRounds; ++round) {
        if (Result<void, PlanningSyncError> checked = m_session.checkAccountAndCancellation(); !checked)
            return checked;
        // Asked anew in each round: the store lists what is still pending after the last send, and
        // an empty list ends the loop.
        const Result<QList<PlanningStoreEntry>, PlanningSyncError> pending = m_session.store().pendingRecords();
        if (!pending)
            return Failure{pending.error()};
        if (pending->isEmpty())
            break;
        QList<CloudPendingRecordZoneChange> changes;
        changes.reserve(pending->size());
        for (const PlanningStoreEntry &entry : *pending)
            changes.append(CloudPendingRecordZoneChange::saveRecord(m_session.records().recordID(entry)));
        m_engine->addPendingRecordZoneChanges(changes);
        if (Result<void, PlanningSyncError> sent = afterEngineCall(m_engine->sendChanges({scope})); !sent)
            return sent;
    }
    // A change of account or a cancel during the last send must not end as success.
    return m_session.checkAccountAndCancellation();
}

Result<void, PlanningSyncError> PlanningCloudSync::afterEngineCall(const Result<void, CloudError> &outcome)
{
    // The confirmations and the engine's last state reported before any failure are kept,
    // whatever the outcome.
    const Result<void, PlanningSyncError> flushed = m_session.store().flush();
    // The session's failure comes before the engine's error, and a flush failure is returned only
    // when there is neither.
    if (const std::optional<PlanningSyncError> &failure = m_session.failure())
        return Failure{*failure};
    if (!outcome)
        return Failure{PlanningSyncError{outcome.error()}};
    return flushed;
}

void PlanningCloudSync::dropEngine()
{
    const QMutexLocker lock(&m_engineMutex);
    m_engine.reset();
}

void PlanningCloudSync::finishRun()
{
    // The session is closed before m_running is cleared, since from then on another start may
    // reset and use it.
    m_session.endRun();
    m_running = false;
}

} // namespace talvor
