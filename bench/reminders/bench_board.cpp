#include "bench/support/BenchSupport.h"
#include "core/CivilCalendar.h"
#include "platform/eventstore/DateComponents.h"
#include "reminders/board/model/BoardContent.h"
#include "reminders/model/ReminderRowCache.h"

#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace talvor;

namespace {

const Date now = Date::fromDateTime(QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc()));

// `count` open reminders spread over `lists` lists, newest first; two in three have a due date
// within a month of now (floating, as the store reads a due time without a zone).
struct Board {
    Board(int count, int lists)
    {
        for (int index = 0; index < lists; ++index) {
            StoreCalendar list;
            list.identifier = QStringLiteral("list-%1").arg(index);
            list.title = QStringLiteral("List %1").arg(index);
            list.allowedEntityTypes = entityTypeBit(EntityType::Reminder);
            inputs.visibleLists.append(list);
            inputs.order.prepend(list.identifier);
        }
        inputs.hiddenOnBoard.insert(QStringLiteral("list-0"));
        for (int index = 0; index < count; ++index) {
            auto reminder = std::make_shared<Reminder>();
            reminder->setTitle(QStringLiteral("Task %1").arg(index));
            reminder->setCalendar(inputs.visibleLists.at(index % lists));
            if (index % 3 != 0)
                reminder->setDueDateComponents(
                    DateComponents::floatingMinute(now.addingSeconds(double((index * 7919) % (30 * 86400)) - 15 * 86400), zone));
            inputs.unscheduled.append(reminder);
            plain.push_back({index % lists, reminder->dueDateComponents() ? reminder->dueDateComponents()->date(zone)
                                                                          : std::optional<Date>(),
                             count - index});
        }
    }

    // What one reload asks of the board: the content, the five chip counts and the rows of
    // every column under the chosen filter.
    qsizetype rebuild(int generation)
    {
        // As the reminders model builds its rows: in the zone it keeps.
        const BoardContent content(inputs, [this, generation](const QList<ReminderPtr> &reminders) {
            return cache.rows(reminders, generation, [this](const ReminderPtr &r) {
                return ReminderRowData::make(r, std::nullopt, std::nullopt, zone);
            });
        });
        const BoardDays days(now, CivilCalendar());
        qsizetype shown = 0;
        for (qsizetype count : content.counts(days))
            shown += count;
        for (qsizetype column = 0; column < content.columns().size(); ++column)
            shown += content.rows(column, BoardFilter::Today, days).size();
        return shown;
    }

    // The floor of a reload: the same rows as plain structs grouped into the shown lists'
    // columns, sorted newest first, the five filters counted and Today's rows gathered.
    qsizetype plainRebuild() const
    {
        const qsizetype lists = inputs.visibleLists.size();
        // Every list but the hidden first one has a column.
        std::vector<std::vector<const PlainRow *>> columns(lists - 1);
        for (const PlainRow &row : plain) {
            if (row.list != 0)
                columns[row.list - 1].push_back(&row);
        }
        const BoardDays days(now, CivilCalendar());
        BoardCounts counts{};
        qsizetype shown = 0;
        for (std::vector<const PlainRow *> &column : columns) {
            std::stable_sort(column.begin(), column.end(),
                             [](const PlainRow *a, const PlainRow *b) { return a->created > b->created; });
            counts.at(qsizetype(BoardFilter::All)) += qsizetype(column.size());
            std::vector<const PlainRow *> today;
            for (const PlainRow *row : column) {
                const std::optional<BoardFilter> filter = days.narrowestFilter(row->due);
                if (filter)
                    ++counts.at(qsizetype(*filter));
                if (filter == BoardFilter::Today)
                    today.push_back(row);
            }
            shown += qsizetype(today.size());
        }
        for (qsizetype count : counts)
            shown += count;
        return shown;
    }

    struct PlainRow {
        int list;
        std::optional<Date> due;
        qint64 created;
    };

    BoardContent::Inputs inputs;
    std::vector<PlainRow> plain;
    ReminderRowCache cache;
    QTimeZone zone = QTimeZone::systemTimeZone();
};

Board &board(const benchmark::State &state)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Board>> built;
    std::unique_ptr<Board> &made = built[{int(state.range(0)), int(state.range(1))}];
    if (!made)
        made = std::make_unique<Board>(int(state.range(0)), int(state.range(1)));
    return *made;
}

} // namespace

// Seconds per call of `pass`, over at least a fifth of a second.
template<typename Pass> double secondsPerCall(Pass pass)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    qint64 calls = 0;
    do {
        benchmark::DoNotOptimize(pass());
        ++calls;
    } while (Clock::now() - start < std::chrono::milliseconds(200));
    return std::chrono::duration<double>(Clock::now() - start).count() / double(calls);
}

// A reload tick with the rows already in the model's cache (the sidebar built them). The
// counters give the plain-struct floor of the same work and the tick's multiple of it.
static void BM_BoardRebuildWarm(benchmark::State &state)
{
    Board &b = board(state);
    b.rebuild(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.rebuild(1));
    const double tick = secondsPerCall([&b] { return b.rebuild(1); });
    const double floor = secondsPerCall([&b] { return b.plainRebuild(); });
    state.counters["floor_ms"] = floor * 1000;
    state.counters["x_floor"] = tick / floor;
}
BENCHMARK(BM_BoardRebuildWarm)->ArgsProduct({{1000, 10000, 100000}, {5, 50}})->Unit(benchmark::kMillisecond);

// A reload tick after a change: every row, with its due date, built again.
static void BM_BoardRebuildCold(benchmark::State &state)
{
    Board &b = board(state);
    int generation = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.rebuild(++generation));
}
BENCHMARK(BM_BoardRebuildCold)->ArgsProduct({{1000, 10000, 100000}, {5, 50}})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
