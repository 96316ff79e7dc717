#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/state/DurableDraftMirror.h"
#include "store/eventkit/EventKitService.h"

#include <QDir>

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
          eventKit(diagnostics, options()), local(openLocalObjectStore(false, root + QStringLiteral("-Slot.sqlite"))),
          schedules(
              local.context, local.status, [this] { return local.context->save(); }, {}, Clock::system(),
              diagnostics),
          drafts(ReminderDraftFileOptions{root + QStringLiteral("-drafts/reminder-drafts.json"),
                                          [this](const QByteArray &bytes, const QString &path) {
                                              ++writes;
                                              return RecoverableJSONFile::writeDurably(bytes, path);
                                          }}),
          model({eventKit, schedules, drafts, diagnostics, nullptr}), mirror(model.drafts())
    {
        eventKit.refreshAccess();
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
    EventKitService eventKit;
    LocalObjectStore local;
    ScheduleStore schedules;
    int writes = 0;
    ReminderDraftStore drafts;
    RemindersViewModel model;
    DurableDraftMirror mirror;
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

// The draft store runs on its own thread and answers through the event loop.
int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
