#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "notes/model/NotesSearchIndex.h"

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

QList<LocalNoteDocument> documents(int count)
{
    QList<LocalNoteDocument> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString body = QStringLiteral("<div>Note %1</div>").arg(i);
        while (body.size() < 10'240)
            body += QStringLiteral("<div>Meeting notes, item %1: the plan <b>for</b> the week &amp; the budget.</div>")
                        .arg(i);
        list.append({QStringLiteral("note-%1").arg(i), QStringLiteral("talvor-inbox"), QStringLiteral("Note %1").arg(i),
                     body, 1, Date(700'000'000), Date(700'000'000 + i), std::nullopt});
    }
    return list;
}

// Filling the index from every note: plain text and stamp per note, 10 KB bodies.
void BM_SearchIndexRebuild(benchmark::State &state)
{
    const QList<LocalNoteDocument> notes = documents(int(state.range(0)));
    NotesSearchIndex index;
    for (auto _ : state)
        waitForTask(index.rebuild(notes));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchIndexRebuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// One keystroke's search over a snapshot of the index: every note scored, the 60 best cut into
// hits. "budget" occurs in every body; "quarterly" in none, so every body is scanned in full.
void BM_NoteSearchKeystroke(benchmark::State &state)
{
    NotesSearchIndex index;
    waitForTask(index.rebuild(documents(int(state.range(0)))));
    const QList<SearchableNote> snapshot = waitForTask(index.searchSnapshot());
    const QString query = state.range(1) == 0 ? QStringLiteral("budget") : QStringLiteral("quarterly review");
    for (auto _ : state)
        benchmark::DoNotOptimize(noteSearchHits(snapshot, query, {}));
    state.SetLabel(query.toStdString());
}
BENCHMARK(BM_NoteSearchKeystroke)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// The excerpt of one hit, as cut for each of the at most 60 hits of a query.
void BM_SearchSnippet(benchmark::State &state)
{
    const QString text = QString(QStringLiteral("the plan for the week and the budget ")).repeated(270);
    for (auto _ : state)
        benchmark::DoNotOptimize(searchSnippet(text, QStringLiteral("weekly budgets"), 80));
}
BENCHMARK(BM_SearchSnippet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv);
}
