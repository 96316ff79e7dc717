#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "platform/eventstore/EventStore.h"
#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/ParseCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <limits>
#include <map>

using namespace talvor;

namespace {

std::unique_ptr<EventStore> openStore(const QString &root, qsizetype firstReadFiles = EventStore::Options().firstReadFiles)
{
    static const std::shared_ptr<StoreAccess> access = bench::fullAccess(bench::home() + QStringLiteral("/access.json"));
    EventStore::Options options = bench::storeOptions(root, access);
    options.firstReadFiles = firstReadFiles;
    return std::make_unique<EventStore>(options);
}

QByteArray utcText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray eventFile(int index, QRandomGenerator &random, int seriesEvery)
{
    const QByteArray uid = "bench-" + QByteArray::number(index) + "@example.com";
    QByteArray body = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20230101T000000Z\r\n";
    // Five years of single events at random hours; every so often a daily or weekly series.
    const QDateTime start(QDate(2023, 1, 1).addDays(random.bounded(5 * 365)), QTime(7 + random.bounded(12), 0), QTimeZone("Europe/Berlin"));
    body += "DTSTART;TZID=Europe/Berlin:" + start.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\n";
    body += "DTEND;TZID=Europe/Berlin:" + start.addSecs(3600).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1() + "\r\n";
    if (seriesEvery > 0 && index % seriesEvery == 0)
        body += (index / seriesEvery) % 2 ? "RRULE:FREQ=DAILY\r\n" : "RRULE:FREQ=WEEKLY;BYDAY=MO,TH\r\n";
    body += "SUMMARY:Event " + QByteArray::number(index) + "\r\nLOCATION:Room " + QByteArray::number(index % 40) + "\r\n";
    body += "LAST-MODIFIED:" + utcText(start.addDays(-3)) + "\r\n";
    body += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    return body;
}

QByteArray reminderFile(int index)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\nBEGIN:VTODO\r\nUID:task-" + QByteArray::number(index)
        + "@example.com\r\nDTSTAMP:20230101T000000Z\r\nSUMMARY:Task " + QByteArray::number(index) + "\r\nDUE;VALUE=DATE:2025"
        + QByteArray::number(1001 + index % 300).right(4) + "\r\nPRIORITY:" + QByteArray::number(index % 10) + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

// A tree with `events` events, 200 of them daily and weekly series, built once per size.
QString eventTree(int events)
{
    static std::map<int, QString> trees;
    if (auto found = trees.find(events); found != trees.end())
        return found->second;
    const QString root = bench::home() + QStringLiteral("/events-%1").arg(events);
    auto store = openStore(root);
    const QString collection = root + QStringLiteral("/local/") + store->defaultCalendar(EntityType::Event)->identifier.toLower();
    QRandomGenerator random(42);
    for (int i = 0; i < events; ++i) {
        QFile file(collection + QStringLiteral("/bench-%1.ics").arg(i));
        (void)file.open(QIODevice::WriteOnly);
        file.write(eventFile(i, random, events / 200));
    }
    trees.emplace(events, root);
    return root;
}

QString reminderTree(int reminders)
{
    const QString root = bench::home() + QStringLiteral("/reminders-%1").arg(reminders);
    if (QDir(root).exists())
        return root;
    auto store = openStore(root);
    const StoreCalendar list = *store->defaultCalendar(EntityType::Reminder);
    const QString collection = root + QStringLiteral("/local/") + list.identifier.toLower();
    for (int i = 0; i < reminders; ++i) {
        QFile file(collection + QStringLiteral("/task-%1.ics").arg(i));
        (void)file.open(QIODevice::WriteOnly);
        file.write(reminderFile(i));
    }
    return root;
}

// Trees of `files` files, each holding five endless series a second apart.
QString floodTree(int files)
{
    const QString root = bench::home() + QStringLiteral("/flood-%1").arg(files);
    if (QDir(root).exists())
        return root;
    auto store = openStore(root);
    const QString collection = root + QStringLiteral("/local/") + store->defaultCalendar(EntityType::Event)->identifier.toLower();
    QByteArray flood = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:bench\r\n";
    for (int i = 0; i < 5; ++i)
        flood += "BEGIN:VEVENT\r\nUID:flood-" + QByteArray::number(i) + "@example.com\r\nDTSTAMP:20250101T000000Z\r\n"
            "DTSTART:20250301T00000" + QByteArray::number(i) + "Z\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Flood\r\nEND:VEVENT\r\n";
    flood += "END:VCALENDAR\r\n";
    for (int i = 0; i < files; ++i) {
        QFile file(collection + QStringLiteral("/flood-%1.ics").arg(i));
        (void)file.open(QIODevice::WriteOnly);
        file.write(flood);
    }
    return root;
}

Date berlin(int year, int month, int day)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone("Europe/Berlin")));
}

void removeIndex(const QString &root)
{
    const QString path = IndexDatabase::pathFor(root);
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// Rewrites one event of a generated tree as sync programs do: a new file renamed over it.
void changeOneFile(const QString &collection, int round)
{
    const QString path = collection + QStringLiteral("/bench-7.ics");
    QFile file(collection + QStringLiteral("/bench-7.ics.tmp"));
    QRandomGenerator random(7);
    (void)file.open(QIODevice::WriteOnly);
    file.write(eventFile(7, random, 0).replace("SUMMARY:", "SUMMARY:Round " + QByteArray::number(round) + " "));
    file.close();
    (void)QFile::remove(path);
    (void)file.rename(path);
}

constexpr int treeSizes[] = {1000, 10000, 50000, 100000};

void treeArguments(benchmark::internal::Benchmark *benchmark)
{
    for (int size : treeSizes)
        benchmark->Arg(size);
}

} // namespace

// A new store over a tree that neither the process nor the index has seen: every file is
// listed, parsed and indexed, then one month is listed.
static void BM_ColdOpen(benchmark::State &state)
{
    const QString root = eventTree(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ParseCache::shared().clear();
        removeIndex(root);
        state.ResumeTiming();
        auto store = openStore(root);
        const QList<EventPtr> events = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
        benchmark::DoNotOptimize(events.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ColdOpen)->Apply(treeArguments)->Unit(benchmark::kMillisecond)->Complexity();

// A new store with the index present and nothing changed, as at a program start: one month,
// parsing only the files of the month (the stat of every other file comes after, on a worker).
static void BM_WarmOpen(benchmark::State &state)
{
    const QString root = eventTree(int(state.range(0)));
    (void)openStore(root)->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    for (auto _ : state) {
        state.PauseTiming();
        ParseCache::shared().clear();
        state.ResumeTiming();
        auto store = openStore(root);
        const QList<EventPtr> events = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
        benchmark::DoNotOptimize(events.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WarmOpen)->Apply(treeArguments)->Unit(benchmark::kMillisecond)->Complexity();

// One file replaced behind an open store, then one month listed by it.
static void BM_ChangedFileThenMonth(benchmark::State &state)
{
    const QString root = eventTree(int(state.range(0)));
    auto store = openStore(root);
    (void)store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    const QString collection = root + QStringLiteral("/local/") + store->defaultCalendar(EntityType::Event)->identifier.toLower();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeOneFile(collection, ++round);
        state.ResumeTiming();
        const QList<EventPtr> events = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
        benchmark::DoNotOptimize(events.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChangedFileThenMonth)->Apply(treeArguments)->Unit(benchmark::kMillisecond)->Complexity();

// A second store over a tree another store already read: parsing is shared.
static void BM_SecondStoreOpen(benchmark::State &state)
{
    const QString root = eventTree(int(state.range(0)));
    auto first = openStore(root);
    (void)first->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    for (auto _ : state) {
        auto store = openStore(root);
        benchmark::DoNotOptimize(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SecondStoreOpen)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity();

// One month of an open store: only the files in or around the month are looked at.
static void BM_WarmMonthQuery(benchmark::State &state)
{
    auto store = openStore(eventTree(int(state.range(0))));
    (void)store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    qint64 occurrences = 0;
    for (auto _ : state) {
        const QList<EventPtr> events = store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
        occurrences = events.size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["occurrences"] = double(occurrences);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WarmMonthQuery)->Apply(treeArguments)->Unit(benchmark::kMillisecond)->Complexity();

// The first read of a month that was read ahead (as a worker reads the shown range at a program
// start): the month's files are looked at again, but neither parsed nor expanded. Beside
// BM_WarmMonthQuery, the same read without the read ahead.
static void BM_MonthAfterReadAhead(benchmark::State &state)
{
    auto store = openStore(eventTree(int(state.range(0))));
    (void)store->events(berlin(2025, 3, 1), berlin(2025, 4, 1));
    for (auto _ : state) {
        state.PauseTiming();
        store->readAhead(berlin(2025, 3, 1), berlin(2025, 4, 1));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->events(berlin(2025, 3, 1), berlin(2025, 4, 1)).size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MonthAfterReadAhead)->Apply(treeArguments)->Unit(benchmark::kMillisecond)->Complexity();

// The first week a start shows over a tree the index never held: the read ahead of the week
// and its read, with the check after them held back as at a start. The read ahead looks at the
// text of a first share of the folder's files, or with the second argument 0 of all of them
// (as before the share); `shown` counts the occurrences the week gave.
static void BM_FirstWeekOfANewTree(benchmark::State &state)
{
    const QString root = eventTree(int(state.range(0)));
    const qsizetype firstReadFiles = state.range(1) != 0 ? EventStore::Options().firstReadFiles : std::numeric_limits<qsizetype>::max();
    const Date monday = berlin(2025, 3, 10);
    const Date sunday = monday.addingSeconds(7 * 86400);
    qint64 shown = 0;
    std::unique_ptr<EventStore> store;
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        ParseCache::shared().clear();
        removeIndex(root);
        state.ResumeTiming();
        store = openStore(root, firstReadFiles);
        store->holdBackCheck();
        store->readAhead(monday, sunday);
        shown = store->events(monday, sunday).size();
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_FirstWeekOfANewTree)
    ->ArgNames({"events", "share"})
    ->ArgsProduct({{1000, 10000, 50000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// A calendar reload of a week of an open store: the store is reset (as the calendar does before
// every reload, which with `sources` 1 also reads the accounts and calendars again) and the
// next week listed, a step further each time.
static void BM_ResetThenWeek(benchmark::State &state)
{
    auto store = openStore(eventTree(int(state.range(0))));
    const bool sources = state.range(1) != 0;
    (void)store->events(berlin(2025, 3, 3), berlin(2025, 3, 10));
    QCoreApplication::processEvents();
    int step = 0;
    qint64 occurrences = 0;
    for (auto _ : state) {
        if (sources)
            store->refreshSources();
        store->reset();
        const Date monday = berlin(2025, 1, 6).addingSeconds(7 * 86400.0 * (step % 20));
        const QList<EventPtr> events = store->events(monday, monday.addingSeconds(7 * 86400));
        occurrences = events.size();
        ++step;
    }
    state.counters["occurrences"] = double(occurrences);
}
BENCHMARK(BM_ResetThenWeek)
    ->ArgNames({"events", "sources"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Every reminder of a warm store.
static void BM_AllReminders(benchmark::State &state)
{
    auto store = openStore(reminderTree(int(state.range(0))));
    (void)waitForTask(store->reminders());
    for (auto _ : state) {
        const QList<ReminderPtr> reminders = waitForTask(store->reminders());
        benchmark::DoNotOptimize(reminders.size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AllReminders)->Arg(10000)->Unit(benchmark::kMillisecond);

// One week of a tree whose files hold series a second apart: a week is answered whole, and only
// the cap per file keeps the query short.
static void BM_FloodedWeek(benchmark::State &state)
{
    auto store = openStore(floodTree(int(state.range(0))));
    qint64 occurrences = 0;
    for (auto _ : state) {
        const QList<EventPtr> events = store->events(berlin(2025, 3, 8), berlin(2025, 3, 15));
        occurrences = events.size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["occurrences"] = double(occurrences);
}
BENCHMARK(BM_FloodedWeek)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
