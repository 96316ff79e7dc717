#include "bench/support/BenchSupport.h"
#include "core/async/BlockingWait.h"
#include "notes/records/NoteHtml.h"
#include "notes/records/NotesSearchIndex.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <sys/resource.h>
#include <cmath>
#include <map>
#include <vector>

using namespace talvor;

namespace {

// A made-up language: 20,000 words of two to eleven letters, drawn with Zipf frequencies (the
// word of rank r about 1/r as often as the commonest), as words are in real notes.
class Vocabulary {
public:
    static constexpr int size = 20'000;

    Vocabulary()
    {
        QRandomGenerator random(42);
        QSet<QString> seen;
        while (m_words.size() < size) {
            QString word;
            const int length = 2 + int(random.bounded(10));
            for (int i = 0; i < length; ++i)
                word += QChar(u'a' + random.bounded(26));
            if (!seen.contains(word)) {
                seen.insert(word);
                m_words.append(word);
            }
        }
        double total = 0;
        for (int rank = 1; rank <= size; ++rank)
            m_cumulative.push_back(total += 1.0 / rank);
    }

    const QString &word(int rank) const { return m_words.at(rank); }

    const QString &draw(QRandomGenerator &random) const
    {
        const double at = random.generateDouble() * m_cumulative.back();
        const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), at);
        return m_words.at(int(std::min<qsizetype>(it - m_cumulative.begin(), size - 1)));
    }

private:
    QStringList m_words;
    std::vector<double> m_cumulative;
};

const Vocabulary &vocabulary()
{
    static const Vocabulary words;
    return words;
}

// Notes of about 8 KB of HTML: paragraphs of sentences of 5 to 20 drawn words, a title of three.
QList<LocalNoteDocument> documents(int count)
{
    static std::map<int, QList<LocalNoteDocument>> made;
    if (const auto it = made.find(count); it != made.end())
        return it->second;
    const Vocabulary &words = vocabulary();
    QRandomGenerator random(7);
    QList<LocalNoteDocument> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString title = words.draw(random) + u' ' + words.draw(random) + u' ' + words.draw(random);
        QString body;
        while (body.size() < 8'192) {
            body += QStringLiteral("<div>");
            for (int sentence = 0; sentence < 3; ++sentence) {
                const int length = 5 + int(random.bounded(16));
                QString text = words.draw(random);
                text[0] = text[0].toUpper();
                for (int w = 1; w < length; ++w)
                    text += (random.bounded(8) == 0 ? QStringLiteral(", <b>") + words.draw(random) + QStringLiteral("</b>")
                                                    : u' ' + words.draw(random));
                body += text + QStringLiteral(". ");
            }
            body += QStringLiteral("</div>");
        }
        list.append({QStringLiteral("note-%1").arg(i), QStringLiteral("talvor-inbox"), title, body, 1,
                     Date(700'000'000), Date(700'000'000 + i), std::nullopt});
    }
    made.emplace(count, list);
    return list;
}

// The resident memory of the process, in MiB, once the allocator has given back what it keeps
// free (the fill's helpers leave freed memory in their threads' arenas).
double residentMiB()
{
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// The processor time of every thread of the process so far, in seconds: on a busy machine the
// work a fill does, apart from how long it waits for a processor.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The size of the notes' plain texts in UTF-8, in MiB.
double plainTextMiB(const QList<LocalNoteDocument> &notes)
{
    double bytes = 0;
    for (const LocalNoteDocument &note : notes)
        bytes += double(plainTextFromHTML(note.bodyHTML).toUtf8().size());
    return bytes / (1024 * 1024);
}

QString databasePath(int count)
{
    return bench::home() + QStringLiteral("/cache/notes-search-%1.sqlite").arg(count);
}

// The size of the index at `path` with the files beside it that it keeps (its parts), in MiB.
double indexMiB(const QString &path)
{
    const QFileInfo file(path);
    double bytes = 0;
    for (const QFileInfo &kept : file.dir().entryInfoList({file.fileName() + u'*'}, QDir::Files))
        bytes += double(kept.size());
    return bytes / (1024 * 1024);
}

// The anchor of a fill: the plain text of every body, as any index of the texts must read it.
void BM_ReadPlainTexts(benchmark::State &state)
{
    const QList<LocalNoteDocument> notes = documents(int(state.range(0)));
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const LocalNoteDocument &note : notes)
            total += plainTextFromHTML(note.bodyHTML).size();
        benchmark::DoNotOptimize(total);
    }
    state.counters["cpu_s"] = processCpuSeconds() - cpuBefore;
    state.counters["texts_MiB"] = plainTextMiB(notes);
}
BENCHMARK(BM_ReadPlainTexts)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Filling the index from every note into a file that holds none of them: the first start.
void BM_SearchIndexRebuild(benchmark::State &state)
{
    const QList<LocalNoteDocument> notes = documents(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QDir().mkpath(bench::home() + QStringLiteral("/cache"));
        const QString path = databasePath(-1);
        QFile::remove(path);
        {
            NotesSearchIndex index(path);
            const double cpuBefore = processCpuSeconds();
            state.ResumeTiming();
            waitForTask(index.rebuild(notes));
            state.PauseTiming();
            state.counters["cpu_s"] = processCpuSeconds() - cpuBefore;
            state.counters["file_MiB"] = indexMiB(path);
        }
        state.ResumeTiming();
    }
    state.counters["texts_MiB"] = plainTextMiB(notes);
}
BENCHMARK(BM_SearchIndexRebuild)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Filling the index at a later start, from a file that holds every note already.
void BM_SearchIndexRefill(benchmark::State &state)
{
    const QList<LocalNoteDocument> notes = documents(int(state.range(0)));
    const QString path = databasePath(int(state.range(0)));
    QDir().mkpath(bench::home() + QStringLiteral("/cache"));
    {
        NotesSearchIndex index(path);
        waitForTask(index.rebuild(notes));
    }
    for (auto _ : state) {
        NotesSearchIndex index(path);
        waitForTask(index.rebuild(notes));
    }
}
BENCHMARK(BM_SearchIndexRefill)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The queries of the keystroke benchmark: every prefix of two letters and more of a common
// word (rank 60), of a rare one (rank 5,000), and of a word no note holds.
QStringList typedQueries(int kind)
{
    const QString word = kind == 0 ? vocabulary().word(60) : kind == 1 ? vocabulary().word(5'000) : QStringLiteral("qzxjvkqw");
    QStringList prefixes;
    for (qsizetype length = 2; length <= word.size(); ++length)
        prefixes.append(word.left(length));
    return prefixes;
}

// One keystroke's search: the time is that of each prefix typed in turn, averaged.
void BM_NoteSearchKeystroke(benchmark::State &state)
{
    const int count = int(state.range(0));
    const QList<LocalNoteDocument> notes = documents(count);
    const double before = residentMiB();
    QDir().mkpath(bench::home() + QStringLiteral("/cache"));
    NotesSearchIndex index(databasePath(count));
    waitForTask(index.rebuild(notes));
    const double held = residentMiB() - before;
    const QStringList queries = typedQueries(int(state.range(1)));
    qint64 hits = 0;
    for (auto _ : state) {
        for (const QString &query : queries)
            hits += waitForTask(index.search(query, {})).hits.size();
    }
    state.SetItemsProcessed(state.iterations() * queries.size());
    state.counters["per_key"] =
        benchmark::Counter(double(state.iterations() * queries.size()) / 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["hits_per_key"] = double(hits) / double(std::max<qint64>(1, state.iterations() * queries.size()));
    state.counters["held_MiB"] = held;
    state.counters["rss_MiB"] = residentMiB();
    state.counters["texts_MiB"] = plainTextMiB(notes);
    state.SetLabel(queries.last().toStdString());
}
BENCHMARK(BM_NoteSearchKeystroke)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->Args({30000, 0})
    ->Args({30000, 1})
    ->Args({30000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A search for two words typed whole, at 10,000 notes: two common words, and a word of one
// letter before a common one (many words end like the first, so the notes that hold the second
// are read to see what stands before it).
void BM_NoteSearchTwoWords(benchmark::State &state)
{
    const QList<LocalNoteDocument> notes = documents(10000);
    NotesSearchIndex index(databasePath(10000));
    waitForTask(index.rebuild(notes));
    const QString query = state.range(0) == 0 ? vocabulary().word(60) + u' ' + vocabulary().word(61).left(3)
                                              : QStringLiteral("a ") + vocabulary().word(60).left(4);
    for (auto _ : state)
        benchmark::DoNotOptimize(waitForTask(index.search(query, {})).hits.size());
    state.SetLabel(query.toStdString());
}
BENCHMARK(BM_NoteSearchTwoWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
