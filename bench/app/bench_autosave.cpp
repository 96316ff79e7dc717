#include "app/AppEnvironment.h"
#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/eventstore/EventStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"
#include "reminders/sidebar/model/RemindersSidebarModel.h"
#include "store/gateway/StoreEditorRevision.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace talvor;

namespace {

// The events beside the reminders, as a calendar of a few years holds them.
constexpr int eventCount = 2000;

qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The CPU of the calling thread: the window's, where the benchmark runs.
double windowCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// A tree of `reminders` open reminders in one list beside `eventCount` events.
QString tree(int reminders, const std::shared_ptr<StoreAccess> &access)
{
    const QString root = bench::home() + QStringLiteral("/autosave-%1").arg(reminders);
    EventStore store(bench::storeOptions(root, access));
    const QString calendar = bench::defaultCollectionFolder(store, EntityType::Event);
    const QString list = bench::defaultCollectionFolder(store, EntityType::Reminder);
    QRandomGenerator random(42);
    for (int i = 0; i < eventCount; ++i)
        bench::writeFile(calendar + QStringLiteral("/bench-%1.ics").arg(i),
                         bench::eventFile(i, random, 200, QDate(2025, 1, 1)));
    for (int i = 0; i < reminders; ++i)
        bench::writeFile(list + QStringLiteral("/task-%1.ics").arg(i), bench::reminderFile(i, QDate::currentDate().addDays(i % 30)));
    return root;
}

// The window's side of the sidebar, which an autosave does not call on.
class QuietHost final : public RemindersSidebarHost {
public:
    std::optional<QString> contextReminderID() const override { return std::nullopt; }
    void setContextReminderID(const std::optional<QString> &) override {}
    std::optional<QString> editedEventLinkID() const override { return std::nullopt; }
    void closeEventEditor() override {}
    QCoro::Task<bool> deleteReminder(ReminderPtr) override { co_return false; }
    QCoro::Task<bool> linkObjectToReminder(ContextDrag, QString) override { co_return false; }
};

// The whole program's models over a tree, started as a main window starts them, with the
// model of the reminders sidebar the window shows beside the calendar.
struct Desk {
    explicit Desk(int reminders)
        : access(bench::fullAccess(bench::home() + QStringLiteral("/autosave-access-%1.json").arg(reminders))),
          defaults(bench::home() + QStringLiteral("/autosave-defaults-%1.json").arg(reminders)),
          environment(options(tree(reminders, access)))
    {
        QCoro::Task<bool> allowing = environment.notifications().requestAuthorization();
        waitForTask(allowing);
        QCoro::Task<> starting = environment.start();
        waitForTask(starting);
        sidebar = std::make_unique<RemindersSidebarModel>(RemindersSidebarModel::Services {
            environment.reminders(), environment.calendar(), environment.listIcons(), environment.links(), host,
            &environment.toasts()});
        settle();
    }

    AppEnvironment::Options options(const QString &root)
    {
        AppEnvironment::Options options;
        options.defaults = &defaults;
        options.eventStore.root = root;
        options.eventStore.access = access;
        options.notifications.stateFilePath = root + QStringLiteral("-notifications.json");
        options.notifications.authorizer = [](NotificationAuthorizationOptions) -> QCoro::Task<bool> { co_return true; };
        options.bus = QDBusConnection(QStringLiteral("no bus"));
        return options;
    }

    // Runs the event loop until the reload chain after a change has run, or a few seconds.
    void awaitReloadChain()
    {
        QEventLoop loop;
        QObject::connect(&environment.reloadChain(), &ReloadChain::reloadChainFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Lets what a start or a save left running (checks, a planning pass, and what they free on
    // workers after them) end.
    void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
        environment.finishPlanningPass();
        QThreadPool::globalInstance()->waitForDone(10000);
    }

    std::shared_ptr<StoreAccess> access;
    UserDefaults defaults;
    AppEnvironment environment;
    QuietHost host;
    std::unique_ptr<RemindersSidebarModel> sidebar;
};

bench::BuiltPerSize<Desk> desks;

// The saves each benchmark makes: TALVOR_SAVES, else 4.
int saves()
{
    return std::getenv("TALVOR_SAVES") ? std::atoi(std::getenv("TALVOR_SAVES")) : 4;
}

// The longest the main thread went without taking an event, sampled by a 1 ms timer: how late
// a key typed meanwhile would be painted.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.start();
        });
        m_since.start();
        m_timer.start();
    }
    double longestMilliseconds() const { return double(std::max(m_longest, m_since.nsecsElapsed())) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

} // namespace

// One autosave of an inline edit of a reminder's title while `range(0)` reminders are open:
// the revision check, the write, the models showing the saved row (the reminders, the
// sidebar's sections), and the reload chain the store's change signal starts (both models,
// the alarms, the widget snapshot). Timed is the wall from the
// save to the end of that chain; "cpu ms" the process's CPU over it; "window cpu ms" the main
// thread's share of it; "stall ms" the longest the main thread took no event (a key typed then
// waits that long), "later stall ms" the same over the saves after the first (the first chain
// after the start finds the store one change past the edit and reads every reminder again);
// "after ms" the process's CPU in the second and a half after the chain (the planning pass the
// chain asks for); "grown MiB" what the allocator holds after the saves more than before them.
static void BM_AutosaveOneReminder(benchmark::State &state)
{
    Desk &desk = desks[int(state.range(0))];
    RemindersViewModel &model = desk.environment.reminders();
    const qint64 before = allocatedBytes();
    double cpu = 0;
    double after = 0;
    double stall = 0;
    double laterStall = 0;
    double window = 0;
    int typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ReminderPtr reminder = model.unscheduled().value(typed % 7);
        if (!reminder) {
            state.SkipWithError("no reminder shown");
            break;
        }
        const std::optional<ExternalEditRevision> revision = StoreEditorRevision::reminderRevision(*reminder);
        const QString title = QStringLiteral("Task edited %1").arg(++typed);
        const double cpuBefore = processCpuSeconds();
        const double windowBefore = windowCpuSeconds();
        StallProbe probe;
        state.ResumeTiming();
        QCoro::Task<ReminderSaveResult> saving = model.saveReminderEdit(title, QString(), std::nullopt, revision);
        const ReminderSaveResult saved = waitForTask(saving);
        desk.awaitReloadChain();
        state.PauseTiming();
        cpu += processCpuSeconds() - cpuBefore;
        window += windowCpuSeconds() - windowBefore;
        stall = std::max(stall, probe.longestMilliseconds());
        if (typed > 1)
            laterStall = std::max(laterStall, probe.longestMilliseconds());
        if (saved.outcome != ReminderSaveOutcome::Saved && saved.outcome != ReminderSaveOutcome::SavedWithoutMetadata)
            state.SkipWithError("the save failed");
        const double settleBefore = processCpuSeconds();
        desk.settle();
        after += processCpuSeconds() - settleBefore;
        state.ResumeTiming();
    }
    state.counters["cpu ms"] = cpu * 1000 / double(state.iterations());
    state.counters["after ms"] = after * 1000 / double(state.iterations());
    state.counters["window cpu ms"] = window * 1000 / double(state.iterations());
    state.counters["stall ms"] = stall;
    state.counters["later stall ms"] = laterStall;
    state.counters["grown MiB"] = double(allocatedBytes() - before) / (1024.0 * 1024.0);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AutosaveOneReminder)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(saves())->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of an autosave over the same tree: the store's own write of one reminder, as a
// fresh object read for it, with nothing that follows (the models, the reload chain). Timed
// is the write alone; "cpu ms" its CPU. What the write starts runs outside the timing.
static void BM_StoreWritesOneReminder(benchmark::State &state)
{
    Desk &desk = desks[int(state.range(0))];
    EventStore &store = desk.environment.storeGateway().store();
    double cpu = 0;
    int typed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ReminderPtr shown = desk.environment.reminders().unscheduled().value(typed % 7);
        const ReminderPtr reminder =
            shown ? std::dynamic_pointer_cast<Reminder>(store.calendarItem(shown->calendarItemIdentifier())) : nullptr;
        if (!reminder) {
            state.SkipWithError("no reminder to write");
            break;
        }
        reminder->setTitle(QStringLiteral("Task written %1").arg(++typed));
        const double cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        const Result<void, StoreError> written = store.saveReminder(reminder);
        state.PauseTiming();
        cpu += processCpuSeconds() - cpuBefore;
        if (!written)
            state.SkipWithError("the write failed");
        desk.awaitReloadChain();
        desk.settle();
        state.ResumeTiming();
    }
    state.counters["cpu ms"] = cpu * 1000 / double(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StoreWritesOneReminder)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(saves())->Unit(benchmark::kMillisecond)->UseRealTime();

// How long a user's write holds the window's thread, at once (`range(2)` 0) or awaited (1),
// over the same tree: `range(1)` is the change, 0 a new reminder, 1 a reminder moved to another
// list, 2 a reminder removed, 3 an event moved to another hour. Timed is the call until it gives
// the thread back; "landed ms" the wall until the change is on the disk.
static void BM_WindowThreadOfAWrite(benchmark::State &state)
{
    Desk &desk = desks[int(state.range(0))];
    EventStore &store = desk.environment.storeGateway().store();
    const int change = int(state.range(1));
    const bool awaited = state.range(2) != 0;
    const QList<StoreCalendar> lists = store.calendars(EntityType::Reminder);
    std::optional<StoreCalendar> errands;
    for (const StoreCalendar &list : lists) {
        if (list.title == QLatin1String("Errands"))
            errands = list;
    }
    if (!errands) {
        StoreCalendar created = StoreCalendar::create(EntityType::Reminder, store.sources().first());
        created.title = QStringLiteral("Errands");
        if (!store.saveCalendar(created)) {
            state.SkipWithError("no second list");
            return;
        }
        errands = created;
    }
    double landed = 0;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++made;
        const ReminderPtr shown = desk.environment.reminders().unscheduled().value(made % 7);
        const ReminderPtr reminder =
            shown ? std::dynamic_pointer_cast<Reminder>(store.calendarItem(shown->calendarItemIdentifier())) : nullptr;
        const Date from = Date::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
        const EventPtr event = store.events(from, from.addingSeconds(30 * 86400)).value(made);
        if (!reminder || !event) {
            state.SkipWithError("nothing to change");
            break;
        }
        std::function<Result<void, StoreError>()> now;
        std::function<QCoro::Task<Result<void, StoreError>>()> later;
        if (change == 0) {
            const ReminderPtr added = store.newReminder();
            added->setCalendar(*store.defaultCalendar(EntityType::Reminder));
            added->setTitle(QStringLiteral("Task added %1").arg(made));
            now = [&store, added] { return store.saveReminder(added); };
            later = [&store, added] { return store.saveReminderAsync(added); };
        } else if (change == 1) {
            reminder->setCalendar(*errands);
            now = [&store, reminder] { return store.saveReminder(reminder); };
            later = [&store, reminder] { return store.saveReminderAsync(reminder); };
        } else if (change == 2) {
            now = [&store, reminder] { return store.removeReminder(reminder); };
            later = [&store, reminder] { return store.removeReminderAsync(reminder); };
        } else {
            event->setStartDate(event->startDate()->addingSeconds(3600));
            event->setEndDate(event->endDate()->addingSeconds(3600));
            now = [&store, event] { return store.saveEvent(event, Span::ThisEvent); };
            later = [&store, event] { return store.saveEventAsync(event, Span::ThisEvent); };
        }
        QElapsedTimer wall;
        wall.start();
        state.ResumeTiming();
        Result<void, StoreError> written;
        if (awaited) {
            QCoro::Task<Result<void, StoreError>> writing = later();
            state.PauseTiming();
            written = waitForTask(writing);
        } else {
            written = now();
            state.PauseTiming();
        }
        landed += double(wall.nsecsElapsed()) / 1e6;
        if (!written)
            state.SkipWithError("the write failed");
        desk.awaitReloadChain();
        desk.settle();
        state.ResumeTiming();
    }
    state.counters["landed ms"] = landed / double(state.iterations());
}
BENCHMARK(BM_WindowThreadOfAWrite)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2, 3}, {0, 1}})
    ->Iterations(saves())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { desks.clear(); });
}
