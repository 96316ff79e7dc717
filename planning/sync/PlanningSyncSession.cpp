/*
 * Holds the state one run shares with its engine's reports and performs the checks both rely on.
 * Account checks compare a freshly derived id with the one set for the run. Fetched records are
 * first read and checked, then passed to the store, either written at once or queued. Failures
 * gather in one latch, and endRun discards what belongs to the run.
 */
#include "planning/sync/PlanningSyncSession.h"

#include "platform/bundle/BundleInfo.h"
#include "platform/cloud/CloudDatabase.h"

namespace talvor {

PlanningSyncSession::PlanningSyncSession(PlanningStore &store, CloudContainer &container, const BundleInfo &bundle,
                                         std::optional<QUuid> verificationNamespace)
    : m_store(store), m_container(container), m_bundle(bundle), m_records(std::move(verificationNamespace))
{
}

Result<QString, PlanningSyncError> PlanningSyncSession::accountID()
{
    // Checked first, so the container is not asked for anything without the entitlements.
    if (!m_bundle.hasCloudEntitlements())
        return Failure{PlanningSyncError{PlanningError::SignInRequired}};
    const Result<CloudAccountStatus, CloudError> status = m_container.accountStatus();
    if (!status)
        return Failure{PlanningSyncError{status.error()}};
    if (*status != CloudAccountStatus::Available)
        return Failure{PlanningSyncError{PlanningError::SignInRequired}};
    const Result<CloudRecordID, CloudError> user = m_container.userRecordID();
    if (!user)
        return Failure{PlanningSyncError{user.error()}};
    // The delegate derives ids with the same function, which is what makes the two comparable.
    return PlanningCloudRecords::accountID(user->recordName);
}

Result<void, PlanningSyncError> PlanningSyncSession::checkAccount()
{
    const std::optional<QString> expected = m_account;
    if (!expected)
        return Failure{PlanningSyncError{PlanningError::AccountChanged}};
    const Result<QString, PlanningSyncError> current = accountID();
    if (!current)
        return Failure{current.error()};
    if (*current != *expected)
        return Failure{PlanningSyncError{PlanningError::AccountChanged}};
    return {};
}

Result<void, PlanningSyncError> PlanningSyncSession::checkCancellation() const
{
    if (m_cancelled)
        return Failure{PlanningSyncError::cancelled()};
    return {};
}

Result<void, PlanningSyncError> PlanningSyncSession::checkAccountAndCancellation()
{
    // The account comes first: if both checks would fail, the account's error is the one returned.
    if (Result<void, PlanningSyncError> same = checkAccount(); !same)
        return same;
    return checkCancellation();
}

void PlanningSyncSession::latch(const PlanningSyncError &error)
{
    m_failure = error;
    const std::optional<PlanningError> planning = error.planningError();
    // These failures stop only the current run. A cloud error or a changed account leaves no
    // blocked reason, whereas CloudRecordsRemoved, for example, does.
    if (!planning || *planning == PlanningError::AccountChanged || *planning == PlanningError::SignInRequired)
        return;
    // The block goes through the store's modify, which also writes the reports kept back so far.
    // If that write fails, its error replaces the original one as the run's failure.
    if (Result<void, PlanningSyncError> blocked = m_store.block(errorDescription(*planning)); !blocked)
        m_failure = blocked.error();
}

Result<const PlanningUploadFolder *, PlanningSyncError> PlanningSyncSession::uploadFolder()
{
    if (!m_uploadFolder) {
        Result<std::unique_ptr<PlanningUploadFolder>, FileError> created = PlanningUploadFolder::create();
        if (!created)
            return Failure{PlanningSyncError{created.error()}};
        m_uploadFolder = std::move(created).value();
    }
    // The session keeps ownership; the pointer is valid until endRun.
    return m_uploadFolder.get();
}

void PlanningSyncSession::endRun()
{
    m_inFlight.clear();
    m_uploadFolder.reset();
    // Anything still queued is discarded, not written, so whatever must survive the run has to be
    // flushed before this.
    m_store.dropUnwritten();
}

Result<qsizetype, PlanningSyncError> PlanningSyncSession::applyFetchedRecords(const QList<CloudRecord> &records)
{
    const Readable read = readable(records);
    // The good records are written before the refusal is reported. With five records and the third
    // refused, the first two reach the store, the last two are not read, and the caller gets the
    // third's error. A store failure takes precedence over the refusal.
    const Result<qsizetype, PlanningSyncError> setAside = m_store.applyFetched(read.records);
    if (!setAside)
        return setAside;
    if (read.refused)
        return Failure{*read.refused};
    return setAside;
}

Result<void, PlanningSyncError> PlanningSyncSession::keepFetchedRecords(const QList<CloudRecord> &records)
{
    const Readable read = readable(records);
    // Only queues the records; the store writes them at its next modification, or at once when its
    // queue is full.
    if (Result<void, PlanningSyncError> kept = m_store.keepFetched(read.records); !kept)
        return kept;
    if (read.refused)
        return Failure{*read.refused};
    return {};
}

PlanningSyncSession::Readable PlanningSyncSession::readable(const QList<CloudRecord> &records) const
{
    Readable read;
    for (const CloudRecord &record : records) {
        Result<PlanningCloudRecords::Fetched, PlanningSyncError> fetched = m_records.readFetched(record);
        if (!fetched) {
            read.refused = fetched.error();
            // Stopping here keeps the order intact: no record is handed over ahead of one that was
            // refused.
            break;
        }
        read.records.append(std::move(fetched).value());
    }
    return read;
}

} // namespace talvor
