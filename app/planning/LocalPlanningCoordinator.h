#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "links/store/LinkStore.h"
#include "planning/bridge/LocalPlanningBridge.h"
#include "planning/bridge/LocalPlanningScheduleContext.h"
#include "app/planning/HeldTaskCandidates.h"
#include "app/planning/KnownMissingReferences.h"
#include "app/planning/LocalObjectCandidates.h"
#include "app/planning/PlanningCoordinatorError.h"
#include "app/planning/PlanningCoordinatorInputs.h"
#include "app/planning/PlanningPassInputs.h"
#include "app/planning/PlanningPassTimer.h"
#include "planning/preview/PreviewObjectKind.h"
#include "planning/preview/PreviewReference.h"
#include "planning/records/SourceDescriptor.h"
#include "planning/store/PlanningCandidate.h"
#include "planning/store/PlanningSource.h"
#include "planning/sync/PlanningCloudSync.h"
#include "platform/cloud/CloudContainer.h"
#include "store/gateway/EventIdentityJournal.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class BundleInfo;
class StoreGateway;
class LinksViewModel;
class ListIconStore;
class RecentlyDeletedStore;
class ScheduleStore;

// What the planning coordinator works with, owned by the application environment, which
// outlives the coordinator's use of them.
struct LocalPlanningCoordinatorServices {
    ScheduleStore &schedules;
    ListIconStore &listIcons;
    LinksViewModel &links;
    StoreGateway &storeGateway;
    RecentlyDeletedStore &recentlyDeleted;
    PlanningNotesSource &notes;
    PlanningScreens screens;
};

struct LocalPlanningCoordinatorOptions {
    using CloudOpener = std::function<Result<std::unique_ptr<CloudContainer>, CloudError>()>;

    // Measures the loop and the request delay; outlives the coordinator.
    const Clock *timerClock = &Clock::monotonic();
    // Dates `lastSync` and the planning records; outlives the coordinator.
    const Clock *wallClock = &Clock::system();
    // Opens the cloud container at the first CalDAV half; the program's own local container
    // when empty.
    CloudOpener openCloud;
};

// Runs planning sync for the whole program. Once started it journals every change of the
// reminder schedules, the reminder list order and the object links before the stores write
// it, and runs one sync pass at once, then 120 s after the end of each loop pass, and 0.5 s
// after the last of a run of requests; passes never overlap, and a pass asked for during one
// runs 0.5 s after it. A pass that would start from the inputs the last completed pass
// started from (the stores' change counts, the journals empty) is left out, except while
// the CalDAV half runs and at least once per five loop periods. It publishes the state of
// planning sync for the settings and offers the repair actions behind them. A build without the program's cloud entitlements or
// identity stays inert: no journal, no loop, no passes. The CalDAV half of a pass runs only
// while the notes CalDAV switch is on. Main thread.
class LocalPlanningCoordinator : public QObject {
    Q_OBJECT

public:
    using Services = LocalPlanningCoordinatorServices;
    using CloudOpener = LocalPlanningCoordinatorOptions::CloudOpener;
    using Options = LocalPlanningCoordinatorOptions;

    // Decides `available` from `bundle`, which outlives the coordinator. Starts nothing.
    explicit LocalPlanningCoordinator(const BundleInfo &bundle, Options options = {}, QObject *parent = nullptr);
    // Waits for the pass under way, turning the event loop without user input; starts no
    // other.
    ~LocalPlanningCoordinator() override;

    bool available() const { return m_available; }

    // The first call on an available coordinator creates the bridge over the "Planning"
    // folder and hooks the journal into the three stores, so that every change they write
    // from then on is journalled; nothing else runs. The program attaches before any step of
    // its start that can write those stores: a change the journal never saw would be undone
    // by the first pass. Failures end in `issue`; `start` tries again. Later calls do nothing.
    QCoro::Task<> attach(Services services);
    // Attaches (with these services, unless attached already), settles the journal against
    // the stores' content and starts the loop, whose first pass runs at once. Failures end in
    // `issue`; when setting up failed the loop tries again on its period. Later calls do
    // nothing.
    QCoro::Task<> start(Services services);

    // A pass 0.5 s from now, in place of any request still waiting.
    void requestSync();
    // One sync pass; while one runs it only asks for one more after it. Failures end in `issue`.
    QCoro::Task<> syncRound();
    // Runs the passes that are due now; the coordinator's timer calls it, and a caller that
    // moved the timer clock may call it at once.
    void fireDueTimers() { m_timer.fireDue(); }

    // The label of a candidate in the matching menus: an event's readable line when there is
    // one, else its title.
    QString eventChoiceLabel(const PlanningCandidate &candidate) const;
    // The user says that the planning object `key` ("cloud:" + its id), of `kind`, is the
    // local `candidate`; the binding is stored and a pass follows.
    QCoro::Task<> applyCloudReference(PreviewObjectKind kind, QString key, PlanningCandidate candidate);
    // The user says that the open identity edit `receipt` ended at the local event
    // `candidate`; the receipt is completed once the event proves to be that candidate, and
    // a pass follows.
    QCoro::Task<> resolvePendingEventEdit(EventIdentityJournal::Receipt receipt, PlanningCandidate candidate);

    // Shows `issue` as the state of planning sync until the next pass ends; the repairs the
    // settings run outside a pass report their failures here.
    void setIssue(const std::optional<QString> &issue)
    {
        assign(m_issue, issue, &LocalPlanningCoordinator::issueChanged);
    }

    // Replaces a planning journal that cannot be used by an empty one, its file kept in the
    // quarantine folder, and asks for a pass; what the journal answered.
    Result<void, LocalPlanningJournalError> startFreshJournal();

    // `written` is what the calendar store holds of a reminder after a write of the program's
    // own that took the store's revision from `before` to `after`: the next pass reads that
    // reminder alone when the store changed by nothing else.
    void followReminderEdit(const Reminder &written, quint64 before, quint64 after)
    {
        m_heldTasks.follow(written, before, after);
    }

    // The bridge, once `start` created it.
    LocalPlanningBridge *bridge() const { return m_bridge.get(); }

    // The published state; each notifies only when it changes.
    bool running() const { return m_running; }
    const std::optional<QString> &issue() const { return m_issue; }
    const std::optional<Date> &lastSync() const { return m_lastSync; }
    const QList<PlanningExtensions::SourceDescriptor> &unresolvedSources() const { return m_unresolvedSources; }
    int unresolvedCount() const { return m_unresolvedCount; }
    int conflicts() const { return m_conflicts; }
    const QList<PlanningSource> &sources() const { return m_sources; }
    const QList<PreviewReference> &unresolvedObjects() const { return m_unresolvedObjects; }
    const QHash<QString, QString> &objectTitles() const { return m_objectTitles; }
    const QList<PlanningCandidate> &localCandidates() const { return m_localCandidates; }
    const QList<EventIdentityJournal::Receipt> &pendingEventEdits() const { return m_pendingEventEdits; }
    const QHash<QString, QString> &eventChoiceLabels() const { return m_eventChoiceLabels; }

Q_SIGNALS:
    // A change of the stores was refused because the planning journal cannot be used;
    // `description` names the file and what to do (startFreshJournal).
    void journalUnusable(const QString &description);
    // A planning journal damaged without a usable backup was kept in quarantine and replaced
    // by a new one; `description` says so and what may be lost.
    void journalReplaced(const QString &description);
    void runningChanged();
    void issueChanged();
    void lastSyncChanged();
    void unresolvedSourcesChanged();
    void unresolvedCountChanged();
    void conflictsChanged();
    void sourcesChanged();
    void unresolvedObjectsChanged();
    void objectTitlesChanged();
    void localCandidatesChanged();
    void pendingEventEditsChanged();
    void eventChoiceLabelsChanged();

private:
    enum class PassEnd { Completed, StopForAnotherPass };
    using PassResult = Result<PassEnd, PlanningCoordinatorError>;

    // Creates the bridge and hooks the journal in, once; whether the bridge is there.
    QCoro::Task<bool> hookIn();
    // Before the first pass of a run: the schedule histories the planning store holds for the
    // reminders it has bound, so that a change journalled before that pass extends them.
    QCoro::Task<> seedObservedHistories();
    // The observed histories, with the seeded ones once the read of the store is done (waited
    // for while it is under way).
    const LocalPlanningScheduleContext::Histories &observedScheduleHistories();
    // Hooks in, then settles the journal against the stores; whether the journal is settled.
    QCoro::Task<bool> prepare();
    void installScheduleAndOrderHooks();
    // Tells journalUnusable, on the main thread, when `error` says the journal cannot be used.
    static void reportUnusable(const QPointer<LocalPlanningCoordinator> &self, const LocalPlanningJournalError &error);
    // On the main thread: marks the journal entry `id` written and asks for a sync pass; a mark
    // that fails becomes the issue shown.
    static void markCommitted(const std::shared_ptr<LocalPlanningBridge> &bridge,
                              const QPointer<LocalPlanningCoordinator> &self, const QString &id);
    QCoro::Task<> installLinksHook();
    // The loop's pass: set up first while that failed, then a pass, then the next in 120 s.
    QCoro::Task<> loopPass();

    QCoro::Task<PassResult> runPass();
    // What the next pass would start from; none when it must run whatever the last one saw:
    // the CalDAV half is on, the planning journal holds committed entries, recreations wait,
    // or a store could not be read.
    QCoro::Task<std::optional<PlanningPassInputs>> passInputs();
    // Whether a pass from `inputs` may be left out.
    bool settled(const std::optional<PlanningPassInputs> &inputs) const;
    // Counts a change the calendar store reported; one that may have come before a pass just
    // left out asks for a pass.
    void onEventStoreChanged();
    // The references of `locators` whose calendar items are gone, asked of the calendar store
    // on a worker thread for the references the last answer does not tell of.
    QCoro::Task<QSet<QString>> missingReferences(QList<LiveLocator> locators);
    // The task candidates of every reminder: those held for the store's revision, else read
    // whole and held.
    QCoro::Task<ScanTasks> scanTasks();
    // The CalDAV half; its error, kept until the end of the pass.
    QCoro::Task<std::optional<PlanningCoordinatorError>> runCloudHalf();
    // The link store's content with its issue, in one turn of the store.
    QCoro::Task<LinkStore::State> readLinks();
    // The three stores now, with the links just read; the schedules and the order are read
    // before the task first waits.
    QCoro::Task<Result<LocalPlanningBridge::Snapshot, PlanningCoordinatorError>> currentSnapshot(LinkStore::Snapshot links);
    // Step 39: the status text of a pass that reached its end.
    QCoro::Task<PassResult> publishStatus(bool eventEditsPending, bool entriesSetAside,
                                          std::optional<PlanningCoordinatorError> cloudError);
    void finishRound();

    // Stores a different value and notifies; an equal one is stored silently.
    template <typename T> void assign(T &field, const T &value, void (LocalPlanningCoordinator::*changed)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    void setRunning(bool running) { assign(m_running, running, &LocalPlanningCoordinator::runningChanged); }

    const BundleInfo &m_bundle;
    const bool m_available;
    const Clock &m_wallClock;
    CloudOpener m_openCloud;

    // Published state.
    bool m_running = false;
    std::optional<QString> m_issue;
    std::optional<Date> m_lastSync;
    QList<PlanningExtensions::SourceDescriptor> m_unresolvedSources;
    int m_unresolvedCount = 0;
    int m_conflicts = 0;
    QList<PlanningSource> m_sources;
    QList<PreviewReference> m_unresolvedObjects;
    QHash<QString, QString> m_objectTitles;
    QList<PlanningCandidate> m_localCandidates;
    QList<EventIdentityJournal::Receipt> m_pendingEventEdits;
    QHash<QString, QString> m_eventChoiceLabels;

    std::optional<Services> m_services;
    // Shared with the journal hooks, which the stores may run after the coordinator is gone.
    std::shared_ptr<LocalPlanningBridge> m_bridge;
    std::unique_ptr<CloudContainer> m_cloudContainer;
    std::unique_ptr<PlanningCloudSync> m_cloud;
    bool m_started = false;
    // Set by the destructor: no pass starts any more.
    bool m_closing = false;
    // The journal was settled against the stores once; until then the loop sets up again.
    bool m_prepared = false;
    bool m_repeatRequested = false;
    // The revision history of each reminder's time block as last seen; the input of every
    // schedule journal entry.
    LocalPlanningScheduleContext::Histories m_observedScheduleHistories;
    // The histories the planning store held at the start, while they are read.
    std::optional<QFuture<LocalPlanningScheduleContext::Histories>> m_seeding;
    PlanningPassTimer m_timer;
    const Clock &m_timerClock;

    // The changes the calendar store reported since the coordinator was attached.
    quint64 m_eventStoreChanges = 0;
    // The inputs of the last completed pass, the status it published and when it started.
    std::optional<PlanningPassInputs> m_settledInputs;
    std::optional<QString> m_settledIssue;
    Date m_settledAt;
    // When a pass was last left out.
    std::optional<Date> m_lastSkip;
    // The last missing-reference answer with what the calendar store was when it was asked:
    // the changes it had reported, the access, and when it was last asked about every
    // locator. It stands while the store reports no change, as a pass left out trusts it to.
    struct AskedMissingReferences {
        KnownMissingReferences answer;
        quint64 changes = 0;
        std::pair<AuthorizationStatus, AuthorizationStatus> access;
        Date wholeAt;
    };
    std::optional<AskedMissingReferences> m_missingAsked;
    // The reminders' task candidates as last read, for the passes while the store is as it was.
    HeldTaskCandidates m_heldTasks {5 * PlanningPassTimer::loopPeriodSeconds};
};

} // namespace talvor
