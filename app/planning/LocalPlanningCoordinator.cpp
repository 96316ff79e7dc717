/*
 * Connects the schedule, link and list order stores to the planning journal and keeps the sync
 * passes going. start() attaches the services and their hooks, prepare() commits the stores'
 * present content to the bridge as a snapshot, and loopPass() then runs rounds and rearms the
 * timer. Each hook opens a journal entry for a change and hands back one callback for a finished
 * write and one for a write that did not happen. Those callbacks hold the bridge by shared pointer
 * and this object by QPointer, so they may outlive it.
 */
#include "app/planning/LocalPlanningCoordinator.h"

#include "core/DurableFile.h"
#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "links/storage/RecoverableJSONFile.h"
#include "planning/bridge/LocalPlanningPayloads.h"
#include "planning/preview/PlanningCloudAvailability.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningStore.h"
#include "planning/records/PlanningError.h"
#include "planning/store/ScheduleStore.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "platform/eventstore/EventStore.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "store/gateway/ProviderClass.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QMetaObject>
#include <QPointer>

#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {

// Both clocks in the options are dereferenced here, so the caller must set them. The cloud opener
// may be empty, which selects the local container.
LocalPlanningCoordinator::LocalPlanningCoordinator(const BundleInfo &bundle, Options options, QObject *parent)
    : QObject(parent),
      m_bundle(bundle),
      m_available(isPlanningCloudAvailable(bundle)),
      m_wallClock(*options.wallClock),
      m_openCloud(std::move(options.openCloud)),
      // Nothing awaits the passes the timer starts: each runs to its end on its own.
      m_timer(
          *options.timerClock, [this] { auto round = syncRound(); }, [this] { auto pass = loopPass(); }),
      m_timerClock(*options.timerClock)
{
    if (!m_openCloud) {
        // Captures the bundle by reference, so the bundle must outlive each call of this function.
        m_openCloud = [&bundle]() -> Result<std::unique_ptr<CloudContainer>, CloudError> {
            Result<std::unique_ptr<LocalCloudContainer>, CloudError> container =
                LocalCloudContainer::openForBundle(bundle);
            if (!container)
                return Failure {container.error()};
            return std::unique_ptr<CloudContainer>(std::move(container).value());
        };
    }
}

LocalPlanningCoordinator::~LocalPlanningCoordinator()
{
    // A running pass resumes on this object after every step it awaits, and its workers use
    // the stores: it runs to its end first, and none starts after it.
    m_closing = true;
    // Without an application object there is no event delivery that could resume the pass, and the
    // wait below would not end.
    if (!m_running || !QCoreApplication::instance())
        return;
    QEventLoop loop;
    // The signal also tells of a pass that begins, so the flag is tested before the loop is left.
    connect(this, &LocalPlanningCoordinator::runningChanged, &loop, [this, &loop] {
        if (!m_running)
            loop.quit();
    });
    // Timers, queued calls and finished futures are still delivered, which the running pass needs
    // to get on. User input waits, so it cannot start new work on an object that is closing.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QCoro::Task<> LocalPlanningCoordinator::attach(Services services)
{
    // A second call leaves the first services in place, since the hooks and the signal connection
    // already refer to them.
    if (!m_available || m_services)
        co_return;
    m_services.emplace(std::move(services));
    connect(&m_services->storeGateway.store(), &EventStore::changed, this, &LocalPlanningCoordinator::onEventStoreChanged);
    auto hooking = hookIn();
    co_await hooking;
}

QCoro::Task<> LocalPlanningCoordinator::start(Services services)
{
    if (!m_available || m_started)
        co_return;
    // Set before the first suspension, so a second start() that arrives during the waits below
    // returns at once.
    m_started = true;
    auto attaching = attach(std::move(services));
    co_await attaching;
    auto preparing = prepare();
    const bool prepared = co_await preparing;
    if (prepared) {
        // The loop's first pass starts at once and runs on its own.
        auto pass = loopPass();
    } else {
        // A failed preparation is not final: m_prepared is still false, so the loop pass that this
        // schedules prepares again.
        m_timer.scheduleLoop(PlanningPassTimer::loopPeriodSeconds);
    }
}

QCoro::Task<bool> LocalPlanningCoordinator::hookIn()
{
    const Result<QString, RecoverableJSONFile::SaveFailure> folder = RecoverableJSONFile::fileURL(u"Planning"_s);
    // Both attach() and prepare() come here. The bridge and the hooks are made on the first call
    // only, while the folder is asked for on each call, so one that could not be made earlier gets
    // another try.
    if (!m_bridge) {
        // Hooked in even while the folder cannot be made: a change then fails its journal
        // entry and is refused, instead of reaching a store where no pass would see it.
        const QString directory =
            folder ? *folder
                   : QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(u"Planning"_s);
        m_bridge = std::make_shared<LocalPlanningBridge>(directory, m_wallClock);
        const QPointer<LocalPlanningCoordinator> self(this);
        m_bridge->journal().onReplacedDamaged([self](const QString &quarantined) {
            // Posted to the application object, and so to the main thread: the link hook uses the
            // journal on the link store's thread, while the coordinator may be tested and used
            // only on the main thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, quarantined] {
                    if (self)
                        Q_EMIT self->journalReplaced(localizedFormat(
                            u"Журнал изменений планирования был повреждён, а пригодной резервной копии не было. Он "
                            u"сохранён как %@, и начат новый журнал; изменения расписания, связей и порядка списков, "
                            u"которые он ещё не передал в планирование, могли потеряться.",
                            u"The planning journal was damaged and had no usable backup. It is kept as %@ and a new "
                            u"journal was started; schedule, link and list order changes it had not yet passed on to "
                            u"planning may be lost.",
                            {quarantined}));
                },
                Qt::QueuedConnection);
        });
        // Hooked in before anything is awaited: a change the stores write while the start is
        // under way is journalled too, or the first pass would undo it.
        installScheduleAndOrderHooks();
        // The schedule hook is live from here on. A schedule change that arrives during this wait
        // gets its histories from observedScheduleHistories(), which waits for the same read.
        auto seeding = seedObservedHistories();
        co_await seeding;
        auto installing = installLinksHook();
        co_await installing;
    }
    // Tested only after the hooks are in. False keeps prepare() from committing a snapshot and
    // leaves m_prepared unset, so the loop tries again later.
    if (!folder) {
        setIssue(folder.error().description());
        co_return false;
    }
    // What interrupted writes of the journal and the planning store left behind; file times
    // are the system's.
    removeLeftoverTemporaryFiles(*folder, Clock::system().now());
    co_return true;
}

QCoro::Task<> LocalPlanningCoordinator::seedObservedHistories()
{
    // Read on the store's thread; the reminders the last pass bound, with the time blocks the
    // store holds for them.
    m_seeding = m_bridge->store().loadFuture().then(
        QtFuture::Launch::Sync,
        [](const Result<PlanningStoreState, PlanningStoreError> &state) -> LocalPlanningScheduleContext::Histories {
            // A store that does not load gives an empty seed instead of failing the start.
            if (!state)
                return {};
            // Only the bindings saved with the state are filled in, so no new projection has to be
            // worked out for the seed.
            PlanningProjection bound;
            bound.resolvedCandidates = state->bindings;
            Result<LocalPlanningScheduleContext::Histories, PlanningStoreError> histories =
                LocalPlanningScheduleContext::observedHistories(*state, bound);
            return histories ? std::move(histories).value() : LocalPlanningScheduleContext::Histories();
        });
    // A copy of the future, because a schedule change during the wait can make
    // observedScheduleHistories() reset m_seeding. The copy keeps the shared result alive for the
    // wait below.
    QFuture<LocalPlanningScheduleContext::Histories> seeding = *m_seeding;
    co_await seeding;
    // Called for its effect: it merges the seed unless a schedule change has already done so.
    std::ignore = observedScheduleHistories();
}

const LocalPlanningScheduleContext::Histories &LocalPlanningCoordinator::observedScheduleHistories()
{
    // Set from the start of the read until the first call here, so the merge happens once and
    // later calls only return the map. The wait blocks the calling thread but needs none of its
    // events, because the continuation was attached with Launch::Sync and runs where the read
    // finishes.
    if (m_seeding) {
        // A change journalled while the store is read waits for the read (on the store's own
        // thread): its revision must follow the ones the store holds.
        const LocalPlanningScheduleContext::Histories seeded = m_seeding->result();
        m_seeding.reset();
        // A change journalled before is newer than what the store held.
        for (auto history = seeded.cbegin(); history != seeded.cend(); ++history) {
            if (!m_observedScheduleHistories.contains(history.key()))
                m_observedScheduleHistories.insert(history.key(), history.value());
        }
    }
    return m_observedScheduleHistories;
}

QCoro::Task<bool> LocalPlanningCoordinator::prepare()
{
    Services &services = *m_services;
    auto hooking = hookIn();
    if (!co_await hooking)
        co_return false;

    // A change journalled while the stores are read is settled by its writer, not against them.
    const LocalPlanningJournal::Mark readAt = m_bridge->journal().mark();
    auto reading = readLinks();
    const LinkStore::State links = co_await reading;
    // Read after the wait for the links, and with no suspension between here and the call of
    // commit(), so the schedules and the list order are as fresh as they can be in the snapshot.
    const Result<QList<ScheduleStore::SyncRecord>, ScheduleMutationError> records = services.schedules.syncRecords();
    if (!records) {
        setIssue(records.error().description());
        co_return false;
    }
    // Schedules and links go through the same sorting and normalizing helpers as in the hooks, so
    // equal content has the same form in the snapshot and in the journal entries.
    const LocalPlanningBridge::Snapshot snapshot {
        LocalPlanningPayloads::sortedSchedules(*records),
        LocalPlanningPayloads::normalizedLinks(links.snapshot.links, links.snapshot.transcriptNoteIDs),
        services.listIcons.order()};
    auto committing = m_bridge->commit(snapshot, readAt);
    const Result<void, PlanningBridgeError> committed = co_await committing;
    if (!committed) {
        setIssue(committed.error().description());
        co_return false;
    }
    // Set after the commit, the last step that can fail. Until then each loop pass begins with
    // prepare() again.
    m_prepared = true;
    co_return true;
}

// Tells the user of a journal in an invalid state; other errors only go back to the store as the
// reason for its refusal. The link hook calls this on the link store's thread, so the description
// is made at once and the signal is emitted later on the main thread.
void LocalPlanningCoordinator::reportUnusable(const QPointer<LocalPlanningCoordinator> &self,
                                            const LocalPlanningJournalError &error)
{
    if (error.kind != LocalPlanningJournalError::Kind::InvalidState)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, description = error.description()] {
            if (self)
                Q_EMIT self->journalUnusable(description);
        },
        Qt::QueuedConnection);
}

Result<void, LocalPlanningJournalError> LocalPlanningCoordinator::startFreshJournal()
{
    // Without a bridge there is no journal to replace yet, which is reported as a missing entry.
    if (!m_bridge)
        return Failure {LocalPlanningJournalError {LocalPlanningJournalError::Kind::MissingEntry, {}, std::nullopt}};
    const Result<void, LocalPlanningJournalError> fresh = m_bridge->journal().startFresh();
    if (fresh) {
        // The next pass sets the fresh journal's baseline.
        m_settledInputs.reset();
        // The issue shown so far concerned the journal that was just replaced or an earlier pass,
        // and the requested pass will report anew.
        setIssue(std::nullopt);
        requestSync();
    }
    return fresh;
}

void LocalPlanningCoordinator::markCommitted(const std::shared_ptr<LocalPlanningBridge> &bridge,
                                             const QPointer<LocalPlanningCoordinator> &self, const QString &id)
{
    // The entry is marked even when the coordinator is gone, since the shared bridge is enough for
    // that; only the issue and the request need the coordinator. A failed mark is shown but does
    // not hold back the pass, because the store has written its change by then.
    const Result<void, LocalPlanningJournalError> marked = bridge->journal().markCommitted(id);
    if (!self)
        return;
    if (!marked)
        self->setIssue(marked.error().description());
    self->requestSync();
}

void LocalPlanningCoordinator::installScheduleAndOrderHooks()
{
    const std::shared_ptr<LocalPlanningBridge> bridge = m_bridge;
    const QPointer<LocalPlanningCoordinator> self(this);

    // The context and the payloads are all made before begin(), so a failure in any of them
    // refuses the change without leaving an open journal entry.
    m_services->schedules.setPlanningJournal(
        [bridge,
         self](const QList<ScheduleStore::SyncRecord> &before,
               const QList<ScheduleStore::SyncRecord> &after) -> Result<ScheduleStore::JournalCompletion, QString> {
            // With the coordinator gone there are no observed histories to continue, and the
            // context is built from the two row lists alone.
            const LocalPlanningScheduleContext::Histories observed =
                self ? self->observedScheduleHistories() : LocalPlanningScheduleContext::Histories();
            const Result<LocalPlanningScheduleContext, PlanningStoreError> context =
                LocalPlanningScheduleContext::build(before, after, observed);
            if (!context)
                return Failure {context.error().description()};
            const Result<QByteArray, JsonEncodeError> beforePayload =
                LocalPlanningPayloads::schedules(LocalPlanningPayloads::sortedSchedules(before));
            const Result<QByteArray, JsonEncodeError> afterPayload =
                LocalPlanningPayloads::schedules(LocalPlanningPayloads::sortedSchedules(after));
            // Picks the error of the side that failed. When both failed it is the one of the rows
            // before the change.
            if (!beforePayload || !afterPayload)
                return Failure {(beforePayload ? afterPayload.error() : beforePayload.error()).description()};
            const Result<QByteArray, PlanningStoreError> contextPayload = context->encoded();
            if (!contextPayload)
                return Failure {contextPayload.error().description()};
            const Result<QString, LocalPlanningJournalError> id = bridge->journal().begin(
                LocalPlanningDomains::schedules.toString(), *beforePayload, *afterPayload, *contextPayload);
            if (!id) {
                reportUnusable(self, id.error());
                return Failure {id.error().description()};
            }
            return ScheduleStore::JournalCompletion(
                [bridge, self, id = *id, edits = context->edits] {
                    // The edits join the observed histories only once the store reports its write,
                    // so a change that is not written leaves no revision behind. They replace
                    // older entries of the same key, and the next change builds on them.
                    if (self) {
                        for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit)
                            self->m_observedScheduleHistories.insert(edit.key(), edit.value());
                    }
                    markCommitted(bridge, self, id);
                },
                // The store kept the rows it had: the entry settles as not written.
                [bridge, before = *beforePayload] {
                    std::ignore = bridge->journal().commit(LocalPlanningDomains::schedules.toString(), before);
                });
        });

    m_services->listIcons.setPlanningJournal([bridge, self](const QStringList &current,
                                                            const QStringList &next) -> Result<JournalTicket, QString> {
        const Result<QByteArray, JsonEncodeError> beforePayload = LocalPlanningPayloads::order(current);
        const Result<QByteArray, JsonEncodeError> afterPayload = LocalPlanningPayloads::order(next);
        if (!beforePayload || !afterPayload)
            return Failure {(beforePayload ? afterPayload.error() : beforePayload.error()).description()};
        // The list order has no histories to carry, so its entry gets an empty context.
        const Result<QString, LocalPlanningJournalError> id =
            bridge->journal().begin(LocalPlanningDomains::order.toString(), *beforePayload, *afterPayload, {});
        if (!id) {
            reportUnusable(self, id.error());
            return Failure {id.error().description()};
        }
        // The id and the earlier payload are copied into the callbacks, which run after this
        // function has returned.
        return JournalTicket {[bridge, self, id = *id] { markCommitted(bridge, self, id); },
                              // The store kept the order it had: the entry settles as not written.
                              [bridge, before = *beforePayload] {
                                  std::ignore = bridge->journal().commit(LocalPlanningDomains::order.toString(), before);
                              }};
    });
}

QCoro::Task<> LocalPlanningCoordinator::installLinksHook()
{
    const std::shared_ptr<LocalPlanningBridge> bridge = m_bridge;
    const QPointer<LocalPlanningCoordinator> self(this);
    // Runs on the link store's thread; the coordinator is reached on the main thread only.
    LinkStore::PlanningJournal hook =
        [bridge, self](const LinksData &before,
                       const LinksData &after) -> Result<JournalTicket, LinkStoreCore::JournalRefusal> {
        const Result<QByteArray, JsonEncodeError> beforePayload =
            LocalPlanningPayloads::links(LocalPlanningPayloads::normalizedLinks(before.links, before.transcriptNoteIDs));
        const Result<QByteArray, JsonEncodeError> afterPayload =
            LocalPlanningPayloads::links(LocalPlanningPayloads::normalizedLinks(after.links, after.transcriptNoteIDs));
        if (!beforePayload || !afterPayload)
            return Failure {LinkStoreCore::JournalRefusal {
                (beforePayload ? afterPayload.error() : beforePayload.error()).description(), std::nullopt}};
        const Result<QString, LocalPlanningJournalError> id =
            bridge->journal().begin(LocalPlanningDomains::links.toString(), *beforePayload, *afterPayload, {});
        if (!id) {
            reportUnusable(self, id.error());
            return Failure {LinkStoreCore::JournalRefusal {id.error().description(), std::nullopt}};
        }
        // Does not go through markCommitted(), which uses the coordinator directly. The journal is
        // marked on the calling thread, and only the text of a failure is passed on to the main
        // thread.
        return JournalTicket {[bridge, self, id = *id] {
                                  const Result<void, LocalPlanningJournalError> marked =
                                      bridge->journal().markCommitted(id);
                                  const std::optional<QString> failure =
                                      marked ? std::nullopt : std::optional(marked.error().description());
                                  QMetaObject::invokeMethod(
                                      QCoreApplication::instance(),
                                      [self, failure] {
                                          // Tested inside the posted call and not before posting,
                                          // because the coordinator can be destroyed while the
                                          // call waits in the queue.
                                          if (!self)
                                              return;
                                          if (failure)
                                              self->setIssue(failure);
                                          self->requestSync();
                                      },
                                      Qt::QueuedConnection);
                              },
                              [bridge, before = *beforePayload] {
                                  std::ignore = bridge->journal().commit(LocalPlanningDomains::links.toString(), before);
                              }};
    };
    // Awaited, so that hookIn() goes on only after the link store has dealt with the new hook.
    auto installing = m_services->links.store().setPlanningJournal(std::move(hook));
    co_await installing;
}

QCoro::Task<> LocalPlanningCoordinator::loopPass()
{
    // The coordinator can be destroyed during a wait. After each wait in this function the pointer
    // is therefore tested before a member is used.
    const QPointer<LocalPlanningCoordinator> self(this);
    if (!m_prepared) {
        auto preparing = prepare();
        const bool prepared = co_await preparing;
        if (!self)
            co_return;
        if (!prepared) {
            // Every way out with the coordinator still alive rearms the timer once. A return that
            // forgot this would end the loop until something else scheduled it.
            m_timer.scheduleLoop(PlanningPassTimer::loopPeriodSeconds);
            co_return;
        }
    }
    auto round = syncRound();
    co_await round;
    if (self)
        m_timer.scheduleLoop(PlanningPassTimer::loopPeriodSeconds);
}

void LocalPlanningCoordinator::requestSync()
{
    m_timer.request();
}

void LocalPlanningCoordinator::finishRound()
{
    // The pass is marked as ended before a repeat is asked for, so the new request does not meet a
    // coordinator that still counts as running. The wish for a repeat is a single flag: several of
    // them during one round lead to one further request.
    setRunning(false);
    if (m_repeatRequested) {
        m_repeatRequested = false;
        requestSync();
    }
}

QCoro::Task<LinkStore::State> LocalPlanningCoordinator::readLinks()
{
    LinkStore &store = m_services->links.store();
    // The state is asked for only after the load has ended, so the answer does not come from a
    // store that is still empty.
    auto loading = store.loadIfNeeded();
    co_await loading;
    auto reading = store.state();
    co_return co_await reading;
}

QString LocalPlanningCoordinator::eventChoiceLabel(const PlanningCandidate &candidate) const
{
    // Events often share a title, so an event shows its longer label when one is held. An event
    // without a label, and a candidate of any other kind, shows its plain title.
    if (candidate.reference.kind == PreviewObjectKind::Event) {
        const auto label = m_eventChoiceLabels.constFind(candidate.reference.key);
        if (label != m_eventChoiceLabels.cend())
            return *label;
    }
    return candidate.title;
}

QCoro::Task<> LocalPlanningCoordinator::applyCloudReference(PreviewObjectKind kind, QString key,
                                                          PlanningCandidate candidate)
{
    static const QString cloudPrefix = u"cloud:"_s;
    // Only a key with this prefix names an object to confirm. The comparison of kinds keeps, for
    // example, a note from being bound to a task.
    if (!m_bridge || !key.startsWith(cloudPrefix) || candidate.reference.kind != kind)
        co_return;
    // The store gets the id without the six characters of the prefix: "cloud:abc" confirms the
    // candidate for "abc".
    auto confirming = m_bridge->store().confirmCandidate(key.mid(cloudPrefix.size()), candidate);
    const Result<void, PlanningStoreError> confirmed = co_await confirming;
    if (!confirmed) {
        setIssue(confirmed.error().description());
        co_return;
    }
    // Runs after the confirmation has succeeded, so the round can already work with the new
    // binding.
    auto round = syncRound();
    co_await round;
}

QCoro::Task<> LocalPlanningCoordinator::resolvePendingEventEdit(EventIdentityJournal::Receipt receipt,
                                                              PlanningCandidate candidate)
{
    // A receipt that already has its end state is no longer pending, and only an event can supply
    // one.
    if (!m_services || receipt.after || candidate.reference.kind != PreviewObjectKind::Event)
        co_return;
    StoreGateway &storeGateway = m_services->storeGateway;
    EventIdentityJournal &journal = storeGateway.identityJournal();
    const Result<EventIdentityJournal::State, EventIdentityJournal::Error> state = journal.load();
    if (!state) {
        setIssue(state.error().description());
        co_return;
    }

    const EventPtr event = storeGateway.resolveEvent(candidate.reference.key);
    const std::optional<EventLinkIdentity> identity =
        event ? EventLinkIdentity::of(*event) : std::optional<EventLinkIdentity>();
    // The receipt and the candidate may be older than the journal and the calendar. The receipt
    // must still stand in the journal unchanged, and the event found now must agree with the
    // candidate in identity, calendar, external id, occurrence and provider class. The order of
    // the tests matters: an identity exists only where an event was found, so the event is
    // dereferenced last.
    const bool matches = state->receipts.contains(receipt) && identity &&
        identity->encoded() == candidate.reference.key && candidate.calendarID == identity->calendarID &&
        candidate.externalID == identity->externalID && candidate.occurrence == identity->occurrence &&
        providerClass(event->calendar()->source.type) == candidate.providerClass;
    if (!matches) {
        setIssue(errorDescription(PlanningError::UnsupportedRecord));
        co_return;
    }

    // The new end state takes its identity from the event just resolved, and its provider class
    // and title from the chosen candidate.
    const Result<void, EventIdentityJournal::Error> updated = journal.updateReceipt(
        receipt.id, EventIdentityJournal::Endpoint {*identity, candidate.providerClass, candidate.title});
    if (!updated) {
        setIssue(updated.error().description());
        co_return;
    }
    auto round = syncRound();
    co_await round;
}

} // namespace talvor
