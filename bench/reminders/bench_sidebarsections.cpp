#include "reminders/sidebar/model/SidebarSections.h"
#include "platform/eventstore/CalendarQColor.h"

#include <QHash>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

// `count` open reminders spread over `lists` lists (a few without a list), with their rows
// as the model's cache holds them.
struct Reminders {
    QList<StoreCalendar> lists;
    QList<ReminderPtr> reminders;
    QHash<const Reminder *, ReminderRowData> rows;
    QStringList order;

    Reminders(int count, int listCount)
    {
        for (int i = 0; i < listCount; ++i) {
            StoreCalendar list;
            list.identifier = QStringLiteral("LIST-%1").arg(i, 4, 10, QLatin1Char('0'));
            list.title = QStringLiteral("List %1").arg((i * 7) % listCount);
            list.color = calendarColor(QColor::fromHsv((i * 37) % 360, 160, 220));
            lists.append(list);
            // The user ordered every other list.
            if (i % 2 == 0)
                order.prepend(list.identifier);
        }
        for (int i = 0; i < count; ++i) {
            auto reminder = std::make_shared<Reminder>();
            reminder->setTitle(QStringLiteral("Task %1").arg(i));
            if (i % 97 != 0)
                reminder->setCalendar(lists.at((i * 31) % listCount));
            rows.insert(reminder.get(), ReminderRowData::make(reminder, std::nullopt, std::nullopt));
            reminders.append(reminder);
        }
    }
};

} // namespace

// One rebuild of the sections, as every change of reminders, filter or order runs it: group,
// add the empty lists, rank from the order map, sort.
static void BM_BuildSections(benchmark::State &state)
{
    const Reminders data(int(state.range(0)), int(state.range(1)));
    const ListRanking ranking(data.order);
    const SidebarSectionInput input{data.reminders, true, data.lists,
                                    [&](const ReminderPtr &reminder) { return data.rows.value(reminder.get()); }};
    for (auto _ : state) {
        QList<SidebarSection> sections = buildSidebarSections(input, ranking);
        benchmark::DoNotOptimize(sections);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildSections)
    ->ArgNames({"reminders", "lists"})
    ->Args({1'000, 50})
    ->Args({10'000, 50})
    ->Args({100'000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The ranking map, built once per change of the order.
static void BM_RankLists(benchmark::State &state)
{
    QStringList order;
    for (int i = 0; i < state.range(0); ++i)
        order.append(QStringLiteral("LIST-%1").arg(i));
    for (auto _ : state) {
        ListRanking ranking(order);
        benchmark::DoNotOptimize(ranking);
    }
}
BENCHMARK(BM_RankLists)->Arg(50)->Arg(1'000);

BENCHMARK_MAIN();
