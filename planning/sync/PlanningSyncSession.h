#pragma once

#include "core/Result.h"
#include "planning/sync/PlanningCloudRecords.h"
#include "planning/sync/PlanningSyncError.h"
#include "planning/sync/PlanningSyncStore.h"
#include "planning/sync/PlanningUploadFolder.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace talvor {

class BundleInfo;
class CloudDatabase;

// What a planning sync run and the reports of its engine share: the store, the cloud
// account the engine works under, the failure latch, the generations of the records handed to
// the engine and the run's upload folder. Used on the sync's own thread only, except for the
// cancellation request, which may come from any thread.
class PlanningSyncSession {
public:
    PlanningSyncSession(PlanningStore &store, CloudContainer &container, const BundleInfo &bundle,
                        std::optional<QUuid> verificationNamespace);

    PlanningSyncStore &store() { return m_store; }
    CloudDatabase &database() { return m_container.privateCloudDatabase(); }
    const PlanningCloudRecords &records() const { return m_records; }

    // The account id of the user signed in now: PlanningError::SignInRequired without the
    // program's cloud entitlements or an available account; cloud errors as they come.
    Result<QString, PlanningSyncError> accountID();
    const std::optional<QString> &account() const { return m_account; }
    void setAccount(QString account) { m_account = std::move(account); }
    // Whether the account signed in is still the one the engine works under:
    // PlanningError::AccountChanged when it is not, or when there is none yet.
    Result<void, PlanningSyncError> checkAccount();
    // The cloud's OperationCancelled once a cancellation was requested.
    Result<void, PlanningSyncError> checkCancellation() const;
    Result<void, PlanningSyncError> checkAccountAndCancellation();

    void requestCancellation() { m_cancelled = true; }
    void resetCancellation() { m_cancelled = false; }

    // The first failure met in the engine's reports during a run; cleared when a run starts.
    const std::optional<PlanningSyncError> &failure() const { return m_failure; }
    void clearFailure() { m_failure.reset(); }
    // Sets the failure; a planning rule other than a changed or missing account also stops
    // sync for good, written as the store's blocked reason.
    void latch(const PlanningSyncError &error);
    // Sets the failure only, as the batch provider does.
    void setFailure(const PlanningSyncError &error) { m_failure = error; }

    // Record name -> the generation of the entry handed to the engine in this run.
    QHash<QString, qint64> &inFlight() { return m_inFlight; }
    // The run's upload folder, created on first use.
    Result<const PlanningUploadFolder *, PlanningSyncError> uploadFolder();
    // Forgets the records in flight and what the store could not write, and removes the
    // upload folder with its files.
    void endRun();

    // Checks fetched records and hands them to the store in order. A record the store cannot
    // use is set aside and passed over; the first record refused by the checks (or whose file
    // cannot be read) ends the call with its error, after the records before it were handed
    // over. Returns how many were set aside.
    Result<qsizetype, PlanningSyncError> applyFetchedRecords(const QList<CloudRecord> &records);
    // The same, kept back in the store with the engine's other reports.
    Result<void, PlanningSyncError> keepFetchedRecords(const QList<CloudRecord> &records);

private:
    // The records of `records` up to the first that the checks refuse, and that refusal.
    struct Readable {
        QList<PlanningCloudRecords::Fetched> records;
        std::optional<PlanningSyncError> refused;
    };
    Readable readable(const QList<CloudRecord> &records) const;

    PlanningSyncStore m_store;
    CloudContainer &m_container;
    const BundleInfo &m_bundle;
    const PlanningCloudRecords m_records;
    std::optional<QString> m_account;
    std::optional<PlanningSyncError> m_failure;
    QHash<QString, qint64> m_inFlight;
    std::unique_ptr<PlanningUploadFolder> m_uploadFolder;
    std::atomic<bool> m_cancelled{false};
};

} // namespace talvor
