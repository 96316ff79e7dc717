#include "text/search/SearchDoc.h"
#include "text/search/SearchTerms.h"

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Calendar documents as the calendar model makes them: a title, the title with notes and a
// location, a date around now.
QList<SearchDoc> documents(qint64 count)
{
    const QStringList titles{u"Встреча с Олегом"_s, u"Project review"_s,  u"Созвон с командой"_s, u"Zahnärztin"_s,
                             u"Обед с мамой"_s,     u"Quarterly report"_s, u"Тренировка"_s,        u"Café with Léa"_s,
                             u"Отчёт руководителю"_s, u"Team sync"_s,      u"Стоматолог"_s,        u"Budget planning"_s};
    const QStringList notes{u"обсудить бюджет и сроки"_s, u"bring the slides"_s, u"кабинет 204"_s, u""_s,
                            u"agenda: hiring, roadmap"_s, u"позвонить заранее"_s};
    QList<SearchDoc> made;
    made.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QString title = titles[i % titles.size()] + (i % 3 == 0 ? u" %1"_s.arg(i % 97) : QString());
        const QString &note = notes[(i / 7) % notes.size()];
        made.append({u"event-%1"_s.arg(i), title, note.isEmpty() ? title : title + u". "_s + note,
                     Date(double(i % 1000) * 3600), std::nullopt, false});
    }
    return made;
}

} // namespace

// One keystroke in the quick panel: the query as typed so far, ranked against every document.
static void BM_RankCalendarHitsKeystroke(benchmark::State &state)
{
    const QList<SearchDoc> docs = documents(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchDoc::rankCalendarHits(u"встр"_s, docs, Date(0), 50));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RankCalendarHitsKeystroke)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A two-word query whose longer word goes through the one-edit comparison.
static void BM_RankCalendarHitsTwoWords(benchmark::State &state)
{
    const QList<SearchDoc> docs = documents(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchDoc::rankCalendarHits(u"project reviw"_s, docs, Date(0), 50));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RankCalendarHitsTwoWords)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The full-text fallback: the query's terms counted in every item's text.
static void BM_MatchedTermCount(benchmark::State &state)
{
    const QList<SearchDoc> docs = documents(state.range(0));
    const SearchTermMatcher matcher(searchTokens(u"встреча 10-12"_s).terms);
    for (auto _ : state) {
        int hits = 0;
        for (const SearchDoc &doc : docs)
            hits += matcher.matchedTermCount(doc.text) > 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MatchedTermCount)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
