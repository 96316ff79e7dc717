/*
 * Forwards store operations to a PlanningStoreCore on the worker's serial queue and hands the
 * results back to awaiting callers. An operation packs its arguments into a closure, and run()
 * queues that closure with access to the core. A core operation that loads, changes and saves is
 * one queue entry, so no other operation of this store comes between its steps. loadFuture uses
 * the same queue but returns the plain future.
 */
#include "planning/store/PlanningStore.h"

namespace talvor {

PlanningStore::PlanningStore(QString directory, const Clock &clock) : m_core(std::move(directory), clock) {}

// Members are destroyed in reverse order of declaration, so m_worker goes before m_core and an
// operation under way still has its core. Swapping the two members would break this.
PlanningStore::~PlanningStore() = default;

template <typename Operation>
auto PlanningStore::run(Operation operation) -> QCoro::Task<decltype(operation(std::declval<PlanningStoreCore &>()))>
{
    // The closure holds `this`, so the store must outlive what it has queued. The operation is
    // moved in because it runs after this function's own parameters are gone.
    return m_worker.run([this, operation = std::move(operation)]() mutable { return operation(m_core); });
}

QCoro::Task<Result<PlanningStoreState, PlanningStoreError>> PlanningStore::load()
{
    return run([](PlanningStoreCore &core) { return core.load(); });
}

QFuture<Result<PlanningStoreState, PlanningStoreError>> PlanningStore::loadFuture()
{
    // Submitted to the same queue as the awaited operations, so it sees the effect of those asked
    // for before it.
    return m_worker.submit([this] { return m_core.load(); });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::save(State state)
{
    // The closure owns the state: the caller's argument may be gone by the time the worker reaches
    // the save. The other operations with arguments move them in for the same reason.
    return run([state = std::move(state)](PlanningStoreCore &core) { return core.save(state); });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::applyRecords(PlanningImportBatch batch)
{
    return run([batch = std::move(batch)](PlanningStoreCore &core) { return core.applyRecords(batch); });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::bindAccount(QString account)
{
    return run([account = std::move(account)](PlanningStoreCore &core) { return core.bindAccount(account); });
}

QCoro::Task<Result<QList<PlanningStoreEntry>, PlanningStoreError>> PlanningStore::pendingRecords()
{
    // Although it only reads the state, this belongs on the worker too, since the core keeps a
    // reference cache that lookups fill.
    return run([](PlanningStoreCore &core) { return core.pendingRecords(); });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::markSaved(QString name, qint64 generation, QByteArray systemFields)
{
    // The generation is the one the caller passes in, fixed when the call is made; it is not
    // looked up again when the operation runs.
    return run([name = std::move(name), generation, systemFields = std::move(systemFields)](PlanningStoreCore &core) {
        return core.markSaved(name, generation, systemFields);
    });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::quarantineRecord(QString name, QByteArray payload)
{
    return run([name = std::move(name), payload = std::move(payload)](PlanningStoreCore &core) {
        return core.quarantineRecord(name, payload);
    });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::applyFetchedRecord(QString name, QString type, QByteArray payload,
                                                                                QByteArray systemFields)
{
    // All four values travel in one closure, so the payload and the system fields of a fetched
    // record are applied together.
    return run([name = std::move(name), type = std::move(type), payload = std::move(payload),
                systemFields = std::move(systemFields)](PlanningStoreCore &core) {
        return core.applyFetchedRecord(name, type, payload, systemFields);
    });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::mirrorTimeBlocksV1()
{
    return run([](PlanningStoreCore &core) { return core.mirrorTimeBlocksV1(); });
}

QCoro::Task<Result<bool, PlanningStoreError>> PlanningStore::aliasExactLocalObjects(QList<PlanningCandidate> localCandidates,
                                                                                    QHash<QString, QString> documentRedirects,
                                                                                    QSet<QString> missingReferences)
{
    // The three collections are the caller's picture at the time of the call. The state they are
    // compared with is the one loaded when the operation's turn comes.
    return run([localCandidates = std::move(localCandidates), documentRedirects = std::move(documentRedirects),
                missingReferences = std::move(missingReferences)](PlanningStoreCore &core) {
        return core.aliasExactLocalObjects(localCandidates, documentRedirects, missingReferences);
    });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::registerSources(QList<PlanningSource> sources)
{
    return run([sources = std::move(sources)](PlanningStoreCore &core) { return core.registerSources(sources); });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::saveSourceDescriptor(QString calendarReference, PlanningSource source)
{
    // The check of the choice, the registration and the alias happen in this one operation, so the
    // descriptors cannot change in between through this store.
    return run([calendarReference = std::move(calendarReference), source = std::move(source)](PlanningStoreCore &core) {
        return core.saveSourceDescriptor(calendarReference, source);
    });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::updateBindings(QMap<QString, PlanningCandidate> newBindings,
                                                                            QMap<QString, PlanningCandidate> previousBindings)
{
    // Moving the maps keeps their shared storage, which the core compares to recognize a repeated
    // call; rebuilding them here would defeat that shortcut.
    return run([newBindings = std::move(newBindings), previousBindings = std::move(previousBindings)](PlanningStoreCore &core) {
        return core.updateBindings(newBindings, previousBindings);
    });
}

QCoro::Task<Result<void, PlanningStoreError>> PlanningStore::confirmCandidate(QString reference, PlanningCandidate candidate)
{
    return run([reference = std::move(reference), candidate = std::move(candidate)](PlanningStoreCore &core) {
        return core.confirmCandidate(reference, candidate);
    });
}

QCoro::Task<Result<bool, PlanningStoreError>> PlanningStore::modify(PlanningStoreCore::Change change)
{
    // `change` runs on the worker thread, so whatever it captures must stay valid until then. It
    // must not block on another operation of this store, which would wait in the queue behind it.
    return run([change = std::move(change)](PlanningStoreCore &core) { return core.modify(change); });
}

} // namespace talvor
