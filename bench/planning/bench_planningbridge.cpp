#include "planning/bridge/LocalPlanningBridge.h"
#include "tests/planning/bridge/BridgeFixtures.h"
#include "tests/support/TemporaryHome.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace talvor::test;

namespace {

using Row = ScheduleStore::SyncRecord;

// A temporary home, and the event loop the waits for the bridge's tasks run on.
void ensureApplication()
{
    static TemporaryHome home;
    static int argc = 1;
    static char name[] = "bench_planning_planningbridge";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

QString externalID(qint64 i)
{
    return QStringLiteral("%1-REMINDER").arg(i, 8, 10, QLatin1Char('0'));
}

// `count` schedule rows in code-point order; every second one is placed on the calendar.
QList<Row> rows(qint64 count)
{
    QList<Row> result;
    result.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const bool placed = i % 2 == 0;
        result.append(
            Row {externalID(i), placed ? std::optional(Date(800000000 + 900.0 * i)) : std::nullopt, 1800, placed});
    }
    return result;
}

// The reminders of the rows in ten lists, and the lists.
QList<PlanningCandidate> reminders(qint64 count)
{
    QList<PlanningCandidate> candidates;
    candidates.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        PlanningCandidate candidate;
        candidate.reference = {PreviewObjectKind::Task, externalID(i)};
        candidate.title = QStringLiteral("Task %1").arg(i);
        candidate.calendarID = QStringLiteral("list-%1").arg(i % 10);
        candidate.externalID = externalID(i);
        candidate.providerClass = QStringLiteral("caldav");
        candidate.occurrence = QStringLiteral("single");
        candidates.append(candidate);
    }
    return candidates;
}

QList<PlanningSource> lists()
{
    QList<PlanningSource> sources;
    for (int list = 0; list < 10; ++list)
        sources.append({QStringLiteral("list-%1").arg(list), QStringLiteral("caldav"), QStringLiteral("reminder"),
                        QStringLiteral("List %1").arg(list)});
    return sources;
}

// A computer whose schedule store holds `count` rows, migrated when asked, with the journal
// hook attached.
std::unique_ptr<PlanningComputer> computerWith(qint64 count, bool migrated)
{
    auto computer = std::make_unique<PlanningComputer>();
    if (!computer->schedules->applySyncRecords({}, rows(count)).hasValue())
        qFatal("cannot fill the schedule store");
    if (migrated && !waitForTask(computer->bridge->migrateLegacy(computer->snapshot(), reminders(count), lists())))
        qFatal("the migration failed");
    computer->attachJournal();
    return computer;
}

// Moves one reminder by a quarter of an hour, journalled.
void moveReminder(PlanningComputer &computer, qint64 round)
{
    if (!computer.schedules->setSchedule(externalID(0), Date(800000000 + 900.0 * (round + 1)), 1800, true))
        qFatal("the move failed");
}

} // namespace

// The one-time migration of `rows` schedule rows with their reminders: the backup written,
// the sources registered, the import and the one save of the planning store.
static void BM_LegacyMigration(benchmark::State &state)
{
    ensureApplication();
    const QList<PlanningCandidate> candidates = reminders(state.range(0));
    std::unique_ptr<PlanningComputer> computer;
    for (auto _ : state) {
        state.PauseTiming();
        // The computer of the round before goes while the clock stands.
        computer = computerWith(state.range(0), false);
        const LocalPlanningBridge::Snapshot snapshot = computer->snapshot();
        state.ResumeTiming();
        if (!waitForTask(computer->bridge->migrateLegacy(snapshot, candidates, lists())))
            state.SkipWithError("the migration failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LegacyMigration)
    ->Arg(1'000)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Complexity(benchmark::oN);

// One reminder moved with `rows` rows in the schedule store: the schedule context, both
// payloads encoded, the entry begun, the row saved and the entry marked committed.
static void BM_ReminderMoveJournalled(benchmark::State &state)
{
    ensureApplication();
    const std::unique_ptr<PlanningComputer> computer = computerWith(state.range(0), false);
    LocalPlanningJournal &journal = computer->bridge->journal();
    qint64 round = 0;
    for (auto _ : state) {
        moveReminder(*computer, ++round);
        state.PauseTiming();
        for (const LocalPlanningJournal::Entry &entry : journal.committedEntries().value()) {
            if (!journal.remove(entry))
                state.SkipWithError("cannot empty the journal");
        }
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReminderMoveJournalled)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The replay of that one move into a planning store migrated with `rows` reminders: the
// payloads decoded, the import, the save of the planning state and the entry removed.
static void BM_ReminderMoveReplay(benchmark::State &state)
{
    ensureApplication();
    const std::unique_ptr<PlanningComputer> computer = computerWith(state.range(0), true);
    const QList<PlanningCandidate> candidates = reminders(state.range(0));
    qint64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveReminder(*computer, ++round);
        state.ResumeTiming();
        const auto replayed = waitForTask(computer->bridge->importSnapshot(candidates, lists(), {}));
        if (!replayed || !replayed->isEmpty())
            state.SkipWithError("the replay failed");
    }
    state.counters["records"] = double(computer->planningState().records.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReminderMoveReplay)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
