#include "calendar/model/AutoScheduler.h"
#include "calendar/model/DayLayoutCache.h"
#include "calendar/model/DayOverlapLayout.h"
#include "platform/eventstore/internal/ItemState.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace talvor;

namespace {

// Monday 10 March 2025, 08:00 in Berlin.
Date from()
{
    return Date::fromDateTime(QDateTime(QDate(2025, 3, 10), QTime(8, 0), QTimeZone("Europe/Berlin")));
}

const CivilCalendar &berlin()
{
    static const CivilCalendar calendar = *CivilCalendar::inTimeZone(QStringLiteral("Europe/Berlin"));
    return calendar;
}

// The busy time of `events` events over `spreadDays` days from `from()`: one in a thousand a
// daily series of 15 or 30 minutes expanded into the `days` asked for, the others single
// events between 07:00 and 20:00, 15 to 120 minutes long.
QList<TimeSpan> busyTime(int events, int spreadDays, int days)
{
    QRandomGenerator random(42);
    QList<TimeSpan> busy;
    const Date base = berlin().startOfDay(from());
    for (int i = 0; i < events; ++i) {
        const double length = 60.0 * (15 + 15 * random.bounded(i % 1000 == 0 ? 2 : 8));
        const double hour = 3600.0 * (7 + random.bounded(13)) + 900.0 * random.bounded(4);
        if (i % 1000 == 0) {
            for (int day = 0; day < days; ++day) {
                const Date start = berlin().addingDays(base, day)->addingSeconds(hour);
                busy.append({start, start.addingSeconds(length)});
            }
            continue;
        }
        const int day = random.bounded(spreadDays);
        if (day >= days)
            continue;
        const Date start = berlin().addingDays(base, day)->addingSeconds(hour);
        busy.append({start, start.addingSeconds(length)});
    }
    return busy;
}

QList<AutoScheduler::Task> openReminders(int count)
{
    QRandomGenerator random(7);
    QList<AutoScheduler::Task> tasks;
    for (int i = 0; i < count; ++i)
        tasks.append({QStringLiteral("REMINDER-%1").arg(i), 60.0 * (15 + 15 * random.bounded(8))});
    return tasks;
}

AutoScheduler workday()
{
    AutoScheduler scheduler;
    scheduler.startHour = 9;
    scheduler.endHour = 18;
    scheduler.stepMinutes = 15;
    scheduler.gapAfterTask = 15 * 60;
    return scheduler;
}

// Placing 10,000 open reminders among 5,000 events, spread over a year (a busy calendar: the
// window holds a few hundred of them and every series) or all inside the window (no free time
// is left, and every reminder looks at every span).
void BM_ScheduleReminders(benchmark::State &state)
{
    const int days = int(state.range(0));
    const int spread = int(state.range(1));
    const QList<TimeSpan> busy = busyTime(5'000, spread, days);
    const QList<AutoScheduler::Task> tasks = openReminders(10'000);
    const AutoScheduler scheduler = workday();
    qsizetype placed = 0;
    for (auto _ : state) {
        const QList<AutoScheduler::Assignment> assignments = scheduler.schedule(tasks, busy, from(), days, berlin());
        placed = assignments.size();
        benchmark::DoNotOptimize(placed);
    }
    state.counters["busy"] = double(busy.size());
    state.counters["placed"] = double(placed);
}
BENCHMARK(BM_ScheduleReminders)
    ->ArgNames({"days", "spread"})
    ->Args({14, 365})
    ->Args({21, 365})
    ->Args({14, 14})
    ->Args({21, 21})
    ->Unit(benchmark::kMillisecond);

// The free time alone, as the meeting slot picker asks for it.
void BM_FreeIntervals(benchmark::State &state)
{
    const int days = int(state.range(0));
    const QList<TimeSpan> busy = busyTime(5'000, days, days);
    const AutoScheduler scheduler = workday();
    for (auto _ : state)
        benchmark::DoNotOptimize(scheduler.freeIntervals(busy, from(), days, berlin()).size());
    state.counters["busy"] = double(busy.size());
}
BENCHMARK(BM_FreeIntervals)->Arg(14)->Arg(21)->Unit(benchmark::kMillisecond);

// The free-slot search of a slot proposal over 21 days holding `events` events: the free time,
// then one start on the quarter hour per free stretch until five were found.
void BM_FreeSlotSearch(benchmark::State &state)
{
    const QList<TimeSpan> busy = busyTime(int(state.range(0)), 21, 21);
    const AutoScheduler scheduler = workday();
    qsizetype found = 0;
    for (auto _ : state) {
        QList<Date> starts;
        for (const TimeSpan &span : scheduler.freeIntervals(busy, from(), 21, berlin())) {
            if (starts.size() >= 5)
                break;
            if (const Date start = scheduler.ceilToGrid(span.start); start.addingSeconds(1800) <= span.end)
                starts.append(start);
        }
        found = starts.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["busy"] = double(busy.size());
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FreeSlotSearch)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

PlannedItem event(int index, Date start, double length)
{
    auto made = std::make_shared<Event>();
    ItemAddress address;
    address.calendarIdentifier = QStringLiteral("C1");
    address.fileName = QStringLiteral("event-%1.ics").arg(index);
    address.uid = QStringLiteral("event-%1@example.com").arg(index);
    address.occurrenceDate = start;
    ItemFields fields;
    fields.title = QStringLiteral("Event %1").arg(index);
    fields.start = start;
    fields.end = start.addingSeconds(length);
    StoreCalendar calendar;
    calendar.identifier = QStringLiteral("C1");
    ItemState::load(*made, fields, address, calendar);
    return PlannedItem::event(made);
}

// One cluster of `count` chained items: a start every five minutes, 30 to 90 minutes long,
// every tenth a three-hour block that goes to the background.
QList<PlannedItem> cluster(int count)
{
    QRandomGenerator random(11);
    QList<PlannedItem> items;
    const Date base = from();
    for (int i = 0; i < count; ++i) {
        const double length = i % 10 == 0 ? 3 * 3600.0 : 60.0 * (30 + random.bounded(61));
        items.append(event(i, base.addingSeconds(300.0 * i), length));
    }
    return items;
}

void BM_OverlapLayout(benchmark::State &state)
{
    const QList<PlannedItem> items = cluster(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutOverlaps(items).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OverlapLayout)->Arg(10)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

// A column drawn again within one reload tick.
void BM_CachedColumnLayout(benchmark::State &state)
{
    const QList<PlannedItem> items = cluster(int(state.range(0)));
    DayLayoutCache cache;
    const auto provide = [&items] { return items; };
    cache.layout(from(), 1, provide);
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.layout(from(), 1, provide).size());
}
BENCHMARK(BM_CachedColumnLayout)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    ::setenv("TZ", "Europe/Berlin", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
