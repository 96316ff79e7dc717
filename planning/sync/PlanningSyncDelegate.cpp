/*
 * Turns the sync engine's callbacks into calls on the session and its store. Fetched records and
 * confirmed saves are queued in the store, while the batch builder reads what is pending and notes
 * each upload's generation as in flight, to be matched against the sent report that comes back.
 * Once a failure is set, new engine state, fetched records and sent reports are ignored and no
 * further batch is offered. Whether a problem also blocks later runs depends on the path: the
 * report handlers use latch, the batch builder uses setFailure.
 */
#include "planning/sync/PlanningSyncDelegate.h"

#include "planning/sync/PlanningSyncSession.h"
#include "platform/cloud/CloudSyncEngine.h"

#include <QSet>

namespace talvor {
namespace {

// A save refused with one of these codes is treated like a deletion reported by a fetch: it ends
// as CloudRecordsRemoved, which latch also writes as the store's blocked reason, so the record is
// not simply uploaded again.
bool isRemovedFromServer(CloudErrorCode code)
{
    return code == CloudErrorCode::ZoneNotFound || code == CloudErrorCode::UnknownItem ||
           code == CloudErrorCode::UserDeletedZone;
}

const PlanningSyncError cloudRecordsRemoved{PlanningError::CloudRecordsRemoved};

} // namespace

void PlanningSyncDelegate::handleEvent(const CloudSyncEvent &event, CloudSyncEngine &)
{
    // The overload is picked at compile time from the event's type, so a new kind of event needs a
    // handle overload of its own.
    std::visit([this](const auto &report) { handle(report); }, event);
}

bool PlanningSyncDelegate::stillEntitled()
{
    // Asks the container for the current user each time, so a switch of account is noticed even if
    // the engine has not reported it.
    if (Result<void, PlanningSyncError> checked = m_session.checkAccountAndCancellation(); !checked) {
        m_session.latch(checked.error());
        return false;
    }
    return true;
}

void PlanningSyncDelegate::handle(const CloudStateUpdateEvent &event)
{
    // After a failure the report behind this state may not have been taken in. Keeping the newer
    // state would let the engine resume past changes the store never received.
    if (!m_session.failure())
        m_session.store().deferEngineState(event.stateSerialization);
}

void PlanningSyncDelegate::handle(const CloudAccountChangeEvent &event)
{
    // The sync never follows an account change: the store stays bound to its account.
    const std::optional<QString> &account = m_session.account();
    // Only a sign-in by the user the store is bound to passes. A sign-out, a switch, or a report
    // without a current user gives false and latches AccountChanged, which does not block later
    // runs.
    const bool sameUser = event.kind == CloudAccountChangeEvent::Kind::SignIn && account && event.currentUser &&
                          PlanningCloudRecords::accountID(event.currentUser->recordName) == *account;
    if (!sameUser) {
        m_session.latch(PlanningSyncError{PlanningError::AccountChanged});
        return;
    }
    stillEntitled();
}

void PlanningSyncDelegate::handle(const CloudFetchedDatabaseChangesEvent &event)
{
    const QList<CloudZoneID> zones = m_session.records().zoneIDs();
    for (const CloudZoneDeletion &deletion : event.deletions) {
        // Deletions of zones outside the planning set are ignored.
        if (zones.contains(deletion.zoneID)) {
            m_session.latch(cloudRecordsRemoved);
            return;
        }
    }
}

void PlanningSyncDelegate::handle(const CloudFetchedRecordZoneChangesEvent &event)
{
    if (m_session.failure() || !stillEntitled())
        return;
    // Planning records are never deleted here because the server lost them.
    const QList<CloudZoneID> zones = m_session.records().zoneIDs();
    // Deletions are looked at before modifications, so a report that carries both keeps none of
    // its records.
    for (const CloudRecordDeletion &deletion : event.deletions) {
        if (zones.contains(deletion.recordID.zoneID)) {
            m_session.latch(cloudRecordsRemoved);
            return;
        }
    }
    // Records ahead of a refused one are still kept; the refusal is then latched.
    if (Result<void, PlanningSyncError> kept = m_session.keepFetchedRecords(event.modifications); !kept)
        m_session.latch(kept.error());
}

void PlanningSyncDelegate::handle(const CloudSentRecordZoneChangesEvent &event)
{
    if (m_session.failure() || !stillEntitled())
        return;
    QHash<QString, qint64> &inFlight = m_session.inFlight();

    QList<PlanningSyncStore::SavedRecord> confirmed;
    std::optional<PlanningSyncError> stop;
    for (const CloudRecord &saved : event.savedRecords) {
        const auto sent = inFlight.constFind(saved.recordID().recordName);
        if (sent == inFlight.cend()) {
            // A record this run did not upload.
            stop = PlanningSyncError{PlanningError::UnsupportedRecord};
            break;
        }
        // The generation passed on is the one noted when the batch was built, not the store's
        // current one, which a later edit may have moved on.
        confirmed.append({sent.key(), sent.value(), saved.encodedSystemFields()});
        inFlight.erase(sent);
    }
    // Runs even when an unknown record ended the loop, so that the saves matched before it are not
    // lost.
    if (Result<void, PlanningSyncError> marked = m_session.store().markSaved(confirmed); !marked)
        stop = marked.error();
    if (stop) {
        m_session.latch(*stop);
        return;
    }

    // A conflict is settled through the store with the server's version; the local entry is
    // never pushed over it.
    QList<CloudRecord> serverVersions;
    for (const CloudFailedRecordSave &failed : event.failedRecordSaves) {
        // The upload is over whatever the error was, so the name leaves the in-flight table before
        // the error is examined.
        inFlight.remove(failed.record.recordID().recordName);
        const CloudError &error = failed.error;
        // A conflict that arrives without the server's record cannot be settled here and falls
        // through to be latched as a plain cloud error.
        if (error.code == CloudErrorCode::ServerRecordChanged && error.serverRecord) {
            serverVersions.append(*error.serverRecord);
            continue;
        }
        stop = isRemovedFromServer(error.code) ? cloudRecordsRemoved : PlanningSyncError{error};
        break;
    }
    // Server versions gathered before a fatal error are still kept. The next batch sees them,
    // because pendingRecords writes kept fetched records to the store before it reads.
    if (Result<void, PlanningSyncError> kept = m_session.keepFetchedRecords(serverVersions); !kept)
        stop = kept.error();
    if (stop)
        m_session.latch(*stop);
}

std::optional<CloudRecordZoneChangeBatch> PlanningSyncDelegate::nextRecordZoneChangeBatch(
    const CloudSendChangesOptions &options, CloudSyncEngine &engine)
{
    if (m_session.failure())
        return std::nullopt;
    if (Result<void, PlanningSyncError> checked = m_session.checkAccountAndCancellation(); !checked) {
        m_session.setFailure(checked.error());
        return std::nullopt;
    }
    const Result<QList<PlanningStoreEntry>, PlanningSyncError> pending = m_session.store().pendingRecords();
    if (!pending) {
        m_session.setFailure(pending.error());
        return std::nullopt;
    }
    const PlanningCloudRecords &records = m_session.records();

    CloudRecordZoneChangeBatch batch;
    for (const PlanningStoreEntry &entry : *pending) {
        if (batch.recordsToSave.size() == maximumBatchRecords)
            break;
        // Entries outside the requested scope are skipped without using up a place in the batch.
        if (!options.scope.contains(records.recordID(entry)))
            continue;
        // Asked for inside the loop so that no folder is created when there is nothing to send.
        const Result<const PlanningUploadFolder *, PlanningSyncError> folder = m_session.uploadFolder();
        if (!folder) {
            m_session.setFailure(folder.error());
            return std::nullopt;
        }
        Result<CloudRecord, PlanningSyncError> record = records.outgoingRecord(entry, **folder);
        if (!record) {
            m_session.setFailure(record.error());
            return std::nullopt;
        }
        batch.recordsToSave.append(std::move(record).value());
        m_session.inFlight().insert(entry.name, entry.generation);
    }

    // A change the engine still holds for a record the store no longer offers is dropped.
    QSet<CloudPendingRecordZoneChange> offered;
    // Built from the whole pending list, not from the batch: with 250 entries pending and 100 in
    // the batch, the engine's changes for the other 150 must not count as stale.
    offered.reserve(pending->size());
    for (const PlanningStoreEntry &entry : *pending)
        offered.insert(CloudPendingRecordZoneChange::saveRecord(records.recordID(entry)));
    QList<CloudPendingRecordZoneChange> stale;
    for (const CloudPendingRecordZoneChange &change : engine.pendingRecordZoneChanges()) {
        if (!offered.contains(change))
            stale.append(change);
    }
    if (!stale.isEmpty())
        engine.removePendingRecordZoneChanges(stale);

    // Stale changes have been removed by now, so the engine does not keep asking for them.
    if (batch.isEmpty())
        return std::nullopt;
    return batch;
}

CloudFetchChangesOptions PlanningSyncDelegate::nextFetchChangesOptions(const CloudFetchChangesOptions &,
                                                                       CloudSyncEngine &)
{
    return CloudFetchChangesOptions{CloudSyncScope::zones(m_session.records().zoneIDs())};
}

} // namespace talvor
