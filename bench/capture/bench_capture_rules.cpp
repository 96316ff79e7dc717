#include "capture/rules/CaptureParser.h"

#include <QFile>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// 1000 typed phrases in Russian and English: tasks with days, times, ranges, lengths and
// repeats, single and in pairs.
QStringList phrases()
{
    const QStringList tasks{u"встреча с Олегом"_s, u"купить хлеб"_s,     u"созвон с командой"_s, u"напомни позвонить маме"_s,
                            u"call with Maya"_s,   u"buy groceries"_s,   u"dentist appointment"_s, u"remind me to pay rent"_s,
                            u"отчёт руководителю"_s, u"team sync"_s};
    const QStringList days{u"завтра"_s, u"в пятницу"_s, u"послезавтра"_s, u"tomorrow"_s, u"next Monday"_s,
                           u"через 3 дня"_s, u"5 марта"_s, u"May 3rd"_s, u"on the weekend"_s, u""_s};
    const QStringList times{u"в 10"_s, u"at 5 pm"_s, u"с 10 до 12"_s, u"from 3 to 5"_s, u"в 7 вечера"_s,
                            u"at 9:30"_s, u"на 45 минут"_s, u"for 1.5 hours"_s, u"каждую неделю"_s, u"every 2 weeks"_s};
    QStringList made;
    for (int i = 0; i < 1000; ++i) {
        QString phrase = tasks[i % 10] + u' ' + days[(i / 10) % 10] + u' ' + times[(i / 100) % 10];
        if (i % 7 == 0)
            phrase += u", а потом в 15 созвон"_s;
        made.append(phrase);
    }
    return made;
}

// The typed phrases of the quick-add corpus, Russian and English.
QStringList quickAddPhrases()
{
    QFile file(QStringLiteral(QUICK_ADD_PHRASES));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList phrases;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            phrases.append(QString::fromUtf8(line));
    }
    return phrases;
}

} // namespace

// The rule drafts of the quick-add corpus, one phrase after another on one thread: its items
// per second are the phrases read per second.
static void BM_QuickAddPhrases(benchmark::State &state)
{
    const CaptureParser parser;
    const Date now = *parser.calendar().date(2025, 3, 12, 14, 20);
    const QStringList texts = quickAddPhrases();
    if (texts.isEmpty()) {
        state.SkipWithError("the phrase corpus is missing");
        return;
    }
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(parser.ruleDrafts(text, now));
    }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_QuickAddPhrases)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The rule drafts of each of 1000 phrases; the counters give the median and the worst
// phrase, each phrase timed by its median over the iterations.
static void BM_RuleDraftsPerPhrase(benchmark::State &state)
{
    const CaptureParser parser;
    const Date now = *parser.calendar().date(2025, 3, 12, 14, 20);
    const QStringList texts = phrases();
    std::vector<std::vector<double>> samples(texts.size());
    for (auto _ : state) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(parser.ruleDrafts(texts[i], now));
            samples[i].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::vector<double> perPhrase;
    for (std::vector<double> &phrase : samples) {
        std::nth_element(phrase.begin(), phrase.begin() + phrase.size() / 2, phrase.end());
        perPhrase.push_back(phrase[phrase.size() / 2]);
    }
    std::sort(perPhrase.begin(), perPhrase.end());
    state.counters["median_us"] = perPhrase[perPhrase.size() / 2];
    state.counters["worst_us"] = perPhrase.back();
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_RuleDraftsPerPhrase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole road of a quick-panel question: the summary period, then the date-only period.
static void BM_DateQueries(benchmark::State &state)
{
    const CaptureParser parser;
    const Date now = *parser.calendar().date(2025, 3, 12, 14, 20);
    const QStringList queries{u"что завтра"_s, u"my week"_s, u"schedule next week"_s, u"купить хлеб"_s,
                              u"позвонить завтра"_s};
    for (auto _ : state) {
        for (const QString &query : queries) {
            benchmark::DoNotOptimize(parser.summaryPeriod(query, now));
            benchmark::DoNotOptimize(parser.dateOnlyPeriod(query, now));
        }
    }
    state.SetItemsProcessed(state.iterations() * queries.size());
}
BENCHMARK(BM_DateQueries)->Unit(benchmark::kMicrosecond);
