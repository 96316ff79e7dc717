#include "planning/store/PlanningStore.h"
#include "core/async/BlockingWait.h"
#include "planning/sync/PlanningCloudSync.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TemporaryHome.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace talvor;
using namespace talvor::test;

namespace {

// A temporary home, and the event loop the waits for the sync's tasks run on.
void ensureApplication()
{
    static TemporaryHome home;
    static int argc = 1;
    static char name[] = "bench_planning_planningcloudsync";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// One computer: a planning store in a folder of its own and its sync over the cloud in
// `sharedCloud`, or in a cloud of its own.
struct Device {
    explicit Device(const QString &sharedCloud = QString())
        : cloudFolder(sharedCloud.isEmpty() ? folder.path() + QStringLiteral("/cloud") : sharedCloud),
          cloud([this] {
              LocalCloudContainerOptions options;
              options.identifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
              options.dataFolder = this->cloudFolder;
              options.assetFolder = folder.path() + QStringLiteral("/assets");
              return std::move(LocalCloudContainer::open(options)).value();
          }()),
          store(folder.path() + QStringLiteral("/planning")),
          sync(store, *cloud, BundleInfo::main())
    {
    }

    // Puts `state` into the store as a migrated state with everything still to be sent.
    bool seed(PlanningStoreState state)
    {
        state.migrationDigest = QStringLiteral("bench");
        return bool(waitForTask(store.save(std::move(state))));
    }

    bool runSync() { return bool(waitForTask(sync.start())); }

    QTemporaryDir folder;
    const QString cloudFolder;
    std::unique_ptr<LocalCloudContainer> cloud;
    PlanningStore store;
    PlanningCloudSync sync;
};

// A generated state of about `entries` records: objects, locators, time blocks of both
// versions, aliases, redirects and links.
PlanningStoreState stateOfSize(qint64 entries)
{
    return generatedPlanning(int(entries / 4)).state;
}

// Times the first sync run of a new device per iteration, `seeded` with `planning`; reports
// the records of `planning`.
void timeFirstRuns(benchmark::State &state, const QString &cloudFolder, const PlanningStoreState &seeded,
                   const PlanningStoreState &planning)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(cloudFolder);
        if (!device->seed(seeded))
            state.SkipWithError("the store was not seeded");
        state.ResumeTiming();
        if (!device->runSync())
            state.SkipWithError("the run failed");
        state.PauseTiming();
        device.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(planning.records.size());
    state.SetItemsProcessed(state.iterations() * planning.records.size());
    state.SetComplexityN(planning.records.size());
}

} // namespace

// The first run of a store whose records were never sent, in a cloud of its own: zones
// prepared, nothing to fetch, everything uploaded in batches and confirmed.
static void BM_FirstUpload(benchmark::State &state)
{
    ensureApplication();
    const PlanningStoreState planning = stateOfSize(state.range(0));
    timeFirstRuns(state, QString(), planning, planning);
}
BENCHMARK(BM_FirstUpload)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(2)->UseRealTime();

// The first run of a new computer's empty store against a cloud that holds every record:
// everything fetched, checked and taken over.
static void BM_FirstDownload(benchmark::State &state)
{
    ensureApplication();
    const PlanningStoreState planning = stateOfSize(state.range(0));
    Device first;
    if (!first.seed(planning) || !first.runSync())
        state.SkipWithError("the records were not uploaded");
    timeFirstRuns(state, first.cloudFolder, PlanningStoreState(), planning);
}
BENCHMARK(BM_FirstDownload)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(2)->UseRealTime();
