#include "capture/model/QuickPanelModel.h"
#include "text/search/SearchDoc.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Events and reminders as the calendar model indexes them: a title, the title with notes, a
// date around now.
QList<SearchDoc> documents(qint64 count)
{
    const QStringList titles{u"Встреча с Олегом"_s, u"Project review"_s,  u"Созвон с командой"_s, u"Zahnärztin"_s,
                             u"Обед с мамой"_s,     u"Quarterly report"_s, u"Тренировка"_s,        u"Café with Léa"_s,
                             u"Отчёт руководителю"_s, u"Team sync"_s,      u"Стоматолог"_s,        u"Buy milk"_s};
    QList<SearchDoc> made;
    made.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const QString title = titles[i % titles.size()] + (i % 3 == 0 ? u" %1"_s.arg(i % 97) : QString());
        made.append({u"item-%1"_s.arg(i), title, title + u". notes"_s, Date(double(i % 1000) * 3600), std::nullopt,
                     i % 4 == 0});
    }
    return made;
}

} // namespace

// A key press in the panel's search mode: the query changes, the search runs over every item
// and the panel holds the ranked hits.
static void BM_QuickPanelKeyPressToRankedHits(benchmark::State &state)
{
    const QList<SearchDoc> docs = documents(state.range(0));
    QuickPanelServices services;
    const auto ranked = [&docs](QString text) -> QCoro::Task<QList<SearchHit>> {
        co_return SearchDoc::rankCalendarHits(text, docs, Date(0), 50);
    };
    services.searchFullText = [ranked](SearchQuery query) { return ranked(query.terms.join(u' ')); };
    services.searchTitles = ranked;
    QuickPanelModel panel(services, QuickPanelMode::Search);
    const QStringList typed{u"встр"_s, u"встре"_s, u"встреч"_s, u"встреча"_s};
    qsizetype i = 0;
    for (auto _ : state) {
        panel.setQuery(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(panel.hits().size());
    }
    if (panel.hits().isEmpty())
        state.SkipWithError("no hits");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_QuickPanelKeyPressToRankedHits)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
