#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderDraftFile.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/DurableDraftMirror.h"
#include "store/gateway/StoreGateway.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace talvor;

namespace {

constexpr int keystrokes = 200;
// Every durable write syncs the new file and then its folder.
constexpr int fsyncsPerWrite = 2;

// The reminders model over an empty tree with a draft file whose durable writes are counted.
struct Typing {
    explicit Typing(int run)
        : root(QDir(QString::fromLocal8Bit(std::getenv("HOME"))).filePath(QStringLiteral("typing-%1").arg(run))),
          access(std::make_shared<StoreAccess>(root + QStringLiteral("-access.json"), nullptr)),
          storeGateway(diagnostics, options()), local(openLocalObjectStore(false, root + QStringLiteral("-Slot.sqlite"))),
          schedules(
              local.context, local.status, [this] { return local.context->save(); }, {}, Clock::system(),
              diagnostics),
          drafts(ReminderDraftFileOptions{root + QStringLiteral("-drafts/reminder-drafts.json"),
                                          [this](const QByteArray &bytes, const QString &path) {
                                              ++writes;
                                              return RecoverableJSONFile::writeDurably(bytes, path);
                                          }}),
          model({storeGateway, schedules, drafts, diagnostics, nullptr}), mirror(DurableDraftMirror::of(model.drafts()))
    {
        storeGateway.refreshAccess();
    }

    EventStore::Options options()
    {
        (void)access->setStatus(EntityType::Event, AuthorizationStatus::FullAccess);
        (void)access->setStatus(EntityType::Reminder, AuthorizationStatus::FullAccess);
        EventStore::Options options;
        options.root = root;
        options.access = access;
        return options;
    }

    static ReminderEditDraft keystroke(int typed)
    {
        return {QStringLiteral("Call Anna about the lease and the keys ").repeated(6).left(typed),
                QStringLiteral("Notes"), std::nullopt};
    }

    QString root;
    DiagnosticsCenter diagnostics;
    std::shared_ptr<StoreAccess> access;
    StoreGateway storeGateway;
    LocalObjectStore local;
    ScheduleStore schedules;
    int writes = 0;
    ReminderDraftStore drafts;
    RemindersViewModel model;
    DurableDraftMirror &mirror;
};

void report(benchmark::State &state, qint64 writes)
{
    const double bursts = double(state.iterations());
    state.counters["writes/burst"] = double(writes) / bursts;
    state.counters["fsyncs/burst"] = double(writes * fsyncsPerWrite) / bursts;
}

int runs = 0;

} // namespace

// 200 keystrokes typed faster than the disk syncs, mirrored through the sidebar's coalescing
// mirror, until the last text is on disk.
static void BM_TypingBurstCoalesced(benchmark::State &state)
{
    qint64 writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto typing = std::make_unique<Typing>(++runs);
        waitForTask(typing->drafts.loadIfNeeded());
        state.ResumeTiming();
        for (int typed = 1; typed <= keystrokes; ++typed)
            typing->mirror.mirror(Typing::keystroke(typed), QStringLiteral("row"));
        waitForTask(typing->mirror.settled(QStringLiteral("row")));
        waitForTask(typing->model.drafts().draftFileSettled(QStringLiteral("row")));
        writes += typing->writes;
        state.PauseTiming();
        typing.reset();
        state.ResumeTiming();
    }
    report(state, writes);
}
BENCHMARK(BM_TypingBurstCoalesced)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same burst with every keystroke queued to the draft file, as without the mirror.
static void BM_TypingBurstPerKeystroke(benchmark::State &state)
{
    qint64 writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto typing = std::make_unique<Typing>(++runs);
        waitForTask(typing->drafts.loadIfNeeded());
        state.ResumeTiming();
        for (int typed = 1; typed <= keystrokes; ++typed)
            typing->model.drafts().saveDurableDraft(Typing::keystroke(typed), QStringLiteral("row"));
        waitForTask(typing->model.drafts().draftFileSettled(QStringLiteral("row")));
        writes += typing->writes;
        state.PauseTiming();
        typing.reset();
        state.ResumeTiming();
    }
    report(state, writes);
}
BENCHMARK(BM_TypingBurstPerKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// The board's card editor and the sidebar's row editor type through the same mirror: 20
// keystrokes a second, as a quick typist, into a draft file that is full with the drafts of
// other reminders (it keeps at most `ReminderDraftFile::capacity`). Timed is the main thread's part of a keystroke (recording the draft and
// handing it to the mirror); "lag ms" is how long after the last keystroke its text is on disk.
static void BM_PacedTypingIntoAFullDraftFile(benchmark::State &state)
{
    constexpr int paced = 20;
    constexpr int otherDrafts = int(ReminderDraftFile::capacity) - 1;
    qint64 writes = 0;
    double lag = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto typing = std::make_unique<Typing>(++runs);
        waitForTask(typing->drafts.loadIfNeeded());
        for (int other = 0; other < otherDrafts; ++other)
            typing->model.drafts().saveDurableDraft(Typing::keystroke(40), QStringLiteral("other-%1").arg(other));
        waitForTask(typing->model.drafts().draftFileSettled(QStringLiteral("other-%1").arg(otherDrafts - 1)));
        typing->writes = 0;
        QElapsedTimer last;
        for (int typed = 1; typed <= paced; ++typed) {
            state.ResumeTiming();
            const ReminderEditDraft draft = Typing::keystroke(typed);
            (void)typing->model.drafts().inlineDrafts().recordEdit(draft, QStringLiteral("row"), draft, std::nullopt);
            typing->mirror.mirror(draft, QStringLiteral("row"));
            state.PauseTiming();
            last.start();
            if (typed < paced) {
                QEventLoop wait;
                QTimer::singleShot(1000 / paced, &wait, &QEventLoop::quit);
                wait.exec();
            }
        }
        waitForTask(typing->mirror.settled(QStringLiteral("row")));
        waitForTask(typing->model.drafts().draftFileSettled(QStringLiteral("row")));
        lag += double(last.nsecsElapsed()) / 1e6;
        writes += typing->writes;
        typing.reset();
        state.ResumeTiming();
    }
    state.counters["lag ms"] = lag / double(state.iterations());
    state.counters["writes/20 keys"] = double(writes) / double(state.iterations());
}
BENCHMARK(BM_PacedTypingIntoAFullDraftFile)->Unit(benchmark::kMicrosecond)->Iterations(5);

// The draft store runs on its own thread and answers through the event loop.
int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
