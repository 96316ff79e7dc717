/*
 * Measures how long the agenda widget takes to turn its shared files into rows, for growing
 * numbers of tasks and pending commands. Each pair of sizes gets a folder filled once through
 * WidgetSharedStore; the provider then finds it through the same bundle and reads it again on
 * every pass.
 */
#include "bench/support/BenchSupport.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "widget/model/AgendaPresentation.h"
#include "widget/model/AgendaProvider.h"

#include <QDir>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

using namespace talvor;

namespace {

// A shared folder of its own per size: a snapshot of `tasks` open reminders due today and
// `commands` command files for them.
struct SharedFolder {
    BundleInfo bundle;

    SharedFolder(int tasks, int commands)
        : bundle(QJsonObject{{QStringLiteral("TalvorWidgetAppGroup"),
                              QStringLiteral("group.bench.%1.%2").arg(tasks).arg(commands)}})
    {
        const WidgetSharedStore store = *WidgetSharedStore::open(bundle);
        // Commands left under the same group name would add to the count being measured, so the
        // folder starts out empty.
        QDir(store.root()).removeRecursively();
        const Date now = Clock::system().now();
        WidgetSnapshot snapshot{now, {}, QStringLiteral("en_US"), true};
        for (int i = 0; i < tasks; ++i) {
            WidgetTask task;
            task.id = QStringLiteral("reminder-%1").arg(i);
            task.title = QStringLiteral("Reminder number %1 of the day").arg(i);
            task.time = now.addingSeconds(i);
            task.isReminder = true;
            task.colorHex = QStringLiteral("#FF9500");
            task.itemIdentifier = QStringLiteral("%1").arg(i);
            task.dueSignature = QStringLiteral("2026:12:17:9:%1:_|Europe/Berlin").arg(i % 60);
            snapshot.tasks.append(task);
        }
        if (!store.writeSnapshot(snapshot))
            qFatal("snapshot not written");
        for (int i = 0; i < commands; ++i) {
            // Commands go round the tasks, each a second older than the last. With 10 tasks and
            // 100 commands, task 3 gets ten, aged 3, 13 and so on to 93 seconds. At least one task
            // is needed, or the modulo divides by zero.
            if (!store.writeCompletion(snapshot.tasks.at(i % tasks), now.addingSeconds(-i)))
                qFatal("command not written");
        }
    }
};

std::map<std::pair<int, int>, std::unique_ptr<SharedFolder>> g_folders;

// One reload of the widget: a new entry from both files and what the large widget shows of it.
void BM_TimelineReload(benchmark::State &state)
{
    const int tasks = int(state.range(0));
    const int commands = int(state.range(1));
    // The reference points into the map, so filling it stores the folder for later calls with the
    // same sizes. This happens before the timed loop.
    std::unique_ptr<SharedFolder> &made = g_folders[{tasks, commands}];
    if (!made)
        made = std::make_unique<SharedFolder>(tasks, commands);
    const AgendaProvider provider(Clock::system(), made->bundle);
    for (auto _ : state) {
        const AgendaEntry entry = provider.entry();
        const AgendaPresentation shown(entry, true, WidgetFamily::Large, QStringLiteral("en_US"));
        benchmark::DoNotOptimize(shown.rows().size());
    }
}
BENCHMARK(BM_TimelineReload)->ArgsProduct({{10, 100, 1000}, {10, 100, 1000}})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { g_folders.clear(); });
}
