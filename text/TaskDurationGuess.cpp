/*
 * Suggests how long a task will take from the words of its title. The title and the earlier titles
 * are folded and cut into sets of words; lengths of earlier tasks that share words come first,
 * then a fixed keyword table, then the caller's fallback. The keywords pass through the same
 * folding as the titles, because the comparison is by exact word.
 */
#include "text/TaskDurationGuess.h"

#include "text/TextWords.h"
#include "core/TextFolding.h"

#include <algorithm>

namespace talvor {
namespace {

// Folded the same way as the title words, so that "имейл" and "счёт" can match at all.
QSet<QString> folded(std::initializer_list<const char16_t *> words)
{
    QSet<QString> result;
    for (const char16_t *word : words)
        result.insert(foldedText(QStringView(word)));
    return result;
}

// The groups are alternatives: one word from one of them is enough for the rule to apply.
struct KeywordRule {
    QList<QSet<QString>> groups;
    double seconds;
};

// The groups in the order they are tried; the first rule with a matching group decides.
const QList<KeywordRule> &keywordRules()
{
    // Built and folded on the first call, then only read. The order settles ties: a title with
    // both "call" and "meeting" gets 900, not 3600.
    static const QList<KeywordRule> rules {
        {{folded({u"позвонить", u"позвони", u"звонок", u"созвониться", u"набрать", u"call", u"phone"}),
          folded(
              {u"купить", u"заехать", u"заказать", u"оплатить", u"оплата", u"счет", u"счёт", u"pay", u"buy", u"order"}),
          folded({u"написать", u"ответить", u"письмо", u"почта", u"имейл", u"email", u"mail", u"reply"})},
         900},
        {{folded({u"созвон", u"совещание", u"встреча", u"митинг", u"meeting", u"standup", u"стендап", u"sync"}),
          folded({u"ревью", u"review", u"обзор", u"разбор"}),
          folded({u"обед", u"ланч", u"завтрак", u"ужин", u"lunch", u"dinner", u"breakfast", u"перерыв", u"break"}),
          folded({u"тренировка", u"зал", u"спорт", u"пробежка", u"workout", u"gym", u"run"})},
         3600},
        {{folded({u"прочитать", u"почитать", u"чтение", u"read", u"reading", u"изучить", u"study"})}, 2700},
        {{folded({u"доктор", u"врач", u"стоматолог", u"прием", u"приём", u"doctor", u"dentist", u"appointment"})},
         3600},
        {{folded({u"отчет", u"отчёт", u"документ", u"презентация", u"report", u"deck", u"doc", u"slides"})}, 5400},
    };
    return rules;
}

// A keyword shorter than this could never match, because title words below the limit are dropped;
// entries such as "gym" and "pay" sit exactly on it.
constexpr int minimumWordCharacters = 3;

// Needs at least one sample, since an empty list would be indexed out of range. An even count
// averages the middle pair: 900, 900, 1800, 3600 gives (900 + 1800) / 2 = 1350.
double median(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    if (n % 2 == 1)
        return samples[n / 2];
    return (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

} // namespace

// The result is a set, so a word repeated within one title counts once.
QSet<QString> durationGuessTokens(const QString &text)
{
    QSet<QString> words;
    for (TextWord &word : splitIntoWords(foldedText(text))) {
        if (word.characters >= minimumWordCharacters)
            words.insert(std::move(word.text));
    }
    return words;
}

std::optional<double> keywordDurationGuess(const QSet<QString> &words)
{
    for (const KeywordRule &rule : keywordRules()) {
        const bool matches = std::any_of(rule.groups.begin(), rule.groups.end(),
                                         [&words](const QSet<QString> &group) { return group.intersects(words); });
        if (matches)
            return rule.seconds;
    }
    return std::nullopt;
}

DurationGuess guessTaskDuration(const QString &title, const QList<DurationExample> &history, double fallbackSeconds)
{
    const QSet<QString> words = durationGuessTokens(title);
    if (words.isEmpty())
        return {fallbackSeconds, DurationGuessSource::Fallback};
    QList<double> samples;
    for (const DurationExample &example : history) {
        // Written as a negated comparison so that NaN is skipped along with zero and negative
        // lengths.
        if (!(example.seconds > 0))
            continue;
        // The length is added once per shared word, which gives closer titles more weight in the
        // median. For "team report", an earlier "team report" of 3600 adds two samples and "team
        // lunch" of 1800 adds one, so the median is 3600.
        const qsizetype shared = durationGuessTokens(example.title).intersect(words).size();
        for (qsizetype i = 0; i < shared; ++i)
            samples.append(example.seconds);
    }
    if (!samples.isEmpty())
        return {median(std::move(samples)), DurationGuessSource::History};
    // Reached only when no usable earlier task shares a word, so one related example is enough to
    // overrule the table.
    if (const std::optional<double> keyword = keywordDurationGuess(words))
        return {*keyword, DurationGuessSource::Keyword};
    return {fallbackSeconds, DurationGuessSource::Fallback};
}

} // namespace talvor
