#include "bench/support/BenchSupport.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/TravelTimeStore.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "store/gateway/HolidayService.h"
#include "tests/support/FakeClock.h"

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

const char *const words[] = {"report", "call", "invoice", "review", "groceries", "dentist", "budget", "slides",
                             "plan", "email", "garden", "tickets", "taxes", "meeting", "notes", "books"};

// Every tenth reminder has no due date and a stored length: a proposal candidate. The others
// are due over four years around now, every seventh completed.
QByteArray reminderFile(int index)
{
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" +
        QByteArray::number(index) + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:" + words[index % 16] + " " +
        words[(index / 16) % 16] + " " + QByteArray::number(index) + "\r\nDESCRIPTION:about the " +
        words[(index / 3) % 16] + "\r\n";
    if (index % 10 != 0) {
        const QDate due = QDate(2023, 3, 1).addDays(index % 1461);
        body += "DUE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T093000\r\n";
    }
    if (index % 7 == 0)
        body += "STATUS:COMPLETED\r\nCOMPLETED:20250101T000000Z\r\n";
    return body + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

QByteArray eventFile(const QByteArray &uid, const QByteArray &start, const QByteArray &rule, const QByteArray &title)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:" + uid +
        "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" + start + "\r\nDURATION:PT30M\r\n" + rule +
        "SUMMARY:" + title + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The calendar model over `reminders` reminders, a daily stand-up over four years and an
// event one and a half years away that only the full-text search reaches.
struct Screen {
    explicit Screen(int reminders)
        : tree(bench::home() + QStringLiteral("/writes-%1").arg(reminders), clock, diagnostics),
          defaults(tree.root + QStringLiteral("-defaults.json")),
          settings(defaults, diagnostics),
          travelTimes(defaults),
          schedules(tree.root + QStringLiteral("-Slot.sqlite"), clock, diagnostics),
          model(tree.storeGateway, schedules.schedules, settings, clock, CivilCalendar(), {}, services())
    {
        QList<ScheduleStore::SyncRecord> lengths;
        for (int i = 0; i < reminders; ++i) {
            tree.writeItem(EntityType::Reminder, QStringLiteral("task-%1.ics").arg(i), reminderFile(i));
            if (i % 10 == 0)
                lengths.append({QStringLiteral("task-%1").arg(i), std::nullopt, double(900 * (1 + i % 4)), false});
        }
        tree.writeItem(
            EntityType::Event, QStringLiteral("standup.ics"),
            eventFile("standup", "20230301T091500", "RRULE:FREQ=DAILY;UNTIL=20270228T235959Z\r\n", "Standup"));
        for (int i = 0; i < 200; ++i) {
            const QByteArray start = QDate(2025, 3, 1).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T1" +
                QByteArray::number(i % 8) + "0000";
            tree.writeItem(
                EntityType::Event, QStringLiteral("event-%1.ics").arg(i),
                eventFile("event-" + QByteArray::number(i), start, {}, QByteArray(words[i % 16]) + " session"));
        }
        tree.writeItem(EntityType::Event, QStringLiteral("offsite.ics"),
                       eventFile("offsite", "20260915T090000", {}, "Quarterly offsite"));
        schedules.store(lengths);
        tree.storeGateway.refreshAccess();
        settings.setSkipWeekends(true);
    }

    CalendarViewModel::Services services()
    {
        CalendarViewModel::Services services;
        services.travelTimes = &travelTimes;
        services.holidays = &holidays;
        services.diagnostics = &diagnostics;
        return services;
    }

    test::FakeClock clock {Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 5), Qt::UTC))};
    DiagnosticsCenter diagnostics;
    HolidayService holidays;
    bench::GatewayTree tree;
    UserDefaults defaults;
    AppSettings settings;
    TravelTimeStore travelTimes;
    bench::LocalSchedules schedules;
    CalendarViewModel model;
};

// Built once per size and dropped before the application goes.
bench::BuiltPerSize<Screen> screens;

// The panel's search of a query that the ranking of the 400 nearest items misses: the
// documents, the ranking, then the full-text search over every event of four years and every
// reminder. `kind` 0: the full-text search finds it; 1: nothing anywhere, so the title search
// runs too.
void BM_SearchFallback(benchmark::State &state)
{
    Screen &built = screens[int(state.range(0))];
    const QString query = state.range(1) == 0 ? QStringLiteral("quarterly offsite") : QStringLiteral("zebra crossing");
    qsizetype hits = waitForTask(built.model.searches().search(query)).size();
    for (auto _ : state)
        hits = waitForTask(built.model.searches().search(query)).size();
    state.counters["hits"] = double(hits);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchFallback)
    ->ArgNames({"reminders", "kind"})
    ->Args({1'000, 0})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Unit(benchmark::kMillisecond);

// A search the ranking answers: the 400 nearest documents built and ranked.
void BM_SearchRanked(benchmark::State &state)
{
    Screen &built = screens[int(state.range(0))];
    qsizetype hits = waitForTask(built.model.searches().search(QStringLiteral("budget"))).size();
    for (auto _ : state)
        hits = waitForTask(built.model.searches().search(QStringLiteral("budget"))).size();
    state.counters["hits"] = double(hits);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchRanked)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Proposals for the undated reminders with a stored length (a tenth of them) over 14 days,
// every reminder's due time busy.
void BM_ProposeSchedule(benchmark::State &state)
{
    Screen &built = screens[int(state.range(0))];
    qsizetype proposals = waitForTask(built.model.proposeSchedule(14)).size();
    for (auto _ : state)
        proposals = waitForTask(built.model.proposeSchedule(14)).size();
    state.counters["proposals"] = double(proposals);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ProposeSchedule)->ArgName("reminders")->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace

// Each benchmark runs its request once on the store before timing it, so that the store's first
// read of the tree is not counted.
// The store fetches reminders on worker threads and hands them back through the event loop.
int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { screens.clear(); });
}
