#include "reminders/model/ReminderDraftStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <vector>

using namespace talvor;

namespace {

constexpr int keystrokes = 200;
// Every durable write syncs the new file and then its folder (writeFileDurably).
constexpr int fsyncsPerWrite = 2;

// A folder for one burst and a durable write that counts.
struct Burst {
    QTemporaryDir folder;
    int writes = 0;

    ReminderDraftFile::Options options()
    {
        return {folder.filePath(QStringLiteral("reminder-drafts.json")),
                [this](const QByteArray &bytes, const QString &path) {
                    ++writes;
                    return RecoverableJSONFile::writeDurably(bytes, path);
                }};
    }
};

// The draft after `typed` keystrokes into a title, `others` rows already holding drafts.
RecoveredReminderDraft keystroke(int typed, const QString &key = QStringLiteral("row"))
{
    const QString title = QStringLiteral("Call Anna about the lease and the keys ").repeated(6).left(typed);
    return RecoveredReminderDraft{key, key + QStringLiteral(".ics"), title, QStringLiteral("Notes"), std::nullopt,
                                  QStringLiteral("Call Anna"), Date(763000000 + typed)};
}

void prefill(ReminderDraftFile &file, qint64 others)
{
    for (qint64 row = 0; row < others; ++row)
        (void)file.upsert(keystroke(40, QStringLiteral("other-%1").arg(row)));
}

void report(benchmark::State &state, qint64 writes)
{
    const double bursts = double(state.iterations());
    state.counters["writes/burst"] = double(writes) / bursts;
    state.counters["fsyncs/burst"] = double(writes * fsyncsPerWrite) / bursts;
    state.counters["keystrokes/s"] = benchmark::Counter(double(keystrokes) * bursts, benchmark::Counter::kIsRate);
}

QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_reminders_drafts";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

} // namespace

// 200 keystrokes into one row, each upserted as the view model mirrors it, beside `others`
// rows that already hold drafts (the file grows with them).
static void BM_DraftUpsertBurst(benchmark::State &state)
{
    qint64 writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Burst burst;
        ReminderDraftFile file(burst.options());
        prefill(file, state.range(0));
        burst.writes = 0;
        state.ResumeTiming();
        for (int typed = 1; typed <= keystrokes; ++typed) {
            if (!file.upsert(keystroke(typed)))
                state.SkipWithError("an upsert failed");
        }
        writes += burst.writes;
    }
    report(state, writes);
}
BENCHMARK(BM_DraftUpsertBurst)->Arg(0)->Arg(63)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same burst through the serial store, every keystroke queued without waiting and the
// burst awaited through the quit guard's flush.
static void BM_DraftUpsertBurstThroughStore(benchmark::State &state)
{
    application();
    qint64 writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Burst burst;
        ReminderDraftStore store(burst.options());
        (void)QCoro::waitFor(store.loadIfNeeded());
        state.ResumeTiming();
        std::vector<QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>>> queued;
        for (int typed = 1; typed <= keystrokes; ++typed)
            queued.push_back(store.upsert(keystroke(typed)));
        if (!QCoro::waitFor(store.flush()))
            state.SkipWithError("the flush failed");
        for (auto &task : queued) {
            if (!QCoro::waitFor(std::move(task)))
                state.SkipWithError("an upsert failed");
        }
        writes += burst.writes;
    }
    report(state, writes);
}
BENCHMARK(BM_DraftUpsertBurstThroughStore)->Unit(benchmark::kMillisecond)->UseRealTime();
