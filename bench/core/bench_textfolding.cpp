/*
 * Times foldedContains over N generated texts in mixed scripts, searching each for an upper-case
 * word without the dots that the texts' spelling has. The hits are summed so that no call can be
 * dropped.
 */
#include "core/TextFolding.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {
QStringList documents(qint64 count)
{
    const QStringList words{QStringLiteral("Позвонить"), QStringLiteral("счёт"), QStringLiteral("Crème"), QStringLiteral("brûlée"),
                            QStringLiteral("meeting"), QStringLiteral("Straße"), QStringLiteral("日本語"), QStringLiteral("Report")};
    QStringList result;
    for (qint64 i = 0; i < count; ++i) {
        QString text;
        // Steps of 7 through eight words reach each of them within eight steps, so all texts hold
        // the searched word; i only shifts the starting point.
        for (qint64 w = 0; w < 12; ++w)
            text += words[(i * 31 + w * 7) % words.size()] + u' ';
        result.append(text);
    }
    return result;
}
} // namespace

// A search query folded against `n` documents, as the calendar and notes searches do.
static void BM_FoldedContainsDocuments(benchmark::State &state)
{
    const QStringList texts = documents(state.range(0));
    for (auto _ : state) {
        qint64 hits = 0;
        for (const QString &text : texts)
            hits += foldedContains(text, QStringLiteral("СЧЕТ"));
        benchmark::DoNotOptimize(hits);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FoldedContainsDocuments)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
