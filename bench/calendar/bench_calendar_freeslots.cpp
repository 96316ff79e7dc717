#include "bench/support/BenchSupport.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "tests/support/FakeClock.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

// Friday 14 March 2025, 12:00 UTC.
const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC);

// One event of 15 to 120 minutes on one of the 21 days from now, starting between 07:00 and
// 20:00 on a quarter hour.
QByteArray eventFile(int index, QRandomGenerator &random)
{
    const QDateTime start(now.date().addDays(random.bounded(21)), QTime(7 + random.bounded(13), 15 * random.bounded(4)),
                          Qt::UTC);
    const QDateTime end = start.addSecs(60 * (15 + 15 * random.bounded(8)));
    const auto stamp = [](const QDateTime &at) { return at.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1(); };
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:event-" + QByteArray::number(index) +
        "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + stamp(start) + "\r\nDTEND:" + stamp(end) + "\r\nSUMMARY:Event " +
        QByteArray::number(index) + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The calendar over a tree of `events` events in the next 21 days and 200 reminders.
struct FreeSlotScreen {
    explicit FreeSlotScreen(int events)
        : tree(bench::home() + QStringLiteral("/free-%1").arg(events), clock, diagnostics),
          defaults(tree.root + QStringLiteral("-defaults.json")),
          settings(defaults, diagnostics),
          schedules(tree.root + QStringLiteral("-Slot.sqlite"), clock, diagnostics),
          model(tree.storeGateway, schedules.schedules, settings, clock)
    {
        QRandomGenerator random(42);
        for (int i = 0; i < events; ++i)
            tree.writeItem(EntityType::Event, QStringLiteral("event-%1.ics").arg(i), eventFile(i, random));
        for (int i = 0; i < 200; ++i)
            tree.writeItem(EntityType::Reminder, QStringLiteral("task-%1.ics").arg(i),
                           "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
                               QByteArray::number(i) + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Task\r\n"
                               "END:VTODO\r\nEND:VCALENDAR\r\n");
        tree.storeGateway.refreshAccess();
    }

    test::FakeClock clock{Date::fromDateTime(now)};
    DiagnosticsCenter diagnostics;
    bench::GatewayTree tree;
    UserDefaults defaults;
    AppSettings settings;
    bench::LocalSchedules schedules;
    CalendarViewModel model;
};

bench::BuiltPerSize<FreeSlotScreen> screens;

// The slot proposal panel's search: three 30-minute slots in the working time of the next 21
// days, from the store's events and reminders through the scheduler's sweep. `reset` 1 moves
// the clock a second before each search, so that the store drops its cache as a search further
// than its throttle from the last one does; 0 searches a warm store.
void BM_FreeSlotsFromTheStore(benchmark::State &state)
{
    FreeSlotScreen &screen = screens[int(state.range(0))];
    const bool reset = state.range(1) != 0;
    qsizetype found = waitForTask(screen.model.freeSlots(screen.clock.now(), 3, 21, 1800)).size();
    for (auto _ : state) {
        if (reset)
            screen.clock.advance(1);
        found = waitForTask(screen.model.freeSlots(screen.clock.now(), 3, 21, 1800)).size();
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FreeSlotsFromTheStore)
    ->ArgNames({"events", "reset"})
    ->Args({100, 1})
    ->Args({1'000, 1})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { screens.clear(); });
}
