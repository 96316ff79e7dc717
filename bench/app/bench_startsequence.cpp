#include "app/AppEnvironment.h"
#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/eventstore/EventStore.h"
#include "tests/support/FakeClock.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <map>
#include <optional>

using namespace talvor;

namespace {

// What every environment of the run shares, dropped before the application goes.
struct World {
    std::shared_ptr<StoreAccess> access = bench::fullAccess(bench::home() + QStringLiteral("/access.json"));
    // Inside the five years of events.
    test::FakeClock clock{Date::fromDateTime(QDateTime(QDate(2025, 3, 3), QTime(8, 0), QTimeZone("Europe/Berlin")))};
    UserDefaults defaults {bench::home() + QStringLiteral("/defaults.json")};
};

std::optional<World> built;

World &world()
{
    if (!built)
        built.emplace();
    return *built;
}

// A tree of `events` events (200 of them series) and 200 reminders, built once per size.
QString tree(int events)
{
    static std::map<int, QString> trees;
    if (auto found = trees.find(events); found != trees.end())
        return found->second;
    const QString root = bench::home() + QStringLiteral("/calendars-%1").arg(events);
    EventStore store(bench::storeOptions(root, world().access));
    const QString calendar = bench::defaultCollectionFolder(store, EntityType::Event);
    const QString list = bench::defaultCollectionFolder(store, EntityType::Reminder);
    QRandomGenerator random(42);
    for (int i = 0; i < events; ++i)
        bench::writeFile(calendar + QStringLiteral("/bench-%1.ics").arg(i),
                         bench::eventFile(i, random, events / 200, QDate(2023, 1, 1)));
    for (int i = 0; i < 200; ++i)
        bench::writeFile(list + QStringLiteral("/task-%1.ics").arg(i), bench::reminderFile(i, QDate(2025, 3, 5)));
    trees.emplace(events, root);
    return root;
}

// A new environment over the tree, from its construction to the end of its start: the widget
// commands, the alarms of the next 14 days mirrored into notifications, the snapshot.
void startOnce(const QString &root)
{
    AppEnvironment::Options options;
    options.defaults = &world().defaults;
    options.clock = &world().clock;
    options.eventStore.root = root;
    options.eventStore.access = world().access;
    options.notifications.stateFilePath = bench::home() + QStringLiteral("/notifications.json");
    options.notifications.authorizer = [](NotificationAuthorizationOptions) -> QCoro::Task<bool> { co_return true; };
    options.bus = QDBusConnection(QStringLiteral("no bus"));
    AppEnvironment environment(options);
    QCoro::Task<bool> allowing = environment.notifications().requestAuthorization();
    waitForTask(allowing);
    QCoro::Task<> starting = environment.start();
    waitForTask(starting);
    benchmark::DoNotOptimize(environment.notifications().center().pendingRequests().size());
}

} // namespace

// The first start over a tree in this process: every file is read and parsed.
static void BM_FirstStart(benchmark::State &state)
{
    const QString root = tree(int(state.range(0)));
    for (auto _ : state)
        startOnce(root);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FirstStart)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A later start in the same process (a second main window, a new environment): what the
// process has parsed is shared.
static void BM_LaterStart(benchmark::State &state)
{
    const QString root = tree(int(state.range(0)));
    startOnce(root);
    for (auto _ : state)
        startOnce(root);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LaterStart)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { built.reset(); });
}
