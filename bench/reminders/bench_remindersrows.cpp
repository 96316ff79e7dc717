#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "tests/support/FakeClock.h"

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

QByteArray reminderFile(int index)
{
    // Due dates spread over 2025, every fifth with a time, every seventh completed, created
    // in no particular order.
    const QDate due = QDate(2025, 1, 1).addDays(index % 365);
    const QDateTime created(QDate(2024, 1, 1).addDays((index * 37) % 700), QTime(9, 0), Qt::UTC);
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
        QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nCREATED:" +
        created.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + "\r\nSUMMARY:Task " +
        QByteArray::number(index) + "\r\nDESCRIPTION:Notes of task " + QByteArray::number(index) + "\r\n";
    body += index % 5 == 0 ? "DUE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T093000\r\n"
                           : "DUE;VALUE=DATE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    if (index % 7 == 0)
        body += "STATUS:COMPLETED\r\nCOMPLETED:20250101T000000Z\r\n";
    return body + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// The reminders model over a tree of `count` reminders in one list, a fifth of them with a
// stored duration.
struct ReminderScreen {
    explicit ReminderScreen(int count)
        : tree(bench::home() + QStringLiteral("/calendars-%1").arg(count), clock, diagnostics),
          schedules(tree.root + QStringLiteral("-Slot.sqlite"), clock, diagnostics),
          drafts(ReminderDraftFileOptions {tree.root + QStringLiteral("-drafts/reminder-drafts.json")}),
          model({tree.storeGateway, schedules.schedules, drafts, diagnostics, nullptr}, {}, clock)
    {
        QList<ScheduleStore::SyncRecord> lengths;
        for (int i = 0; i < count; ++i) {
            tree.writeItem(EntityType::Reminder, QStringLiteral("task-%1.ics").arg(i), reminderFile(i));
            if (i % 5 == 1)
                lengths.append({QStringLiteral("task-%1").arg(i), std::nullopt, 1800, false});
        }
        schedules.store(lengths);
        tree.storeGateway.refreshAccess();
    }

    // Every row the sidebar shows, built from an empty cache.
    qsizetype buildRows()
    {
        qsizetype withDuration = 0;
        for (const ReminderPtr &reminder : model.unscheduled())
            withDuration += model.rowData(reminder).duration ? 1 : 0;
        return withDuration;
    }

    // Moved by the benchmark past the store's reset throttle before each reload.
    test::FakeClock clock {Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC))};
    DiagnosticsCenter diagnostics;
    bench::GatewayTree tree;
    bench::LocalSchedules schedules;
    ReminderDraftStore drafts;
    RemindersViewModel model;
};

// Built once per size and dropped before the application goes.
bench::BuiltPerSize<ReminderScreen> screens;

// A reload from a reset store: every reminder read, the open ones kept, sorted and counted
// for the badge.
void BM_Reload(benchmark::State &state)
{
    ReminderScreen &s = screens[int(state.range(0))];
    waitForTask(s.model.reload());
    for (auto _ : state) {
        s.clock.advance(1);
        waitForTask(s.model.reload());
    }
    state.counters["open"] = double(s.model.unscheduled().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Reload)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

// What the sidebar waits for after a change: the reload and then every row, each with its
// stored duration, revision and due date.
void BM_LoadRows(benchmark::State &state)
{
    ReminderScreen &s = screens[int(state.range(0))];
    qsizetype withDuration = 0;
    for (auto _ : state) {
        s.clock.advance(1);
        waitForTask(s.model.reload());
        withDuration = s.buildRows();
    }
    state.counters["open"] = double(s.model.unscheduled().size());
    state.counters["timed"] = double(withDuration);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadRows)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

// The rows alone, from an empty cache over a loaded list (the cost a language change pays).
void BM_BuildRows(benchmark::State &state)
{
    ReminderScreen &s = screens[int(state.range(0))];
    waitForTask(s.model.reload());
    for (auto _ : state) {
        state.PauseTiming();
        s.model.setDuration(std::nullopt, QStringLiteral("task-0"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.buildRows());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildRows)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

// The store fetches reminders on worker threads and hands them back through the event loop.
int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { screens.clear(); });
}
