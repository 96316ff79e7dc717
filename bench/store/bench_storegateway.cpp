#include "bench/support/BenchSupport.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/StoreAccess.h"
#include "store/gateway/StoreGateway.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <map>

using namespace talvor;

namespace {

std::unique_ptr<DiagnosticsCenter> g_diagnostics;

DiagnosticsCenter &diagnostics()
{
    if (!g_diagnostics)
        g_diagnostics = std::make_unique<DiagnosticsCenter>();
    return *g_diagnostics;
}

EventStore::Options options(const QString &root)
{
    static const std::shared_ptr<StoreAccess> access = bench::fullAccess(bench::home() + QStringLiteral("/access.json"));
    return bench::storeOptions(root, access);
}

// A tree of `series` daily series at different hours of 2025 and 200 single events.
QString seriesTree(int series)
{
    static std::map<int, QString> trees;
    if (auto found = trees.find(series); found != trees.end())
        return found->second;
    const QString root = bench::home() + QStringLiteral("/series-%1").arg(series);
    EventStore store(options(root));
    const QString collection = root + QStringLiteral("/local/") + store.defaultCalendar(EntityType::Event)->identifier.toLower();
    const auto write = [&](const QString &name, int index, const QByteArray &rule, QDate day) {
        QFile file(collection + QLatin1Char('/') + name);
        (void)file.open(QIODevice::WriteOnly);
        const QByteArray start = day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + 'T'
                                 + QByteArray::number(700 + index % 12 * 100).rightJustified(4, '0') + "00";
        const QByteArray end = day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + 'T'
                               + QByteArray::number(730 + index % 12 * 100).rightJustified(4, '0') + "00";
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:" + name.toLatin1()
                   + "@example.com\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" + start
                   + "\r\nDTEND;TZID=Europe/Berlin:" + end + "\r\n" + rule + "SUMMARY:Item " + QByteArray::number(index)
                   + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    };
    for (int i = 0; i < series; ++i)
        write(QStringLiteral("series-%1.ics").arg(i), i, "RRULE:FREQ=DAILY\r\n", QDate(2025, 1, 1));
    for (int i = 0; i < 200; ++i)
        write(QStringLiteral("single-%1.ics").arg(i), i, {}, QDate(2025, 1, 1).addDays(i % 365));
    trees.emplace(series, root);
    return root;
}

Date berlin(QDate day)
{
    return Date::fromDateTime(QDateTime(day, QTime(0, 0), QTimeZone("Europe/Berlin")));
}

// Month browsing: each fetch shows a month the hints have not seen yet, so that every fetch
// records new hints; the hints are at their cap after the first months. `saveEachFetch`
// saves the hints after every fetch, as a store that saves every change would.
void browseMonths(benchmark::State &state, bool saveEachFetch)
{
    const QString root = seriesTree(int(state.range(0)));
    QFile::remove(bench::home() + QStringLiteral("/Talvor/event-lookup-hints-v1.json"));
    StoreGateway service(diagnostics(), options(root));
    service.refreshAccess();
    int month = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        const QDate first = QDate(2025, 1, 1).addMonths(month++ % 12);
        const QList<EventPtr> events = service.events(berlin(first), berlin(first.addMonths(1)));
        if (saveEachFetch)
            service.lookupHints().flush();
        shown = events.size();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["events"] = double(shown);
    state.SetComplexityN(state.range(0));
}

} // namespace

// Fetch, index and record hints; the hints are saved at most once a second.
static void BM_EventsWithIndexing(benchmark::State &state)
{
    browseMonths(state, false);
}
BENCHMARK(BM_EventsWithIndexing)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->Complexity();

// The same with a durable save of the hints after every fetch, for comparison.
static void BM_EventsWithIndexingSavedEachFetch(benchmark::State &state)
{
    browseMonths(state, true);
}
BENCHMARK(BM_EventsWithIndexingSavedEachFetch)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->Complexity();

// The store's fetch of the same months without indexing, for the share of the indexing.
static void BM_StoreFetchAlone(benchmark::State &state)
{
    EventStore store(options(seriesTree(int(state.range(0)))));
    int month = 0;
    for (auto _ : state) {
        const QDate first = QDate(2025, 1, 1).addMonths(month++ % 12);
        benchmark::DoNotOptimize(store.events(berlin(first), berlin(first.addMonths(1))).size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StoreFetchAlone)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { g_diagnostics.reset(); });
}
