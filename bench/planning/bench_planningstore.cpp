#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningDatabase.h"
#include "planning/store/PlanningProjection.h"
#include "planning/store/PlanningStoreCore.h"
#include "tests/planning/store/PlanningStateFixtures.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace talvor::test;

namespace {

// A generated state of about `entries` records (three or four per reminder).
PlanningStoreState stateOfSize(qint64 entries)
{
    return generatedPlanning(int(entries / 3)).state;
}

// `state` with one record changed, so that it differs from what the file holds.
PlanningStoreState touched(PlanningStoreState state, qint64 round)
{
    put(state, object(QStringLiteral("bench-%1").arg(round), QStringLiteral("note")), PlanningRecordTypes::object);
    return state;
}

void reportEntries(benchmark::State &state, const PlanningStoreState &planning)
{
    state.counters["entries"] = double(planning.records.size());
    state.SetComplexityN(planning.records.size());
}

} // namespace

// The canonical JSON of the whole state, as every save writes it.
static void BM_EncodeState(benchmark::State &state)
{
    const PlanningStoreState planning = stateOfSize(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(planning.canonicalJson());
    reportEntries(state, planning);
}
BENCHMARK(BM_EncodeState)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A save of a changed state: the equality check, the encoding and the durable write.
static void BM_SaveState(benchmark::State &state)
{
    QTemporaryDir folder;
    PlanningDatabase database(folder.path());
    const PlanningStoreState planning = stateOfSize(state.range(0));
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const PlanningStoreState next = touched(planning, ++round);
        state.ResumeTiming();
        if (!database.save(next))
            state.SkipWithError("the save failed");
    }
    reportEntries(state, planning);
}
BENCHMARK(BM_SaveState)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The first load of a store: the file read and the state decoded.
static void BM_LoadState(benchmark::State &state)
{
    QTemporaryDir folder;
    const PlanningStoreState planning = stateOfSize(state.range(0));
    if (!PlanningDatabase(folder.path()).save(planning))
        state.SkipWithError("the save failed");
    for (auto _ : state) {
        PlanningDatabase database(folder.path());
        if (!database.load())
            state.SkipWithError("the load failed");
    }
    reportEntries(state, planning);
}
BENCHMARK(BM_LoadState)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A batch of 1000 new records (objects, locators and time blocks of 333 reminders) applied
// to a store of `range` entries, saved once.
static void BM_ApplyRecords(benchmark::State &state)
{
    const PlanningStoreState base = stateOfSize(state.range(0));
    QList<PlanningStoreEntry> records;
    for (int i = 0; i < 333; ++i) {
        const QString reference = QStringLiteral("imported-%1").arg(i);
        records.append(entryOf(object(reference, QStringLiteral("reminder")), PlanningRecordTypes::object));
        records.append(entryOf(storeLocator(900000 + i, reference, QStringLiteral("calendar-C1"), reference), PlanningRecordTypes::locator));
        records.append(entryOf(slotV2({revisionV2(900000 + i)}, reference), PlanningRecordTypes::timeBlockV2));
    }
    records.append(entryOf(object(QStringLiteral("imported-last"), QStringLiteral("note")), PlanningRecordTypes::object));
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        PlanningStoreCore core(folder.path());
        if (!core.save(base) || !core.load())
            state.SkipWithError("the base state was not saved");
        PlanningImportBatch batch{records, {}, {}, QStringLiteral("bench-%1").arg(++round), false, {}};
        state.ResumeTiming();
        if (!core.applyRecords(batch))
            state.SkipWithError("the batch was refused");
    }
    state.counters["entries"] = double(base.records.size());
    state.SetItemsProcessed(state.iterations() * records.size());
}
BENCHMARK(BM_ApplyRecords)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The projection of a generated state of `range` reminders with their time blocks and local
// candidates.
static void BM_BuildProjection(benchmark::State &state)
{
    const GeneratedPlanning planning = generatedPlanning(int(state.range(0)));
    for (auto _ : state) {
        const auto projection = PlanningProjection::build(planning.state, planning.localCandidates, {}, planning.missingReferences);
        if (!projection)
            state.SkipWithError("the projection failed");
        benchmark::DoNotOptimize(projection);
    }
    state.counters["entries"] = double(planning.state.records.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildProjection)->Arg(1'000)->Arg(5'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
