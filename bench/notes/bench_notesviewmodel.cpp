/*
 * Times two things on generated notes: the notes view model's reload and a cloud sync pass with
 * nothing to do. Both benchmarks first write a notes file through notesFolder and open a
 * LocalNotesStore on its folder. The reload benchmark gives the model a sync that does nothing, so
 * only local work is measured, while the sync benchmark runs NotesCloudSync against a container
 * kept in a local folder. Each checks its outcome, so that a run that skipped the work is reported
 * as an error and not as a fast time.
 */
#include "bench/support/BenchSupport.h"
#include "core/DurableFile.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "notes/store/LocalNotesStore.h"
#include "notes/sync/NotesCloudSync.h"
#include "notes/model/NotesViewModel.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "platform/defaults/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace talvor;

namespace {

const QString inbox = QStringLiteral("talvor-inbox");

// A notes file of `count` notes with bodies of about `bodyBytes`, in its own folder.
QString notesFolder(int count, int bodyBytes)
{
    // The name carries both numbers, because the two benchmarks use the same counts with different
    // bodies: notes-1000-10240 and notes-1000-1024 stay apart.
    const QString folder = bench::home() + QStringLiteral("/notes-%1-%2").arg(count).arg(bodyBytes);
    NotesEnvelope envelope;
    envelope.folders.append({inbox, QStringLiteral("Notes"), 1, Date(700'000'000), Date(700'000'000)});
    for (int i = 0; i < count; ++i) {
        QString html = QStringLiteral("<div>Note %1</div>").arg(i);
        // The size is tested before each paragraph is added, so a body ends at or just past
        // bodyBytes, by less than one paragraph. The text is plain ASCII, so its characters equal
        // its bytes in UTF-8.
        while (html.size() < bodyBytes)
            html += QStringLiteral("<div>Meeting notes, item %1: the plan for the week &amp; the budget.</div>").arg(i);
        envelope.notes.append({QStringLiteral("note-%1").arg(i), inbox, noteTitle(html), html, 1,
                               Date(700'000'000 + i), Date(700'000'000 + i), std::nullopt});
    }
    if (!makeFolder(folder))
        qFatal("cannot make %s", qPrintable(folder));
    bench::writeFile(folder + QStringLiteral("/local-notes-v1.json"), envelope.encoded().value());
    return folder;
}

class NoCloud final : public NotesCloudSyncing {
public:
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> sync(LocalNotesStore &) override
    {
        // Succeeds at once with a default result and never touches the store.
        co_return NotesCloudPassResult();
    }
};

DiagnosticsCenter &diagnostics()
{
    // Built at the first call and kept until the program ends, so it outlives the models that are
    // handed its address.
    static DiagnosticsCenter center;
    return center;
}

// The workspace opening over the notes: folders, every note and the selected folder's list,
// 10 KB bodies. Cold: a new store reads and checks the file first; warm: the store has it.
void BM_NotesViewModelReload(benchmark::State &state)
{
    const QString folder = notesFolder(int(state.range(0)), 10'240);
    const bool cold = state.range(1) != 0;
    UserDefaults defaults(bench::home() + QStringLiteral("/defaults.json"));
    NoCloud cloud;
    auto store = std::make_unique<LocalNotesStore>(folder, QStringLiteral("Notes"));
    auto model = std::make_unique<NotesViewModel>(*store, cloud, defaults,
                                                  NotesViewModel::Options{.diagnostics = &diagnostics()});
    // Not timed. It leaves the store loaded for the warm case; in the cold case this store is
    // dropped before the first measured reload.
    waitForTask(model->reload());
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            // The model was built on a reference to the store, so it has to go before the
            // assignment below destroys that store.
            model.reset();
            store = std::make_unique<LocalNotesStore>(folder, QStringLiteral("Notes"));
            model = std::make_unique<NotesViewModel>(*store, cloud, defaults,
                                                     NotesViewModel::Options{.diagnostics = &diagnostics()});
            state.ResumeTiming();
        }
        waitForTask(model->reload());
    }
    if (model->allNotes().size() != state.range(0))
        state.SkipWithError("not every note was listed");
    state.SetLabel(cold ? "cold" : "warm");
    state.SetComplexityN(state.range(0));
}
// The first argument is the number of notes and the second picks cold (1) or warm (0).
BENCHMARK(BM_NotesViewModelReload)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// A sync pass when nothing changed anywhere: the account checks, the whole documents zone
// listed by fingerprint, the trash zone pulled, nothing downloaded or pushed. 1 KB bodies;
// the first pass, which pushes every note, is not measured.
void BM_NotesSyncNoChange(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QString folder = notesFolder(count, 1'024);
    LocalNotesStore store(folder, QStringLiteral("Notes"));
    const QString cloudFolder = bench::home() + QStringLiteral("/cloud-%1").arg(count);
    NotesCloudSync sync(NotesCloudSync::Options{
        true,
        [cloudFolder]() -> Result<std::unique_ptr<CloudContainer>, CloudError> {
            LocalCloudContainerOptions options;
            options.identifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
            options.dataFolder = cloudFolder;
            options.assetFolder = cloudFolder + QStringLiteral("/assets");
            auto opened = LocalCloudContainer::open(options);
            if (!opened)
                return Failure{opened.error()};
            return std::unique_ptr<CloudContainer>(std::move(opened).value());
        },
        std::nullopt, &Clock::system()});
    auto first = waitForTask(sync.sync(store));
    // The one extra push matches the single folder that notesFolder writes beside the notes: 1,000
    // notes give 1,001.
    if (!first || first->pushedCount != count + 1) {
        state.SkipWithError("the first pass did not push every note");
        return;
    }
    for (auto _ : state) {
        auto pass = waitForTask(sync.sync(store));
        if (!pass || pass->pushedCount != 0 || pass->statusText) {
            state.SkipWithError("the pass found something to do");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
    }
    state.SetComplexityN(count);
}
// A fixed iteration count spares the trial runs the library makes to choose one, each of which
// would repeat the setup and its full first push.
BENCHMARK(BM_NotesSyncNoChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
