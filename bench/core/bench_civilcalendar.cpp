#include "core/CivilCalendar.h"
#include "core/DateFormat.h"

#include <benchmark/benchmark.h>

using namespace talvor;

namespace {
const QLocale germany(QStringLiteral("de_DE"));
const Date start = Date::fromDateTime(QDateTime::fromString(QStringLiteral("2026-01-01T09:30:00+01:00"), Qt::ISODate));
} // namespace

// Day starts and day keys for `n` consecutive days, as a month or agenda view walks them.
static void BM_CivilCalendarWalkDays(benchmark::State &state)
{
    const std::optional<CivilCalendar> calendar = CivilCalendar::inTimeZone(QStringLiteral("Europe/Berlin"), germany);
    for (auto _ : state) {
        Date day = start;
        for (qint64 i = 0; i < state.range(0); ++i) {
            day = calendar->addingDays(calendar->startOfDay(day), 1).value_or(day);
            benchmark::DoNotOptimize(dayKey(day, *calendar));
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CivilCalendarWalkDays)->RangeMultiplier(10)->Range(1'000, 100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

static void BM_CivilCalendarConstruct(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CivilCalendar::inTimeZone(QStringLiteral("Europe/Berlin"), germany));
}
BENCHMARK(BM_CivilCalendarConstruct)->Unit(benchmark::kMicrosecond);

static void BM_DateFormatterFormat(benchmark::State &state)
{
    const DateFormatter formatter(QStringLiteral("EEEE, d MMMM"), QLocale(QStringLiteral("ru_RU")),
                                  *CivilCalendar::inTimeZone(QStringLiteral("Europe/Berlin"), germany));
    Date day = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.format(day));
        day = day.addingSeconds(86400);
    }
}
BENCHMARK(BM_DateFormatterFormat)->Unit(benchmark::kMicrosecond);

// The patterns a start asks for, the month title's and the clock's, in a language not asked
// for before: each run takes the next of the machine's languages, as a start meets its one.
static void BM_StartPatternsInNewLanguage(benchmark::State &state)
{
    static const QList<QLocale> languages = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                                     QLocale::AnyCountry);
    static qsizetype next = 0;
    for (auto _ : state) {
        if (next >= languages.size()) {
            state.SkipWithError("no language left that was not asked for");
            break;
        }
        const QLocale &language = languages.at(next++);
        benchmark::DoNotOptimize(DateTexts::monthTitlePattern(language));
        benchmark::DoNotOptimize(DateTexts::timePattern(language));
    }
}
BENCHMARK(BM_StartPatternsInNewLanguage)->Iterations(100)->Repetitions(3)->Unit(benchmark::kMillisecond);
