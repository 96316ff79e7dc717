// One planning sync pass: the local stores, the planning store with its journal and the
// CalDAV copy brought into agreement. The pass reads every local store twice and writes back
// only while a store still holds what it read; where something changed under it, it stops
// and asks for one more pass instead.

#include "app/planning/LocalPlanningCoordinator.h"

#include "links/model/LinksViewModel.h"
#include "planning/bridge/LocalPlanningPayloads.h"
#include "app/planning/CalendarSources.h"
#include "app/planning/DocumentRestoreRedirects.h"
#include "app/planning/LinksFromRecords.h"
#include "app/planning/LiveLocators.h"
#include "app/planning/LocalObjectCandidates.h"
#include "app/planning/PlanningPassSteps.h"
#include "app/planning/PlanningSyncStatusText.h"
#include "planning/records/PlanningError.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningStore.h"
#include "planning/store/ScheduleStore.h"
#include "platform/eventstore/EventStore.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "store/gateway/StoreGateway.h"

#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace talvor {
namespace {

template <typename Error> Failure<PlanningCoordinatorError> failed(Error error)
{
    return Failure {PlanningCoordinatorError {std::move(error)}};
}

// The projection built on a worker thread: over thousands of records it takes far longer than
// the main thread may stand still. The arguments are the coroutine's own copies.
QCoro::Task<Result<PlanningProjection, PlanningStoreError>> buildProjection(PlanningStoreState state,
                                                                           QList<PlanningCandidate> candidates,
                                                                           QHash<QString, QString> redirects,
                                                                           QSet<QString> missing)
{
    QFuture<Result<PlanningProjection, PlanningStoreError>> building = QtConcurrent::run(
        [&] { return PlanningProjection::build(state, candidates, redirects, missing); });
    co_return co_await building;
}

// The live locators of a state, decoded on a worker thread.
QCoro::Task<Result<QList<LiveLocator>, PlanningStoreError>> decodeLocators(PlanningStoreState state)
{
    QFuture<Result<QList<LiveLocator>, PlanningStoreError>> decoding =
        QtConcurrent::run([&] { return liveLocators(state); });
    co_return co_await decoding;
}

// The references whose calendar items are gone, asked of the calendar store (which takes
// calls from any thread) on a worker thread: over thousands of locators the look at the tree
// takes longer than the main thread may stand still. The store outlives the pass.
QCoro::Task<QSet<QString>> checkMissingReferences(EventStore &store, QList<LiveLocator> locators)
{
    QFuture<QSet<QString>> checking = QtConcurrent::run([&] { return confirmedMissingReferences(store, locators); });
    co_return co_await checking;
}

// The references of the locators given whose calendar items are gone.
using MissingCheck = std::function<QCoro::Task<QSet<QString>>(QList<LiveLocator>)>;

// The state as the store holds it now, with what the pass works out from it.
struct ProjectedState {
    PlanningStoreState state;
    QList<LiveLocator> locators;
    QSet<QString> missing;
    PlanningProjection projection;
};

// Loads the state and projects it over `candidates` and `redirects`, the references whose
// calendar items are gone found by `missingOf`. The store and `missingOf` outlive the pass.
QCoro::Task<Result<ProjectedState, PlanningStoreError>> projectedState(PlanningStore &store,
                                                                       QList<PlanningCandidate> candidates,
                                                                       QHash<QString, QString> redirects,
                                                                       const MissingCheck &missingOf)
{
    auto loading = store.load();
    Result<PlanningStoreState, PlanningStoreError> state = co_await loading;
    if (!state)
        co_return Failure {state.error()};
    auto decoding = decodeLocators(*state);
    Result<QList<LiveLocator>, PlanningStoreError> locators = co_await decoding;
    if (!locators)
        co_return Failure {locators.error()};
    auto checking = missingOf(*locators);
    QSet<QString> missing = co_await checking;
    auto projecting = buildProjection(*state, candidates, redirects, missing);
    Result<PlanningProjection, PlanningStoreError> projection = co_await projecting;
    if (!projection)
        co_return Failure {projection.error()};
    co_return ProjectedState {std::move(state).value(), std::move(locators).value(), std::move(missing),
                              std::move(projection).value()};
}

// The schedule histories the projection binds, read from the state on a worker thread.
QCoro::Task<Result<LocalPlanningScheduleContext::Histories, PlanningStoreError>>
observeHistories(PlanningStoreState state, PlanningProjection projection)
{
    QFuture<Result<LocalPlanningScheduleContext::Histories, PlanningStoreError>> observing =
        QtConcurrent::run([&] { return LocalPlanningScheduleContext::observedHistories(state, projection); });
    co_return co_await observing;
}

// The links the planning records imply, worked out on a worker thread: over thousands of
// links and records it takes longer than the main thread may stand still.
QCoro::Task<Result<LinksData, PlanningStoreError>> impliedLinks(LinksData links, PlanningStoreState state,
                                                                PlanningProjection projection)
{
    QFuture<Result<LinksData, PlanningStoreError>> working = QtConcurrent::run(
        [&] { return linksFromRecords(links.links, links.transcriptNoteIDs, state, projection); });
    co_return co_await working;
}

// The journal's committed entries, read on a worker thread (the journal takes calls from any
// thread): an entry holds a domain's whole payload twice, and decoding thousands of rows takes
// longer than the main thread may stand still. `bridge` is the coroutine's own reference.
QCoro::Task<Result<QList<LocalPlanningJournal::Entry>, LocalPlanningJournalError>>
committedEntries(std::shared_ptr<LocalPlanningBridge> bridge)
{
    QFuture<Result<QList<LocalPlanningJournal::Entry>, LocalPlanningJournalError>> reading =
        QtConcurrent::run([&] { return bridge->journal().committedEntries(); });
    co_return co_await reading;
}

// The status figures of a pass as the coordinator shows them.
struct StatusFigures {
    QList<PlanningExtensions::SourceDescriptor> unresolvedSources;
    QList<PreviewReference> unresolvedObjects;
    QHash<QString, QString> objectTitles;
    QList<PlanningCandidate> localCandidates;
};

// What the pass shows and writes back from its projection: the status figures, which of them
// differ from those `shown`, and the schedule rows the projection places that the store's
// apply over `schedules` writes or refuses. Worked out on a worker thread from the arguments,
// the coroutine's own copies: sorting and comparing thousands of candidates and rows takes
// longer than the main thread may stand still.
struct ProjectedFigures {
    StatusFigures status;
    std::array<bool, 4> differs {};
    QList<ScheduleStore::SyncRecord> scheduleRows;
};
QCoro::Task<ProjectedFigures> projectedFigures(QList<PlanningCandidate> candidates, PlanningProjection projection,
                                               StatusFigures shown, QList<ScheduleStore::SyncRecord> schedules)
{
    QFuture<ProjectedFigures> working = QtConcurrent::run([&] {
        ProjectedFigures figures;
        figures.status = {projection.unresolvedSources, projection.unresolvedObjects, projection.objectTitles,
                          candidatesByTitle(std::move(candidates))};
        figures.differs = {figures.status.unresolvedSources != shown.unresolvedSources,
                           figures.status.unresolvedObjects != shown.unresolvedObjects,
                           figures.status.objectTitles != shown.objectTitles,
                           figures.status.localCandidates != shown.localCandidates};
        figures.scheduleRows = ScheduleStore::recordsToApply(schedules, syncRecordsFromSlots(projection));
        return figures;
    });
    co_return co_await working;
}

// The local candidates followed by those of the completed event edits, joined on a worker
// thread: hashing thousands of references takes longer than the main thread may stand still.
QCoro::Task<QList<PlanningCandidate>> withReceiptCandidates(QList<PlanningCandidate> candidates,
                                                            QList<EventIdentityJournal::Receipt> completed)
{
    QFuture<QList<PlanningCandidate>> joining =
        QtConcurrent::run([&] { return candidates + receiptCandidates(completed, candidates); });
    co_return co_await joining;
}

// Frees `values` on a worker thread; the caller keeps nothing of them.
template <typename... Values> void freeOnWorker(Values &&...values)
{
    auto held = std::make_shared<std::tuple<std::remove_reference_t<Values>...>>(std::move(values)...);
    QThreadPool::globalInstance()->start([held = std::move(held)] {});
}

} // namespace

QCoro::Task<> LocalPlanningCoordinator::syncRound()
{
    // Attached only, the journal is not settled yet: the first pass runs at the start.
    if (!m_started || !m_services || !m_bridge || m_closing)
        co_return;
    if (m_running) {
        m_repeatRequested = true;
        co_return;
    }
    const QPointer<LocalPlanningCoordinator> self(this);
    setRunning(true);
    auto reading = passInputs();
    const std::optional<PlanningPassInputs> inputs = co_await reading;
    if (!self)
        co_return;
    if (settled(inputs)) {
        m_lastSkip = m_timerClock.now();
        setIssue(m_settledIssue);
        finishRound();
        co_return;
    }
    m_settledInputs.reset();
    const Date startedAt = m_timerClock.now();
    auto passing = runPass();
    const PassResult outcome = co_await passing;
    if (!self)
        co_return;
    if (!outcome)
        setIssue(planningSyncFailureText(outcome.error()));
    else if (*outcome == PassEnd::StopForAnotherPass)
        m_repeatRequested = true;
    else if (inputs && !m_repeatRequested) {
        m_settledInputs = inputs;
        m_settledIssue = m_issue;
        m_settledAt = startedAt;
    }
    finishRound();
}

bool LocalPlanningCoordinator::settled(const std::optional<PlanningPassInputs> &inputs) const
{
    if (!inputs || !m_settledInputs || *inputs != *m_settledInputs)
        return false;
    // Changes no store counts (a watch the system refused) still reach a pass this often.
    return m_timerClock.now().secondsSince(m_settledAt) < 5 * PlanningPassTimer::loopPeriodSeconds;
}

void LocalPlanningCoordinator::onEventStoreChanged()
{
    ++m_eventStoreChanges;
    // The store reports a change a moment after it happened: a pass left out just before
    // the report may have missed it.
    static constexpr double reportDelaySeconds = 5;
    if (m_lastSkip && m_timerClock.now().secondsSince(*m_lastSkip) < reportDelaySeconds) {
        m_lastSkip.reset();
        requestSync();
    }
}

QCoro::Task<std::optional<PlanningPassInputs>> LocalPlanningCoordinator::passInputs()
{
    Services &services = *m_services;
    if (services.notes.cloudSyncEnabled() || !services.recentlyDeleted.recreationReceipts().isEmpty())
        co_return std::nullopt;
    auto readingJournal = committedEntries(m_bridge);
    const Result<QList<LocalPlanningJournal::Entry>, LocalPlanningJournalError> committed = co_await readingJournal;
    if (!committed || !committed->isEmpty())
        co_return std::nullopt;
    const Result<EventIdentityJournal::State, EventIdentityJournal::Error> identityEdits =
        services.storeGateway.identityJournal().load();
    if (!identityEdits)
        co_return std::nullopt;
    auto readingLinks = readLinks();
    const LinkStore::State links = co_await readingLinks;
    if (links.storageIssue)
        co_return std::nullopt;
    auto readingNotes = services.notes.notes();
    QList<PlanningNote> notes = co_await readingNotes;
    auto recovering = services.notes.recovery();
    Result<PlanningNotesRecovery, PlanningNotesError> recovery = co_await recovering;
    if (!recovery)
        co_return std::nullopt;

    // Read after the awaits, so that a change reported during them counts.
    EventStore &eventStore = services.storeGateway.store();
    PlanningPassInputs inputs;
    inputs.eventStoreChanges = m_eventStoreChanges;
    inputs.eventAccess = eventStore.authorizationStatus(EntityType::Event);
    inputs.reminderAccess = eventStore.authorizationStatus(EntityType::Reminder);
    inputs.sources = calendarSources(eventStore);
    inputs.linksRevision = links.revision;
    inputs.schedulesRevision = services.schedules.revision();
    inputs.listOrder = services.listIcons.order();
    inputs.planningRevision = m_bridge->store().revision();
    inputs.identityReceipts = identityEdits->receipts;
    inputs.notes = std::move(notes);
    inputs.notesRecovery = std::move(recovery).value();
    inputs.contacts = services.screens.contacts();
    inputs.visibleRange = services.screens.visibleRange();
    inputs.locale = services.screens.interfaceLocale();
    co_return inputs;
}

QCoro::Task<Result<LocalPlanningBridge::Snapshot, PlanningCoordinatorError>>
LocalPlanningCoordinator::currentSnapshot(LinkStore::Snapshot links)
{
    const Result<QList<ScheduleStore::SyncRecord>, ScheduleMutationError> records = m_services->schedules.syncRecords();
    if (!records)
        co_return failed(records.error());
    const QStringList order = m_services->listIcons.order();
    // Sorted on a worker thread: thousands of rows take longer than the main thread may stand
    // still.
    QFuture<LocalPlanningBridge::Snapshot> normalizing = QtConcurrent::run([&] {
        return LocalPlanningBridge::Snapshot {LocalPlanningPayloads::sortedSchedules(*records),
                                            LocalPlanningPayloads::normalizedLinks(links.links, links.transcriptNoteIDs),
                                            order};
    });
    co_return co_await normalizing;
}

QCoro::Task<LocalPlanningCoordinator::PassResult> LocalPlanningCoordinator::runPass()
{
    // Kept for the whole pass, whatever the hooks do meanwhile.
    const std::shared_ptr<LocalPlanningBridge> bridge = m_bridge;
    Services &services = *m_services;
    PlanningStore &store = bridge->store();
    EventStore &eventStore = services.storeGateway.store();
    EventIdentityJournal &identityJournal = services.storeGateway.identityJournal();

    // First snapshot. A change journalled while it is read is settled by its writer.
    const LocalPlanningJournal::Mark readAt = bridge->journal().mark();
    auto readingFirst = readLinks();
    LinkStore::State firstLinks = co_await readingFirst;
    if (firstLinks.storageIssue && firstLinks.storageIssue->blocksWrites)
        co_return failed(PlanningCoordinatorError::Kind::LinksNotWritable);
    auto snapshottingFirst = currentSnapshot(firstLinks.snapshot);
    Result<LocalPlanningBridge::Snapshot, PlanningCoordinatorError> first = co_await snapshottingFirst;
    if (!first)
        co_return Failure {first.error()};
    // The journal settles against the snapshot on its own thread while the state is read and
    // the candidates collected, which it does not depend on.
    auto committing = bridge->commit(*first, readAt);
    auto loadingA = store.load();
    Result<PlanningStoreState, PlanningStoreError> stateA = co_await loadingA;
    if (!stateA)
        co_return failed(stateA.error());
    auto decodingA = decodeLocators(*stateA);
    Result<QList<LiveLocator>, PlanningStoreError> locatorsA = co_await decodingA;
    if (!locatorsA)
        co_return failed(locatorsA.error());
    auto collectingFirst = collectLocalCandidates(services.storeGateway, services.notes, services.screens,
                                                  firstLinks.snapshot.links, *locatorsA, scanTasks());
    Result<LocalCandidateScan, PlanningCoordinatorError> firstScan = co_await collectingFirst;
    if (!firstScan)
        co_return Failure {firstScan.error()};
    assign(m_eventChoiceLabels, firstScan->eventChoiceLabels, &LocalPlanningCoordinator::eventChoiceLabelsChanged);
    const QList<PlanningCandidate> &candidates = firstScan->candidates;
    const QList<PlanningSource> sources = calendarSources(eventStore);
    assign(m_sources, sources, &LocalPlanningCoordinator::sourcesChanged);
    if (const Result<void, PlanningBridgeError> committed = co_await committing; !committed)
        co_return failed(committed.error());

    // Event identity edits.
    const Result<EventIdentityJournal::State, EventIdentityJournal::Error> identityEdits = identityJournal.load();
    if (!identityEdits)
        co_return failed(identityEdits.error());
    QList<EventIdentityJournal::Receipt> pendingEdits;
    QList<EventIdentityJournal::Receipt> completedEdits;
    for (const EventIdentityJournal::Receipt &receipt : identityEdits->receipts)
        (receipt.after ? completedEdits : pendingEdits).append(receipt);
    assign(m_pendingEventEdits, pendingEdits, &LocalPlanningCoordinator::pendingEventEditsChanged);
    QList<PlanningCandidate> withReceipts = candidates;
    if (!completedEdits.isEmpty()) {
        auto joining = withReceiptCandidates(candidates, completedEdits);
        withReceipts = co_await joining;
    }

    // Migration and import.
    auto migrating = bridge->migrateLegacy(*first, withReceipts, sources);
    const Result<QList<LocalStoreIssue>, PlanningBridgeError> migrated = co_await migrating;
    if (!migrated)
        co_return failed(migrated.error());
    const bool eventEditsPending = !pendingEdits.isEmpty();
    auto loadingB = store.load();
    Result<PlanningStoreState, PlanningStoreError> stateB = co_await loadingB;
    if (!stateB)
        co_return failed(stateB.error());
    auto decodingB = decodeLocators(*stateB);
    Result<QList<LiveLocator>, PlanningStoreError> locatorsB = co_await decodingB;
    if (!locatorsB)
        co_return failed(locatorsB.error());
    const MissingCheck missingOf = [this](QList<LiveLocator> locators) { return missingReferences(std::move(locators)); };
    auto checkingB = missingReferences(*locatorsB);
    QSet<QString> missingB = co_await checkingB;
    auto projectingFirst = buildProjection(*stateB, candidates, {}, missingB);
    Result<PlanningProjection, PlanningStoreError> firstProjection = co_await projectingFirst;
    if (!firstProjection)
        co_return failed(firstProjection.error());
    // The second scan's reminders are read while the import runs: neither depends on the other.
    // While the store is as the first scan read it, they are that scan's.
    auto fetchingSecond = scanTasks();
    auto importing = bridge->importSnapshot(withReceipts, sources, firstProjection->resolvedCandidates);
    const Result<QList<LocalStoreIssue>, PlanningBridgeError> setAside = co_await importing;
    if (!setAside)
        co_return failed(setAside.error());

    // Replays.
    for (const EventIdentityJournal::Receipt &receipt : std::as_const(completedEdits)) {
        auto recording = bridge->recordEventEdit(receipt);
        if (const Result<void, PlanningBridgeError> recorded = co_await recording; !recorded)
            co_return failed(recorded.error());
        if (const Result<void, EventIdentityJournal::Error> adopted = identityJournal.adoptReceipt(receipt); !adopted)
            co_return failed(adopted.error());
    }
    const QList<PlanningRecreationReceipt> recreations = services.recentlyDeleted.recreationReceipts();
    for (const PlanningRecreationReceipt &receipt : recreations) {
        auto recording = bridge->recordRecreation(receipt, candidates);
        if (const Result<void, PlanningBridgeError> recorded = co_await recording; !recorded)
            co_return failed(recorded.error());
        if (!services.recentlyDeleted.removeReceipt(receipt))
            co_return failed(PlanningCoordinatorError::Kind::RecreationReceiptKept);
    }

    // CalDAV half.
    std::optional<PlanningCoordinatorError> cloudError;
    if (services.notes.cloudSyncEnabled()) {
        auto syncing = runCloudHalf();
        cloudError = co_await syncing;
    }

    // Second snapshot and projection.
    auto readingSecond = readLinks();
    LinkStore::State secondLinks = co_await readingSecond;
    auto snapshottingSecond = currentSnapshot(secondLinks.snapshot);
    Result<LocalPlanningBridge::Snapshot, PlanningCoordinatorError> second = co_await snapshottingSecond;
    if (!second)
        co_return Failure {second.error()};
    auto loadingC = store.load();
    Result<PlanningStoreState, PlanningStoreError> stateC = co_await loadingC;
    if (!stateC)
        co_return failed(stateC.error());
    auto decodingC = decodeLocators(*stateC);
    Result<QList<LiveLocator>, PlanningStoreError> locatorsC = co_await decodingC;
    if (!locatorsC)
        co_return failed(locatorsC.error());
    auto collectingSecond = collectLocalCandidates(services.storeGateway, services.notes, services.screens,
                                                   secondLinks.snapshot.links, *locatorsC, std::move(fetchingSecond));
    Result<LocalCandidateScan, PlanningCoordinatorError> secondScan = co_await collectingSecond;
    if (!secondScan)
        co_return Failure {secondScan.error()};
    assign(m_eventChoiceLabels, secondScan->eventChoiceLabels, &LocalPlanningCoordinator::eventChoiceLabelsChanged);
    auto redirecting = recordDocumentRestoreRedirects(store, services.notes);
    const Result<QHash<QString, QString>, PlanningCoordinatorError> redirects = co_await redirecting;
    if (!redirects)
        co_return Failure {redirects.error()};
    auto projectingD = projectedState(store, secondScan->candidates, *redirects, missingOf);
    Result<ProjectedState, PlanningStoreError> projectedD = co_await projectingD;
    if (!projectedD)
        co_return failed(projectedD.error());
    // Over the state just projected, the aliasing takes the projection built for it.
    auto aliasing = store.aliasExactLocalObjects(secondScan->candidates, *redirects, projectedD->missing);
    const Result<bool, PlanningStoreError> aliased = co_await aliasing;
    if (!aliased)
        co_return failed(aliased.error());
    if (*aliased) {
        m_repeatRequested = true;
        auto projectingAliased = projectedState(store, secondScan->candidates, *redirects, missingOf);
        projectedD = co_await projectingAliased;
        if (!projectedD)
            co_return failed(projectedD.error());
    }
    const PlanningStoreState *const stateD = &projectedD->state;
    if (stateD->records.size() != stateC->records.size())
        m_repeatRequested = true;
    PlanningProjection *const projection = &projectedD->projection;
    // Worked out on workers while the figures are compared and the links written back, which
    // they do not read.
    auto implying = impliedLinks(second->links, *stateD, *projection);
    LocalPlanningScheduleContext::Histories historiesBefore = m_observedScheduleHistories;
    auto observing = observeHistories(*stateD, *projection);

    // Only a pass sets the status figures, and one pass runs at a time: they stay as they are
    // shown while the worker compares them.
    auto figuring = projectedFigures(secondScan->candidates, *projection,
                                     {m_unresolvedSources, m_unresolvedObjects, m_objectTitles, m_localCandidates},
                                     second->schedules);
    ProjectedFigures figures = co_await figuring;

    // Status figures.
    const auto show = [this](auto &field, const auto &value, bool differs, void (LocalPlanningCoordinator::*changed)()) {
        if (!differs)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    };
    show(m_unresolvedSources, figures.status.unresolvedSources, figures.differs[0],
         &LocalPlanningCoordinator::unresolvedSourcesChanged);
    show(m_unresolvedObjects, figures.status.unresolvedObjects, figures.differs[1],
         &LocalPlanningCoordinator::unresolvedObjectsChanged);
    show(m_objectTitles, figures.status.objectTitles, figures.differs[2], &LocalPlanningCoordinator::objectTitlesChanged);
    show(m_localCandidates, figures.status.localCandidates, figures.differs[3],
         &LocalPlanningCoordinator::localCandidatesChanged);
    assign(m_unresolvedCount, int(projection->unresolvedObjects.size()),
           &LocalPlanningCoordinator::unresolvedCountChanged);
    assign(m_conflicts, projection->conflicts, &LocalPlanningCoordinator::conflictsChanged);

    // Write-back, only into stores that still hold what the pass read.
    LocalPlanningJournal &journal = bridge->journal();
    const auto journalWaits = [&journal]() -> Result<bool, LocalPlanningJournalError> {
        const Result<QList<LocalPlanningJournal::Entry>, LocalPlanningJournalError> entries = journal.committedEntries();
        if (!entries)
            return Failure {entries.error()};
        return !entries->isEmpty();
    };
    if (const Result<bool, LocalPlanningJournalError> waits = journalWaits(); !waits)
        co_return failed(waits.error());
    else if (*waits)
        co_return PassEnd::StopForAnotherPass;
    Result<LinksData, PlanningStoreError> links = co_await implying;
    if (!links)
        co_return failed(links.error());
    auto applyingLinks = services.links.applyPlanning(
        {second->links.links, second->links.transcriptNoteIDs}, links->version,
        {links->links, links->transcriptNoteIDs}, [journalWaits]() -> Result<bool, QString> {
            const Result<bool, LocalPlanningJournalError> waits = journalWaits();
            if (!waits)
                return Failure {waits.error().description()};
            return *waits;
        });
    const Result<bool, PlanningApplyError> linksApplied = co_await applyingLinks;
    if (!linksApplied)
        co_return failed(linksApplied.error());
    if (!*linksApplied)
        co_return PassEnd::StopForAnotherPass;
    if (const Result<bool, LocalPlanningJournalError> waits = journalWaits(); !waits)
        co_return failed(waits.error());
    else if (*waits)
        co_return PassEnd::StopForAnotherPass;
    const quint64 schedulesRevision = services.schedules.revision();
    const Result<bool, ScheduleMutationError> schedulesApplied =
        services.schedules.applySyncRecords(second->schedules, figures.scheduleRows);
    if (!schedulesApplied)
        co_return failed(schedulesApplied.error());
    if (!*schedulesApplied || services.listIcons.order() != second->order)
        co_return PassEnd::StopForAnotherPass;
    // The rows still equalled the snapshot, so they changed only if the apply saved.
    const bool scheduleUnchanged = services.schedules.revision() == schedulesRevision;
    if (!projection->listOrder.isEmpty())
        services.listIcons.setOrder(mergedListOrder(projection->listOrder, second->order));
    Result<LocalPlanningScheduleContext::Histories, PlanningStoreError> histories = co_await observing;
    if (!histories)
        co_return failed(histories.error());
    // A schedule edit journalled meanwhile extended a history after the state was read; most
    // of the time none was, and the histories are still those copied above.
    if (m_observedScheduleHistories != historiesBefore) {
        for (auto edited = m_observedScheduleHistories.cbegin(); edited != m_observedScheduleHistories.cend();
             ++edited) {
            if (historiesBefore.value(edited.key()) != edited.value())
                histories->insert(edited.key(), edited.value());
        }
    }
    // The histories replaced go with the rest below.
    historiesBefore = std::exchange(m_observedScheduleHistories, std::move(histories).value());
    auto binding = store.updateBindings(projection->bindings, stateD->bindings);
    if (const Result<void, PlanningStoreError> bound = co_await binding; !bound)
        co_return failed(bound.error());
    if (!scheduleUnchanged) {
        auto reloading = services.screens.reloadAfterScheduleChange();
        co_await reloading;
    }

    // What the pass read and worked out (thousands of records, candidates and locators) is
    // freed on a worker thread: freeing it takes longer than the main thread may stand still.
    // The states read before the import are often the last holders of theirs.
    freeOnWorker(std::move(firstLinks), std::move(stateA), std::move(stateB), std::move(secondLinks), std::move(stateC),
                 std::move(readingFirst), std::move(loadingA), std::move(loadingB), std::move(readingSecond),
                 std::move(loadingC));
    freeOnWorker(std::move(first), std::move(locatorsA), std::move(firstScan), std::move(withReceipts),
                 std::move(locatorsB), std::move(missingB), std::move(firstProjection), std::move(second),
                 std::move(locatorsC), std::move(secondScan), std::move(projectedD), std::move(links),
                 std::move(collectingFirst), std::move(checkingB), std::move(projectingFirst), std::move(importing),
                 std::move(collectingSecond), std::move(aliasing), std::move(projectingD), std::move(implying),
                 std::move(observing), std::move(figures), std::move(figuring), std::move(historiesBefore));
    auto publishing =
        publishStatus(eventEditsPending, !setAside->isEmpty() || !migrated->isEmpty(), std::move(cloudError));
    co_return co_await publishing;
}

QCoro::Task<QSet<QString>> LocalPlanningCoordinator::missingReferences(QList<LiveLocator> locators)
{
    EventStore &store = m_services->storeGateway.store();
    const auto access = [&store] {
        return std::pair {store.authorizationStatus(EntityType::Event), store.authorizationStatus(EntityType::Reminder)};
    };
    // Every change of the calendar store that a check could see is told of: until one is,
    // its answer stands for the references whose locators are the same. A store that cannot
    // watch a folder tells of nothing there, so the store is asked about every locator again
    // as often as a pass left out runs whole.
    const AskedMissingReferences asking {{}, m_eventStoreChanges, access(), m_timerClock.now()};
    const bool holds = m_missingAsked && m_missingAsked->changes == asking.changes
        && m_missingAsked->access == asking.access
        && asking.wholeAt.secondsSince(m_missingAsked->wholeAt) < 5 * PlanningPassTimer::loopPeriodSeconds;
    KnownMissingReferences::Split split;
    if (holds)
        split = m_missingAsked->answer.split(locators);
    else
        split.toAsk = locators;
    QSet<QString> missing = std::move(split.known);
    if (!split.toAsk.isEmpty()) {
        auto checking = checkMissingReferences(store, std::move(split.toAsk));
        missing += co_await checking;
        // A check confirms nothing while the access changes under it.
        if (access() != asking.access) {
            m_missingAsked.reset();
            co_return QSet<QString>();
        }
    }
    const Date wholeAt = holds ? m_missingAsked->wholeAt : asking.wholeAt;
    m_missingAsked = AskedMissingReferences {{std::move(locators), missing}, asking.changes, asking.access, wholeAt};
    co_return missing;
}

QCoro::Task<ScanTasks> LocalPlanningCoordinator::scanTasks()
{
    StoreGateway &storeGateway = m_services->storeGateway;
    EventStore &store = storeGateway.store();
    const quint64 revision = store.revision();
    const AuthorizationStatus access = store.authorizationStatus(EntityType::Reminder);
    const Date now = m_timerClock.now();
    if (std::optional<HeldTaskCandidates::Read> held = m_heldTasks.at(revision, access, now)) {
        // Made on a worker thread: thousands of candidates take longer than the main thread
        // may stand still.
        QFuture<QList<PlanningCandidate>> making = QtConcurrent::run([&] { return held->candidates(); });
        co_return co_await making;
    }
    const QPointer<LocalPlanningCoordinator> self(this);
    auto reading = readScanTasks(storeGateway);
    Result<ScannedTasks, PlanningCoordinatorError> read = co_await reading;
    if (!read)
        co_return Failure {read.error()};
    // What the store answered with full access stands for the revision it had all along.
    if (self && access == AuthorizationStatus::FullAccess && store.revision() == revision &&
        store.authorizationStatus(EntityType::Reminder) == access)
        m_heldTasks.hold(revision, access, now, std::move(read->read));
    co_return std::move(read->candidates);
}

QCoro::Task<std::optional<PlanningCoordinatorError>> LocalPlanningCoordinator::runCloudHalf()
{
    if (!m_cloud) {
        Result<std::unique_ptr<CloudContainer>, CloudError> container = m_openCloud();
        if (!container)
            co_return PlanningCoordinatorError {container.error()};
        m_cloudContainer = std::move(container).value();
        m_cloud = std::make_unique<PlanningCloudSync>(m_bridge->store(), *m_cloudContainer, m_bundle);
    }
    auto syncing = m_cloud->start();
    const Result<void, PlanningSyncError> synced = co_await syncing;
    if (!synced)
        co_return PlanningCoordinatorError {synced.error()};
    co_return std::nullopt;
}

QCoro::Task<LocalPlanningCoordinator::PassResult>
LocalPlanningCoordinator::publishStatus(bool eventEditsPending, bool entriesSetAside,
                                      std::optional<PlanningCoordinatorError> cloudError)
{
    auto loading = m_bridge->store().load();
    const Result<PlanningStoreState, PlanningStoreError> state = co_await loading;
    if (!state)
        co_return failed(state.error());
    auto readingJournal = committedEntries(m_bridge);
    const Result<QList<LocalPlanningJournal::Entry>, LocalPlanningJournalError> committed = co_await readingJournal;
    if (!committed) {
        setIssue(planningSyncFailureText(PlanningCoordinatorError {committed.error()}));
        co_return PassEnd::Completed;
    }
    if (entriesSetAside) {
        setIssue(planningSyncSetAsideText());
        co_return PassEnd::Completed;
    }
    if (cloudError) {
        setIssue(planningSyncFailureText(*cloudError));
        co_return PassEnd::Completed;
    }
    if (!state->quarantine.isEmpty()) {
        setIssue(errorDescription(PlanningError::IncompatibleRecords));
        co_return PassEnd::Completed;
    }
    const bool unsent =
        std::any_of(state->records.cbegin(), state->records.cend(), [](const PlanningStoreEntry &entry) {
            return entry.dirty && entry.type != PlanningRecordTypes::timeBlockV1;
        });
    if (!committed->isEmpty() || unsent || eventEditsPending) {
        setIssue(planningSyncWaitingText());
        co_return PassEnd::Completed;
    }
    setIssue(std::nullopt);
    if (m_services->notes.cloudSyncEnabled())
        assign(m_lastSync, std::optional(m_wallClock.now()), &LocalPlanningCoordinator::lastSyncChanged);
    co_return PassEnd::Completed;
}

} // namespace talvor
