/*
 * Works out from the notes trash which deleted documents were restored as others, stores those
 * redirects and returns the resulting mapping. The notes are read once and the planning state
 * twice: a first graph yields the redirects to store, and a second, built over the reloaded state,
 * yields the mapping. Both graphs go through documentRecoveryGraph on a worker thread, while the
 * steps themselves run strictly one after another, and the first failure ends the run.
 */
#include "app/planning/DocumentRestoreRedirects.h"

#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/PlanningStore.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace talvor {

Result<PlanningDocumentRecoveryGraph, PlanningStoreError> documentRecoveryGraph(const PlanningStoreState &state,
                                                                                const PlanningNotesRecovery &notes)
{
    const Result<QList<PlanningExtensions::DocumentRestoreRedirect>, PlanningStoreError> stored =
        decodeStoredRecords<PlanningExtensions::DocumentRestoreRedirect>(state,
                                                                         PlanningRecordTypes::documentRestoreRedirect);
    if (!stored)
        return Failure {stored.error()};
    // The union of both quarantines: names {A} from the notes and {A, B} from the store give {A,
    // B}. It starts as a copy because the notes are passed as const.
    QSet<QString> quarantined = notes.quarantinedKeys;
    for (auto name = state.quarantine.keyBegin(); name != state.quarantine.keyEnd(); ++name)
        quarantined.insert(*name);
    Result<PlanningDocumentRecoveryGraph, PlanningExtensions::Invalid> graph = PlanningDocumentRecoveryGraph::build(
        notes.archives, notes.deletedNoteIDs, notes.liveNoteIDs, *stored, quarantined);
    if (!graph)
        return Failure {PlanningStoreError {graph.error()}};
    return std::move(graph).value();
}

namespace {

// The graph built on a worker thread: over thousands of notes and records it takes longer
// than the main thread may stand still. The arguments are the coroutine's own copies.
QCoro::Task<Result<PlanningDocumentRecoveryGraph, PlanningStoreError>> buildGraph(PlanningStoreState state,
                                                                                PlanningNotesRecovery notes)
{
    // The lambda refers to the parameters in this coroutine's frame, which stays suspended at the
    // co_await below until the result is ready. Turning this into a plain function that returns
    // the future would leave the worker with dangling references.
    QFuture<Result<PlanningDocumentRecoveryGraph, PlanningStoreError>> building =
        QtConcurrent::run([&] { return documentRecoveryGraph(state, notes); });
    co_return co_await building;
}

} // namespace

QCoro::Task<Result<QHash<QString, QString>, PlanningCoordinatorError>>
recordDocumentRestoreRedirects(PlanningStore &store, PlanningNotesSource &notes)
{
    auto reading = notes.recovery();
    const Result<PlanningNotesRecovery, PlanningNotesError> recovery = co_await reading;
    if (!recovery)
        co_return Failure {PlanningCoordinatorError {recovery.error()}};

    auto loading = store.load();
    const Result<PlanningStoreState, PlanningStoreError> state = co_await loading;
    if (!state)
        co_return Failure {PlanningCoordinatorError {state.error()}};
    // Both values are copied into the task, so the recovery is still intact for the second build.
    auto building = buildGraph(*state, *recovery);
    const Result<PlanningDocumentRecoveryGraph, PlanningStoreError> graph = co_await building;
    if (!graph)
        co_return Failure {PlanningCoordinatorError {graph.error()}};

    for (const PlanningExtensions::DocumentRestoreRedirect &redirect : graph->redirects) {
        const Result<QByteArray, JsonEncodeError> payload = encodeCanonical(redirect);
        if (!payload)
            co_return Failure {PlanningCoordinatorError {PlanningStoreError {payload.error()}}};
        const QString name = redirect.recordName();
        PlanningStoreEntry entry {
            name, PlanningRecordTypes::documentRestoreRedirect.toString(), *payload, 1, true, std::nullopt};
        // Each batch holds a single entry and is awaited before the next begins, so a failure
        // loses only this redirect and the ones after it.
        auto applying = store.applyRecords(PlanningImportBatch {{entry}, {}, {}, name, false, {}});
        const Result<void, PlanningStoreError> applied = co_await applying;
        if (!applied)
            co_return Failure {PlanningCoordinatorError {applied.error()}};
    }

    // The state loaded earlier does not contain the redirects just applied, so the mapping cannot
    // be built from it. The reload also happens when there was nothing to apply.
    auto reloading = store.load();
    const Result<PlanningStoreState, PlanningStoreError> after = co_await reloading;
    if (!after)
        co_return Failure {PlanningCoordinatorError {after.error()}};
    // Uses the recovery read at the start, so a change to the notes during the run does not show
    // in the mapping.
    auto mapping = buildGraph(*after, *recovery);
    const Result<PlanningDocumentRecoveryGraph, PlanningStoreError> mapped = co_await mapping;
    if (!mapped)
        co_return Failure {PlanningCoordinatorError {mapped.error()}};
    co_return mapped->documentMapping;
}

} // namespace talvor
