#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "core/async/SerialQueue.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "planning/bridge/KeptImportIndexes.h"
#include "planning/bridge/LocalPlanningImport.h"
#include "planning/bridge/LocalPlanningJournal.h"
#include "planning/bridge/LocalPlanningPayloads.h"
#include "planning/bridge/PlanningBridgeError.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningSource.h"
#include "planning/store/PlanningStore.h"
#include "store/deleted/PlanningRecreationReceipt.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <atomic>
#include <functional>

namespace talvor {

// Joins the planning store to the planning facts of this computer. Owns the planning store of
// the planning folder and the journal "mac-journal-v1.json" beside it; reconciles the journal
// with the local stores, replays committed entries into the planning store, records
// re-created items and edited event identities, and migrates the legacy planning data once.
// Every change of the planning store is one unit of work, converted by one LocalPlanningImport
// and applied in one operation of the store together with the unit's marker, so that nothing
// is applied twice or half.
//
// A serial store in the sense that its work never runs on the calling thread: the journal
// and the migration backup on a worker of its own, the import inside the planning store's
// operation. Its operations may interleave where they await the planning store; each loads
// the state afresh, and a second replay does not start while one runs. The awaiting thread
// needs a running event loop.
class LocalPlanningBridge {
public:
    using Snapshot = LocalPlanningSnapshot;

    // The planning store's marker of the applied legacy migration.
    static constexpr QStringView legacyMarker = u"mac-legacy-planning-v1";
    static constexpr QStringView migrationBackupName = u"mac-legacy-planning-v1.backup.json";

    // Creates the store and the journal over `directory` without opening any file.
    // `journalWrite` replaces the durable write of the journal's file and its backup.
    explicit LocalPlanningBridge(QString directory, const Clock &clock = Clock::system(),
                               RecoverableJSONFile::DurableWrite journalWrite = RecoverableJSONFile::writeDurably);
    // Waits for the journal work under way.
    virtual ~LocalPlanningBridge();
    LocalPlanningBridge(const LocalPlanningBridge &) = delete;
    LocalPlanningBridge &operator=(const LocalPlanningBridge &) = delete;

    PlanningStore &store() { return m_store; }
    LocalPlanningJournal &journal() { return m_journal; }
    const QString &directory() const { return m_directory; }

    // Copies the local state into the planning store once, under legacyMarker, after writing
    // the snapshot it imports into the migration backup; a run that stopped resumes with the
    // backup's snapshot and operation id. A link the planning records refuse (an identifier
    // they do not take or that two links share, a link of an object to itself) stays out,
    // with a copy in the quarantine folder, and the rest is migrated; the answer names each
    // link set aside, at the run that migrated.
    virtual QCoro::Task<Result<QList<LocalStoreIssue>, PlanningBridgeError>>
    migrateLegacy(Snapshot snapshot, QList<PlanningCandidate> candidates, QList<PlanningSource> sources);
    // Settles the journal's pending entries of each domain against the snapshot, "schedules",
    // then "links", then "order"; the first failure leaves the later domains as they are.
    // `readAt` is the journal's mark taken before the snapshot was read.
    virtual QCoro::Task<Result<void, PlanningBridgeError>> commit(Snapshot snapshot, LocalPlanningJournal::Mark readAt);
    // Registers the sources, then replays every entry committed now, in file order: each one
    // applied (or found applied) is removed. An entry whose content the planning records
    // refuse is set aside, a copy in the quarantine folder and out of the journal, and the
    // replay goes on; the answer names every entry set aside. Any other failure ends the
    // replay and leaves the entry in hand and the later ones in the journal. Returns at once,
    // with nothing set aside, while another replay runs.
    virtual QCoro::Task<Result<QList<LocalStoreIssue>, PlanningBridgeError>>
    importSnapshot(QList<PlanningCandidate> candidates, QList<PlanningSource> sources,
                   QMap<QString, PlanningCandidate> bindings);
    // Under "mac-recreation-" + the receipt id.
    virtual QCoro::Task<Result<void, PlanningBridgeError>> recordRecreation(PlanningRecreationReceipt receipt,
                                                                            QList<PlanningCandidate> candidates);
    // Under "mac-event-edit-" + the receipt id.
    virtual QCoro::Task<Result<void, PlanningBridgeError>> recordEventEdit(EventIdentityJournal::Receipt receipt);

private:
    using Feed = std::function<Result<void, PlanningBridgeError>(LocalPlanningImport &)>;

    // In one operation of the planning store: unless `marker` is recorded, converts the unit
    // with `feed` over the stored state and applies what it wrote under `marker`.
    QCoro::Task<Result<void, PlanningBridgeError>> apply(QString marker, bool recordsMigration,
                                                         QList<PlanningCandidate> candidates, Feed feed);
    QCoro::Task<Result<QList<LocalStoreIssue>, PlanningBridgeError>> replay(QList<PlanningCandidate> candidates,
                                                                            QList<PlanningSource> sources,
                                                                            QMap<QString, PlanningCandidate> bindings);

    const Clock &m_clock;
    const QString m_directory;
    // What the last unit of work's import read, for the next one; before the store, whose
    // work uses it.
    KeptImportIndexes m_keptIndexes;
    PlanningStore m_store;
    LocalPlanningJournal m_journal;
    std::atomic<bool> m_replaying = false;
    // Last, so that it is gone (its work done) before what that work uses.
    SerialQueue m_files;
};

} // namespace talvor
