/*
 * Synchronises with a cloud database in runs that must not overlap, each a fetch or a send, and
 * reports results to the delegate as events. Both kinds check the account first. A fetch then
 * lists changed zones and reads them page by page; a send asks the delegate for batches until
 * nothing is left or no progress is made. All progress lives in m_state, and flushState hands it
 * to the delegate after the events it reflects. The pending list, its index and its digest must
 * change together.
 */
#include "platform/cloud/CloudSyncEngine.h"

#include "platform/cloud/CloudContainer.h"

#include <algorithm>

namespace talvor {
namespace {

CloudError cancelledError()
{
    return CloudError::make(CloudErrorCode::OperationCancelled,
                            QStringLiteral("the sync engine's operations were cancelled"));
}

// Both codes mean that the zone no longer exists; fetchZoneChanges handles them as a deletion, not
// as a failure.
bool isGoneZone(const CloudError &error)
{
    return error.code == CloudErrorCode::ZoneNotFound || error.code == CloudErrorCode::UserDeletedZone;
}

} // namespace

// One fetch or send: refuses to overlap another and notices a cancellation made after it began.
class CloudSyncEngine::Run {
public:
    // Reads the old m_running before the body sets it. A run started from inside a delegate
    // callback therefore sees true and knows that it overlaps.
    explicit Run(CloudSyncEngine &engine)
        : m_engine(engine), m_generation(engine.m_cancelGeneration.load()), m_overlapping(engine.m_running)
    {
        engine.m_running = true;
    }
    ~Run()
    {
        // Only the run that found the flag clear may clear it. If a refused inner run did so, the
        // outer one would lose its protection while still working.
        if (!m_overlapping)
            m_engine.m_running = false;
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    bool overlapping() const { return m_overlapping; }
    // Compares generations instead of using a flag that must be reset. A run begun at generation 4
    // is cancelled once the counter reaches 5, while the next run starts at 5 and is unaffected.
    bool cancelled() const { return m_engine.m_cancelGeneration.load() != m_generation; }

private:
    CloudSyncEngine &m_engine;
    const quint64 m_generation;
    const bool m_overlapping;
};

CloudSyncEngine::CloudSyncEngine(CloudSyncEngineConfiguration configuration)
    : m_database(configuration.database),
      m_delegate(configuration.delegate),
      m_subscriptionID(std::move(configuration.subscriptionID)),
      m_state(std::move(configuration.stateSerialization).value_or(CloudSyncStateSerialization()))
{
    // The index and digest are not part of the serialised state, so they are rebuilt from the
    // restored list.
    for (const CloudPendingRecordZoneChange &change : m_state.pendingRecordZoneChanges) {
        m_pendingIndex.insert(change);
        m_pendingDigest ^= qHash(change);
    }
}

void CloudSyncEngine::addPendingRecordZoneChanges(const QList<CloudPendingRecordZoneChange> &changes)
{
    for (const CloudPendingRecordZoneChange &change : changes) {
        // Equality includes the kind, so a save and a delete of the same record are two separate
        // entries. A repeated change keeps its first place in the order.
        if (m_pendingIndex.contains(change))
            continue;
        m_pendingIndex.insert(change);
        m_pendingDigest ^= qHash(change);
        m_state.pendingRecordZoneChanges.append(change);
        markChanged();
    }
    // During a run the flush is left to the run itself, which does it after the event being
    // handled. Outside a run nobody else would do it.
    if (!m_running)
        flushState();
}

void CloudSyncEngine::removePendingRecordZoneChanges(const QList<CloudPendingRecordZoneChange> &changes)
{
    qsizetype removed = 0;
    for (const CloudPendingRecordZoneChange &change : changes) {
        if (m_pendingIndex.remove(change)) {
            // XOR with the same hash takes the change out again: A ^ B ^ A leaves B, whatever the
            // order of additions.
            m_pendingDigest ^= qHash(change);
            ++removed;
        }
    }
    if (removed == 0)
        return;
    // The index has already lost the removed changes, so one pass drops them all from the list and
    // keeps the order of the rest.
    m_state.pendingRecordZoneChanges.removeIf(
        [this](const CloudPendingRecordZoneChange &change) { return !m_pendingIndex.contains(change); });
    markChanged();
    if (!m_running)
        flushState();
}

// Only raises the counter. The current run notices at its next check, so a database call already
// under way is not interrupted, and with no run active this has no effect on later ones.
void CloudSyncEngine::cancelOperations()
{
    ++m_cancelGeneration;
}

void CloudSyncEngine::deliver(const CloudSyncEvent &event)
{
    m_delegate.handleEvent(event, *this);
}

void CloudSyncEngine::flushState()
{
    if (!m_stateChanged)
        return;
    // Cleared before delivery because the handler may change the state again; clearing it
    // afterwards would lose that newer mark.
    m_stateChanged = false;
    deliver(CloudStateUpdateEvent{m_state});
}

// Drops the change tokens, zones to fetch, saved subscription and pending changes, since they
// belong to the previous account. The caller sends the account event and flushes.
void CloudSyncEngine::resetForAccount(std::optional<QString> userRecordName)
{
    m_state = CloudSyncStateSerialization();
    m_state.userRecordName = std::move(userRecordName);
    m_pendingIndex.clear();
    m_pendingDigest = 0;
    markChanged();
}

std::optional<CloudError> CloudSyncEngine::checkAccount()
{
    CloudContainer &container = m_database.container();
    Result<CloudAccountStatus, CloudError> status = container.accountStatus();
    if (!status)
        return status.error();
    // Copied now because resetForAccount overwrites the name that the events below still have to
    // report.
    const std::optional<QString> previous = m_state.userRecordName;
    const std::optional<CloudRecordID> previousUser =
        previous ? std::optional<CloudRecordID>(cloudUserRecordID(*previous)) : std::nullopt;
    if (*status != CloudAccountStatus::Available) {
        // Only a definite sign-out discards state; other unavailable statuses leave it as it is.
        // With no previous user there is nothing to report, so repeated calls without an account
        // send one SignOut.
        if (*status == CloudAccountStatus::NoAccount && previous) {
            resetForAccount(std::nullopt);
            deliver(CloudAccountChangeEvent{CloudAccountChangeEvent::Kind::SignOut, previousUser, std::nullopt});
            flushState();
        }
        return cloudAccountError(*status);
    }
    Result<CloudRecordID, CloudError> user = container.userRecordID();
    if (!user)
        return user.error();
    // A first sign-in just records the user, so changes queued before it stay pending.
    if (!previous) {
        m_state.userRecordName = user->recordName;
        markChanged();
        deliver(CloudAccountChangeEvent{CloudAccountChangeEvent::Kind::SignIn, std::nullopt, *user});
    } else if (*previous != user->recordName) {
        // The reset comes before the event, so changes the handler queues for the new account are
        // not wiped.
        resetForAccount(user->recordName);
        deliver(CloudAccountChangeEvent{CloudAccountChangeEvent::Kind::SwitchAccounts, previousUser, *user});
    }
    flushState();
    return std::nullopt;
}

std::optional<CloudError> CloudSyncEngine::ensureSubscription()
{
    // An empty id turns subscriptions off. Otherwise the id is saved once and remembered in the
    // state; a different id or an account reset causes it to be saved again.
    if (m_subscriptionID.isEmpty() || m_state.savedSubscriptionID == m_subscriptionID)
        return std::nullopt;
    if (Result<void, CloudError> saved = m_database.saveSubscription(m_subscriptionID); !saved)
        return saved.error();
    m_state.savedSubscriptionID = m_subscriptionID;
    markChanged();
    return std::nullopt;
}

// Pending changes for the zone stay queued; only fetch progress is dropped.
void CloudSyncEngine::forgetZone(const CloudZoneID &zoneID)
{
    const bool hadToken = m_state.zoneChangeTokens.remove(zoneID) > 0;
    const bool wasToFetch = m_state.zonesToFetch.removeAll(zoneID) > 0;
    if (hadToken || wasToFetch)
        markChanged();
}

std::optional<CloudError> CloudSyncEngine::fetchDatabaseChanges()
{
    Result<CloudDatabaseChangesPage, CloudError> page = m_database.fetchDatabaseChanges(m_state.databaseChangeToken);
    // Requiring a token limits this to one retry, as the second request is made without one.
    if (!page && page.error().code == CloudErrorCode::ChangeTokenExpired && m_state.databaseChangeToken) {
        // Start over: from no token every zone reads as changed, and zone tokens of zones
        // that went away fail on their own.
        m_state.databaseChangeToken.reset();
        markChanged();
        page = m_database.fetchDatabaseChanges(std::nullopt);
    }
    if (!page)
        return page.error();
    const CloudDatabaseChanges &changes = page->changes;
    for (const CloudZoneDeletion &deletion : changes.deletions)
        forgetZone(deletion.zoneID);
    for (const CloudZoneID &zone : changes.modifications) {
        // zonesToFetch is kept sorted and free of duplicates, which this search depends on. With A
        // and C listed, B goes in at index 1, and a second B is found and skipped.
        const auto at = std::lower_bound(m_state.zonesToFetch.begin(), m_state.zonesToFetch.end(), zone);
        if (at == m_state.zonesToFetch.end() || !(*at == zone)) {
            m_state.zonesToFetch.insert(at, zone);
            markChanged();
        }
    }
    if (!changes.isEmpty())
        deliver(CloudFetchedDatabaseChangesEvent{changes});
    // The token moves on only after the changed zones are in zonesToFetch and the event is out. A
    // state kept from the flush below therefore still lists the zones to read, even if the run
    // stops next.
    if (m_state.databaseChangeToken != page->changeToken) {
        m_state.databaseChangeToken = page->changeToken;
        markChanged();
    }
    flushState();
    return std::nullopt;
}

std::optional<CloudError> CloudSyncEngine::fetchZoneChanges(const CloudZoneID &zoneID, const Run &run)
{
    for (;;) {
        if (run.cancelled())
            return cancelledError();
        const auto token = m_state.zoneChangeTokens.constFind(zoneID);
        const std::optional<CloudChangeToken> since =
            token == m_state.zoneChangeTokens.constEnd() ? std::nullopt : std::optional<CloudChangeToken>(*token);
        Result<CloudZoneChangesPage, CloudError> page =
            m_database.fetchZoneChanges(zoneID, since, std::nullopt, fetchPageSize);
        if (!page) {
            const CloudError &error = page.error();
            // Forgets the expired token and reads the zone from the start. The next pass has no
            // token, so the same error would then be returned instead of looping.
            if (error.code == CloudErrorCode::ChangeTokenExpired && since) {
                m_state.zoneChangeTokens.remove(zoneID);
                markChanged();
                continue;
            }
            // A zone that vanished after it was listed is reported as a deletion and counts as
            // success, so the remaining zones are still fetched.
            if (isGoneZone(error)) {
                forgetZone(zoneID);
                const auto reason = error.code == CloudErrorCode::UserDeletedZone ? CloudZoneDeletion::Reason::Purged
                                                                                  : CloudZoneDeletion::Reason::Deleted;
                deliver(CloudFetchedDatabaseChangesEvent{{{}, {CloudZoneDeletion{zoneID, reason}}}});
                flushState();
                return std::nullopt;
            }
            return error;
        }
        if (!page->changes.isEmpty())
            deliver(CloudFetchedRecordZoneChangesEvent{page->changes});
        // Stored after the page was delivered, so a kept state never claims changes the delegate
        // has not been given.
        m_state.zoneChangeTokens.insert(zoneID, page->changeToken);
        // The zone stays listed until its last page. If a run is cancelled after page two of
        // three, the next one resumes from the token of page two.
        if (!page->moreComing)
            m_state.zonesToFetch.removeAll(zoneID);
        markChanged();
        flushState();
        if (!page->moreComing)
            return std::nullopt;
    }
}

Result<void, CloudError> CloudSyncEngine::fetchChanges(const CloudFetchChangesOptions &options)
{
    Run run(*this);
    if (run.overlapping())
        return Failure{
            CloudError::make(CloudErrorCode::InternalError, QStringLiteral("another call of the engine is running"))};
    const CloudFetchChangesOptions confirmed = m_delegate.nextFetchChangesOptions(options, *this);
    // The delegate may have queued changes while it was choosing the options.
    flushState();
    std::optional<CloudError> error = checkAccount();
    if (!error && run.cancelled())
        error = cancelledError();
    if (!error)
        error = ensureSubscription();
    if (!error)
        error = fetchDatabaseChanges();
    if (!error) {
        // A separate copy is needed because fetchZoneChanges removes zones from zonesToFetch and
        // keeps using the id it was passed. Zones outside the scope stay listed for a later fetch.
        QList<CloudZoneID> zones;
        for (const CloudZoneID &zone : m_state.zonesToFetch) {
            if (confirmed.scope.contains(zone))
                zones.append(zone);
        }
        for (const CloudZoneID &zone : zones) {
            error = fetchZoneChanges(zone, run);
            if (error)
                break;
        }
    }
    // Also needed on failure: a saved subscription or a dropped database token may not have been
    // handed over yet.
    flushState();
    if (error)
        return Failure{*error};
    return {};
}

// A count and an order-independent digest let sendChanges see whether the queue changed without
// copying it. For the full scope both are already at hand, so the list is not walked.
CloudSyncEngine::PendingSnapshot CloudSyncEngine::pendingWithin(const CloudSyncScope &scope) const
{
    if (scope.isAll())
        return PendingSnapshot{m_state.pendingRecordZoneChanges.size(), m_pendingDigest};
    PendingSnapshot within;
    for (const CloudPendingRecordZoneChange &change : m_state.pendingRecordZoneChanges) {
        if (scope.contains(change)) {
            ++within.count;
            within.digest ^= qHash(change);
        }
    }
    return within;
}

// Decides what leaves the queue after a request: everything saved or deleted, and failures that
// would not succeed unchanged. A NetworkFailure stays pending, whereas a ServerRecordChanged save
// is dropped and the delegate must queue it again once the conflict is resolved.
void CloudSyncEngine::settleSent(const CloudModifyRecordsResult &result)
{
    using Change = CloudPendingRecordZoneChange;
    QList<Change> done;
    for (const CloudRecord &record : result.savedRecords)
        done.append(Change::saveRecord(record.recordID()));
    for (const CloudRecordID &id : result.deletedRecordIDs)
        done.append(Change::deleteRecord(id));
    for (const CloudFailedRecordSave &failed : result.failedRecordSaves) {
        if (!failed.error.isRetryable())
            done.append(Change::saveRecord(failed.record.recordID()));
    }
    for (const CloudFailedRecordDelete &failed : result.failedRecordDeletes) {
        if (!failed.error.isRetryable())
            done.append(Change::deleteRecord(failed.recordID));
    }
    removePendingRecordZoneChanges(done);
}

Result<void, CloudError> CloudSyncEngine::sendChanges(const CloudSendChangesOptions &options)
{
    Run run(*this);
    if (run.overlapping())
        return Failure{
            CloudError::make(CloudErrorCode::InternalError, QStringLiteral("another call of the engine is running"))};
    flushState();
    std::optional<CloudError> error = checkAccount();
    while (!error) {
        if (run.cancelled()) {
            error = cancelledError();
            break;
        }
        const PendingSnapshot before = pendingWithin(options.scope);
        if (before.count == 0)
            break;
        const std::optional<CloudRecordZoneChangeBatch> batch = m_delegate.nextRecordZoneChangeBatch(options, *this);
        flushState();
        if (!batch || batch->isEmpty())
            break;
        // Checked again because the delegate may have cancelled while preparing the batch, and
        // nothing should be sent after that.
        if (run.cancelled()) {
            error = cancelledError();
            break;
        }
        Result<CloudModifyRecordsResult, CloudError> sent =
            m_database.modifyRecords(batch->recordsToSave, batch->recordIDsToDelete,
                                     CloudSavePolicy::IfServerRecordUnchanged, batch->atomicByZone);
        CloudSentRecordZoneChangesEvent outcome;
        if (sent) {
            static_cast<CloudModifyRecordsResult &>(outcome) = std::move(sent).value();
        } else {
            // A request that failed as a whole is spread over its items, so it is settled and
            // reported like single failures. The delegate learns of it from the event; the local
            // error stays empty.
            for (const CloudRecord &record : batch->recordsToSave)
                outcome.failedRecordSaves.append(CloudFailedRecordSave{record, sent.error()});
            for (const CloudRecordID &id : batch->recordIDsToDelete)
                outcome.failedRecordDeletes.append(CloudFailedRecordDelete{id, sent.error()});
        }
        // Settled before delivery, so a change the handler queues again for the same record is not
        // removed as already done.
        settleSent(outcome);
        deliver(outcome);
        flushState();
        const bool completedSomething = !outcome.savedRecords.isEmpty() || !outcome.deletedRecordIDs.isEmpty();
        // Prevents endless resending. If two of three changes are saved and one fails with
        // NetworkFailure, another round follows; if that change fails again, nothing was completed
        // and the loop ends. The comparison stops a delegate whose saved records never match a
        // pending change.
        if (!completedSomething || pendingWithin(options.scope) == before)
            break;
    }
    flushState();
    if (error)
        return Failure{*error};
    return {};
}

} // namespace talvor
