#include "bench/support/BenchSupport.h"
#include "core/DurableFile.h"
#include "notes/store/LocalNotesFile.h"
#include "notes/store/LocalNotesOperations.h"

#include <QDir>

#include <chrono>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {

const QString inbox = QStringLiteral("talvor-inbox");

// A body of about 10 KB: a title line and paragraphs of text.
QString body(int index)
{
    QString text = QStringLiteral("<div>Note %1</div>").arg(index);
    const QString paragraph =
        QStringLiteral("<div>Meeting notes, item %1: the plan for the week &amp; the budget.</div>").arg(index);
    while (text.size() < 10'240)
        text += paragraph;
    return text;
}

// A notes file of `count` notes in its own folder, written once per size.
struct NotesFolder {
    explicit NotesFolder(int count) : folder(bench::home() + QStringLiteral("/notes-%1").arg(count))
    {
        NotesEnvelope envelope;
        envelope.folders.append({inbox, QStringLiteral("Notes"), 1, Date(700'000'000), Date(700'000'000)});
        for (int i = 0; i < count; ++i) {
            const QString html = body(i);
            envelope.notes.append({QStringLiteral("note-%1").arg(i), inbox, noteTitle(html), html, 1,
                                   Date(700'000'000 + i), Date(700'000'000 + i), std::nullopt});
        }
        bytes = envelope.encoded().value();
        if (!writeFileDurably(folder + QStringLiteral("/local-notes-v1.json"), bytes))
            qFatal("cannot write the notes file");
    }

    QString folder;
    QByteArray bytes;
};

bench::BuiltPerSize<NotesFolder> g_folders;

void sizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
}

// Opening the store: reading, decoding and validating the whole file.
void BM_NotesLoad(benchmark::State &state)
{
    const NotesFolder &notes = g_folders[int(state.range(0))];
    for (auto _ : state) {
        LocalNotesFile file(notes.folder, QStringLiteral("Notes"));
        benchmark::DoNotOptimize(file.loadEnvelope().value().notes.size());
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * notes.bytes.size());
}
BENCHMARK(BM_NotesLoad)->Apply(sizes);

// One commit of a changed envelope: the check of the file on disk, the backup and the file.
void BM_NotesCommit(benchmark::State &state)
{
    const NotesFolder &notes = g_folders[int(state.range(0))];
    LocalNotesFile file(notes.folder, QStringLiteral("Notes"));
    NotesEnvelope envelope = file.loadEnvelope().value();
    for (auto _ : state) {
        envelope.storeRevision += 1;
        envelope.notes[0].revision += 1;
        if (!file.commit(envelope, false))
            state.SkipWithError("commit failed");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NotesCommit)->Apply(sizes);

// A note edit as the editor saves it: load (cached), change, title, commit.
void BM_NotesUpdateNote(benchmark::State &state)
{
    const NotesFolder &notes = g_folders[int(state.range(0))];
    LocalNotesFile file(notes.folder, QStringLiteral("Notes"));
    LocalNotesOperations operations(file);
    quint64 revision = operations.note(QStringLiteral("note-0")).value().revision;
    for (auto _ : state) {
        const auto updated = operations.updateNote(QStringLiteral("note-0"), body(int(revision)), revision);
        if (!updated)
            state.SkipWithError("update failed");
        else
            revision = updated->revision;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NotesUpdateNote)->Apply(sizes);

// Encoding the envelope alone, the share of the commit that is not disk work.
void BM_NotesEncode(benchmark::State &state)
{
    const NotesFolder &notes = g_folders[int(state.range(0))];
    LocalNotesFile file(notes.folder, QStringLiteral("Notes"));
    const NotesEnvelope envelope = file.loadEnvelope().value();
    for (auto _ : state)
        benchmark::DoNotOptimize(envelope.encoded().value().size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NotesEncode)->Apply(sizes);

// Writing the file's bytes once, durably: what a commit is measured against.
void BM_NotesWriteFileOnce(benchmark::State &state)
{
    const NotesFolder &notes = g_folders[int(state.range(0))];
    const QString path = notes.folder + QStringLiteral("/write-once.json");
    for (auto _ : state) {
        if (!writeFileDurably(path, notes.bytes))
            state.SkipWithError("write failed");
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * notes.bytes.size());
}
BENCHMARK(BM_NotesWriteFileOnce)->Apply(sizes);

// One commit and one durable write of the same file in turn, so that both meet the same load
// of the machine; "ratio" is the commit's time over the write's.
void BM_NotesCommitAgainstOneWrite(benchmark::State &state)
{
    const NotesFolder &notes = g_folders[int(state.range(0))];
    LocalNotesFile file(notes.folder, QStringLiteral("Notes"));
    NotesEnvelope envelope = file.loadEnvelope().value();
    const QString path = notes.folder + QStringLiteral("/write-once.json");
    double commitSeconds = 0;
    double writeSeconds = 0;
    for (auto _ : state) {
        envelope.storeRevision += 1;
        envelope.notes[0].revision += 1;
        const auto started = std::chrono::steady_clock::now();
        if (!file.commit(envelope, false))
            state.SkipWithError("commit failed");
        const auto committed = std::chrono::steady_clock::now();
        if (!writeFileDurably(path, notes.bytes))
            state.SkipWithError("write failed");
        const auto written = std::chrono::steady_clock::now();
        commitSeconds += std::chrono::duration<double>(committed - started).count();
        writeSeconds += std::chrono::duration<double>(written - committed).count();
    }
    state.counters["ratio"] = commitSeconds / writeSeconds;
}
BENCHMARK(BM_NotesCommitAgainstOneWrite)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarks(argc, argv, [] { g_folders.clear(); });
}
