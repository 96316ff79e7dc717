#include "bench/support/BenchSupport.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "tests/support/FakeClock.h"

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

QByteArray reminderFile(int index)
{
    // Due dates spread over 2025, every fifth reminder with a time, every seventh completed.
    const QDate due = QDate(2025, 1, 1).addDays(index % 365);
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
        QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Task " + QByteArray::number(index) +
        "\r\n";
    body += index % 5 == 0 ? "DUE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T093000\r\n"
                           : "DUE;VALUE=DATE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
    if (index % 7 == 0)
        body += "STATUS:COMPLETED\r\nCOMPLETED:20250101T000000Z\r\n";
    return body + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

QByteArray eventFile(int index)
{
    const QDateTime start(QDate(2025, 1, 1).addDays(index % 365), QTime(8 + index % 10, 0), Qt::UTC);
    const QByteArray stamp = start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    const QByteArray end = start.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:event-" + QByteArray::number(index) +
        "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + stamp + "\r\nDTEND:" + end + "\r\n" +
        (index % 50 == 0 ? "RRULE:FREQ=DAILY\r\n" : "") + "SUMMARY:Event " + QByteArray::number(index) +
        "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The calendar screen over a tree of `reminders` reminders and 2,000 events, a fifth of the
// reminders with a stored length, showing March 2025 as a month.
struct MonthScreen {
    explicit MonthScreen(int reminders)
        : tree(bench::home() + QStringLiteral("/calendars-%1").arg(reminders), clock, diagnostics),
          defaults(tree.root + QStringLiteral("-defaults.json")),
          settings(defaults, diagnostics),
          schedules(tree.root + QStringLiteral("-Slot.sqlite"), clock, diagnostics),
          model(tree.storeGateway, schedules.schedules, settings, clock)
    {
        QList<ScheduleStore::SyncRecord> lengths;
        for (int i = 0; i < reminders; ++i) {
            tree.writeItem(EntityType::Reminder, QStringLiteral("task-%1.ics").arg(i), reminderFile(i));
            if (i % 5 == 1)
                lengths.append({QStringLiteral("task-%1").arg(i), std::nullopt, 1800, true});
        }
        for (int i = 0; i < 2'000; ++i)
            tree.writeItem(EntityType::Event, QStringLiteral("event-%1.ics").arg(i), eventFile(i));
        schedules.store(lengths);
        tree.storeGateway.refreshAccess();
        model.setMode(CalendarViewModel::Mode::Month);
        model.setAnchorDate(clock.now());
    }

    // Moved by the benchmark, so that each reload may or may not find the store's cache older
    // than its reset throttle.
    test::FakeClock clock {Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC))};
    DiagnosticsCenter diagnostics;
    bench::GatewayTree tree;
    UserDefaults defaults;
    AppSettings settings;
    bench::LocalSchedules schedules;
    CalendarViewModel model;
};

// Built once per size and dropped before the application goes.
bench::BuiltPerSize<MonthScreen> screens;

// A month-view reload: every reminder fetched and filtered, the grid's events read, a length
// looked up for every reminder in range. `reset` 1 drops the store's cache before each reload,
// as reloads further apart than its throttle do; 0 reloads a warm store.
void BM_MonthReload(benchmark::State &state)
{
    MonthScreen &screen = screens[int(state.range(0))];
    const bool reset = state.range(1) != 0;
    waitForTask(screen.model.reload());
    for (auto _ : state) {
        if (reset)
            screen.clock.advance(1);
        waitForTask(screen.model.reload());
    }
    state.counters["items"] = double(screen.model.items().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MonthReload)
    ->ArgNames({"reminders", "reset"})
    ->Args({1'000, 0})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

// The store fetches reminders on worker threads and hands them back through the event loop.
int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { screens.clear(); });
}
