/*
 * Ranks calendar items against a typed query. The query is folded once and split into words, then
 * each document folds its own title and text the same way, so that plain string comparison is
 * enough. The score adds one whole-query bonus to the points of each word, and documents scoring 0
 * are dropped. The rest are reduced to one per id, sorted, and only then cut to the limit and
 * turned into hits.
 */
#include "calendar/model/SearchDoc.h"

#include "calendar/model/TextWords.h"
#include "core/DateFormat.h"
#include "core/TextFolding.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int shortestQueryWord = 2;
constexpr int shortestFuzzyWord = 4;

QString folded(const QString &text)
{
    return foldedText(text, WidthFolding::Fold).trimmed();
}

// Whether one character changed, added or removed turns `a` into `b`.
bool withinOneEdit(QStringView a, QStringView b)
{
    // From here `a` is the shorter one, so an added and a removed character are the same case.
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > 1)
        return false;
    qsizetype i = 0;
    while (i < a.size() && a[i] == b[i])
        ++i;
    // With equal lengths the differing character is skipped on both sides: "plan" and "plen"
    // differ at 2, leaving "n" and "n". The `min` keeps the slice in range when the words are
    // equal.
    if (a.size() == b.size())
        return a.sliced(std::min(i + 1, a.size())) == b.sliced(std::min(i + 1, b.size()));
    // Only the longer word skips a character: "meting" and "meeting" part at 2, leaving "ting" on
    // both sides.
    return a.sliced(i) == b.sliced(i + 1);
}

// Only the best kind of match counts for a word, so the tests must run from the highest score
// down.
int wordScore(const QString &word, int characters, const QList<TextWord> &titleWords, const QString &text)
{
    const auto any = [&titleWords](auto test) { return std::any_of(titleWords.begin(), titleWords.end(), test); };
    if (any([&word](const TextWord &title) { return title.text == word; }))
        return 30;
    if (any([&word](const TextWord &title) { return title.text.startsWith(word); }))
        return 18;
    if (characters >= shortestFuzzyWord && any([&word, characters](const TextWord &title) {
            return std::abs(title.characters - characters) <= 1 && withinOneEdit(title.text, word);
        }))
        return 8;
    return text.contains(word) ? 6 : 0;
}

} // namespace

QString SearchHit::dateText(const QLocale &language, const CivilCalendar &calendar) const
{
    return formatDate(date, u"EEE, d MMM yyyy · HH:mm"_s, language, calendar);
}

QList<TextWord> SearchDoc::queryWords(const QString &query)
{
    QList<TextWord> words;
    for (const TextWord &word : splitIntoWords(folded(query))) {
        if (word.characters >= shortestQueryWord)
            words.append(word);
    }
    return words;
}

// The query "team lunch" on the title "Team lunch Friday" gets 200 for lying inside the title and
// 30 for each word, 260 in all.
int SearchDoc::score(const QString &foldedQuery, const QList<TextWord> &words) const
{
    const QString foldedTitle = folded(title);
    const QString foldedBody = folded(text);
    int total = 0;
    if (foldedTitle == foldedQuery)
        total = 1000;
    else if (foldedTitle.contains(foldedQuery))
        total = 200;
    else if (foldedBody.contains(foldedQuery))
        total = 90;
    const QList<TextWord> titleWords = splitIntoWords(foldedTitle);
    for (const TextWord &word : words)
        total += wordScore(word.text, word.characters, titleWords, foldedBody);
    return total;
}

QList<SearchHit> SearchDoc::search(const QString &query, const QList<SearchDoc> &documents, Date reference, int limit)
{
    const QList<TextWord> words = queryWords(query);
    // This also keeps an empty query from scoring, since every string contains the empty string.
    if (words.isEmpty() || limit <= 0)
        return {};
    const QString foldedQuery = folded(query);

    struct Ranked {
        const SearchDoc *document;
        int score;
        double distance;
    };
    QList<Ranked> ranked;
    QHash<QString, qsizetype> positions;
    for (const SearchDoc &document : documents) {
        const int score = document.score(foldedQuery, words);
        if (score <= 0)
            continue;
        // `document` points into the caller's list, which outlives the ranking; the hits copy what
        // they need.
        const Ranked entry{&document, score, std::abs(document.date.secondsSince(reference))};
        if (const auto found = positions.constFind(document.id); found != positions.constEnd()) {
            // The later document takes over the earlier one's position, which still decides ties.
            // A later one scoring 0 never gets here and leaves the earlier entry standing.
            ranked[*found] = entry;
        } else {
            positions.insert(document.id, ranked.size());
            ranked.append(entry);
        }
    }
    // The distance is absolute, so an hour before and an hour after `reference` rank alike; full
    // ties keep list order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return a.score != b.score ? a.score > b.score : a.distance < b.distance;
    });
    QList<SearchHit> hits;
    for (qsizetype i = 0; i < std::min<qsizetype>(ranked.size(), limit); ++i)
        hits.append(ranked[i].document->hit());
    return hits;
}

} // namespace talvor
