#pragma once

#include "core/async/SerialQueue.h"
#include "core/Clock.h"
#include "core/Result.h"
#include "planning/store/PlanningBatchImport.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningSource.h"
#include "planning/store/PlanningStoreCore.h"
#include "planning/store/PlanningStoreEntry.h"
#include "planning/store/PlanningStoreError.h"
#include "planning/store/PlanningStoreState.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

namespace talvor {

// The planning store: the whole planning state in "planning-v1.sqlite" of the folder given
// at creation. A serial store: it owns the state and runs its operations one at a time, to
// completion, on a worker thread of its own; callers await them. The planning bridge creates
// one and hands it to the planning cloud sync. The operations are those of PlanningStoreCore.
class PlanningStore {
public:
    using State = PlanningStoreState;
    using Entry = PlanningStoreEntry;

    explicit PlanningStore(QString directory, const Clock &clock = Clock::system());
    // Waits for the operation under way.
    ~PlanningStore();
    PlanningStore(const PlanningStore &) = delete;
    PlanningStore &operator=(const PlanningStore &) = delete;

    QCoro::Task<Result<State, PlanningStoreError>> load();
    // The same load for a caller that waits on the future itself.
    QFuture<Result<State, PlanningStoreError>> loadFuture();
    // How many operations wrote the file so far; it grows only when one changed the state.
    // Any thread.
    quint64 revision() const { return m_core.revision(); }
    QCoro::Task<Result<void, PlanningStoreError>> save(State state);

    QCoro::Task<Result<void, PlanningStoreError>> applyRecords(PlanningImportBatch batch);

    QCoro::Task<Result<void, PlanningStoreError>> bindAccount(QString account);
    QCoro::Task<Result<QList<Entry>, PlanningStoreError>> pendingRecords();
    QCoro::Task<Result<void, PlanningStoreError>> markSaved(QString name, qint64 generation, QByteArray systemFields);
    QCoro::Task<Result<void, PlanningStoreError>> quarantineRecord(QString name, QByteArray payload);
    QCoro::Task<Result<void, PlanningStoreError>> applyFetchedRecord(QString name, QString type, QByteArray payload,
                                                                     QByteArray systemFields);
    QCoro::Task<Result<void, PlanningStoreError>> mirrorTimeBlocksV1();

    QCoro::Task<Result<bool, PlanningStoreError>> aliasExactLocalObjects(QList<PlanningCandidate> localCandidates,
                                                                         QHash<QString, QString> documentRedirects = {},
                                                                         QSet<QString> missingReferences = {});

    QCoro::Task<Result<void, PlanningStoreError>> registerSources(QList<PlanningSource> sources);
    QCoro::Task<Result<void, PlanningStoreError>> saveSourceDescriptor(QString calendarReference, PlanningSource source);

    QCoro::Task<Result<void, PlanningStoreError>> updateBindings(QMap<QString, PlanningCandidate> newBindings,
                                                                 QMap<QString, PlanningCandidate> previousBindings);
    QCoro::Task<Result<void, PlanningStoreError>> confirmCandidate(QString reference, PlanningCandidate candidate);

    // Several changes of the state as one operation: `change` runs on a copy of the state, on
    // the worker, and the copy is saved unless it failed or returned false. For callers that
    // would otherwise load and save in two operations, between which another one may run.
    QCoro::Task<Result<bool, PlanningStoreError>> modify(PlanningStoreCore::Change change);

private:
    // Runs `operation(core)` on the worker after every operation asked for before it.
    template <typename Operation>
    auto run(Operation operation) -> QCoro::Task<decltype(operation(std::declval<PlanningStoreCore &>()))>;

    // Touched only on the worker thread.
    PlanningStoreCore m_core;
    SerialQueue m_worker;
};

} // namespace talvor
