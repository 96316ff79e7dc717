#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

using Record = ScheduleStore::SyncRecord;

// `count` records as the store exports them, sorted by identifier; every second one is placed.
QList<Record> records(qint64 count, double durationOffset)
{
    QList<Record> result;
    for (qint64 i = 0; i < count; ++i) {
        const bool placed = i % 2 == 0;
        result.append(Record{QStringLiteral("%1-REMINDER").arg(i, 8, 10, QLatin1Char('0')),
                             placed ? std::optional(Date(800000000 + 900.0 * i)) : std::nullopt,
                             1800 + durationOffset, placed});
    }
    return result;
}

// A schedule store on disk holding `count` rows.
struct Fixture {
    explicit Fixture(qint64 count)
        : local(openLocalObjectStore(false, folder.filePath(QStringLiteral("Slot.sqlite")))),
          store(local.context, local.status, [this] { return local.context->save(); }, {}, Clock::system(), diagnostics),
          stored(records(count, 0))
    {
        if (!store.applySyncRecords({}, stored).hasValue())
            qFatal("cannot fill the schedule store");
    }

    QTemporaryDir folder;
    DiagnosticsCenter diagnostics;
    LocalObjectStore local;
    ScheduleStore store;
    QList<Record> stored;
};

} // namespace

// One duration change with the planning journal installed: the before and after exports,
// the journal call and the save of one row.
static void BM_ScheduleWriteWithJournal(benchmark::State &state)
{
    Fixture fixture(state.range(0));
    qint64 journalled = 0;
    fixture.store.setPlanningJournal([&](const QList<Record> &before, const QList<Record> &after) {
        journalled += before.size() + after.size();
        return Result<ScheduleStore::JournalCompletion, QString>(ScheduleStore::JournalCompletion());
    });
    const QString id = fixture.stored[fixture.stored.size() / 2].externalID;
    double duration = 600;
    for (auto _ : state) {
        duration = duration == 600 ? 1200 : 600;
        if (!fixture.store.setDuration(id, duration).hasValue())
            state.SkipWithError("write failed");
        QCoreApplication::sendPostedEvents();
    }
    benchmark::DoNotOptimize(journalled);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScheduleWriteWithJournal)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

static void BM_ScheduleExport(benchmark::State &state)
{
    Fixture fixture(state.range(0));
    for (auto _ : state) {
        auto exported = fixture.store.syncRecords();
        if (!exported || exported->size() != state.range(0))
            state.SkipWithError("export failed");
        benchmark::DoNotOptimize(exported);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScheduleExport)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A planning pass that brings nothing new: every record is matched against the baseline.
static void BM_ScheduleApplyUnchanged(benchmark::State &state)
{
    Fixture fixture(state.range(0));
    for (auto _ : state) {
        auto applied = fixture.store.applySyncRecords(fixture.stored, fixture.stored);
        if (!applied || !*applied)
            state.SkipWithError("apply failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScheduleApplyUnchanged)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A planning pass that changes every row, saved in one transaction.
static void BM_ScheduleApplyAllChanged(benchmark::State &state)
{
    Fixture fixture(state.range(0));
    const QList<Record> other = records(state.range(0), 60);
    bool flipped = false;
    for (auto _ : state) {
        const QList<Record> &baseline = flipped ? other : fixture.stored;
        const QList<Record> &next = flipped ? fixture.stored : other;
        auto applied = fixture.store.applySyncRecords(baseline, next);
        if (!applied || !*applied)
            state.SkipWithError("apply failed");
        flipped = !flipped;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScheduleApplyAllChanged)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The store's contexts are QObjects and usage events are queued, so a Qt application runs.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
