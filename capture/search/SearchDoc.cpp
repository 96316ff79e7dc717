/*
 * Scores documents against a query and returns the best ones, as calendar hits or as note ids.
 * Query, titles and texts go through the same folding, so they are compared in one form. A
 * document's score adds a bonus for the whole query to one bonus per query word, and documents
 * with no score are dropped. Calendar hits are unique by id and equal scores are ordered by
 * closeness to now, while notes keep their given order on a tie.
 */
#include "capture/search/SearchDoc.h"

#include "capture/text/CaptureText.h"
#include "capture/text/CharacterBreaks.h"
#include "core/DateFormat.h"
#include "core/IcuBridge.h"
#include "core/TextFolding.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int shortestTerm = 2;
// Below four characters one edit changes too much of a word: "cat" would match "car".
constexpr int shortestFuzzyTerm = 4;

// The characters of a word, one string each.
QStringList charactersOf(const TextWord &word)
{
    QStringList characters;
    icu::BreakIterator *breaks = characterBreaks();
    const icu::UnicodeString text = icu_bridge::toIcu(word.text);
    // The iterator keeps a reference to this string, so it has to stay alive and unchanged until
    // the loop ends.
    breaks->setText(text);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next())
        characters.append(word.text.sliced(start, end - start));
    return characters;
}

// Whether `w` and `t` are at most one edit apart: walking both from the start, one character
// replaced, one extra character of either skipped, or one left over at the end.
template<typename Characters>
bool withinOneEditOf(const Characters &w, const Characters &t)
{
    qsizetype i = 0;
    qsizetype j = 0;
    int differences = 0;
    while (i < w.size() && j < t.size()) {
        if (w[i] == t[j]) {
            ++i;
            ++j;
            continue;
        }
        if (++differences > 1)
            return false;
        // With equal lengths a mismatch counts as a replacement and both sides move on; otherwise
        // the longer side skips one. "lunch" and "lunh" differ once, at "c", and match. "lunch"
        // and "lucnh" differ at two places, so swapped letters do not.
        if (w.size() == t.size()) {
            ++i;
            ++j;
        } else if (w.size() > t.size()) {
            ++i;
        } else {
            ++j;
        }
    }
    return differences + (w.size() - i) + (t.size() - j) <= 1;
}

bool withinOneEdit(const TextWord &word, const TextWord &term)
{
    // A length difference of two already needs two edits, so the walk can be skipped.
    if (std::abs(word.characters - term.characters) > 1)
        return false;
    if (word.text == term.text)
        return true;
    // Words whose characters are their code units compare unit by unit.
    if (word.characters == word.text.size() && term.characters == term.text.size())
        return withinOneEditOf(QStringView(word.text), QStringView(term.text));
    return withinOneEditOf(charactersOf(word), charactersOf(term));
}

// Each term earns only its best tier: a title word equal to it, starting with it or one edit away,
// and last a hit anywhere in the text. Spelling slips are forgiven in the title only.
double termBonus(const TextWord &term, const QList<TextWord> &titleWords, const QString &text)
{
    const auto any = [&titleWords](auto test) { return std::any_of(titleWords.begin(), titleWords.end(), test); };
    if (any([&term](const TextWord &word) { return word.text == term.text; }))
        return 30;
    if (any([&term](const TextWord &word) { return word.text.startsWith(term.text); }))
        return 18;
    if (term.characters >= shortestFuzzyTerm && !titleWords.isEmpty() &&
        any([&term](const TextWord &word) { return withinOneEdit(word, term); }))
        return 8;
    return text.contains(term.text) ? 6 : 0;
}

// Points into the caller's list, which must outlive it and stay unchanged while ranking runs.
struct Scored {
    const SearchDoc *document;
    double score;
};

} // namespace

QString SearchHit::dateText(const QLocale &language, const CivilCalendar &calendar) const
{
    return formatDate(date, u"EEE, d MMM yyyy · HH:mm"_s, language, calendar);
}

QString SearchDoc::prepared(QStringView text)
{
    return trimmedWhitespace(foldedText(text, WidthFolding::Fold));
}

// Drops one-character words. A query made only of those has no terms, and both rankings return
// nothing for it.
QList<TextWord> SearchDoc::queryTerms(const QString &preparedQuery)
{
    QList<TextWord> terms;
    for (const TextWord &word : splitIntoWords(preparedQuery)) {
        if (word.characters >= shortestTerm)
            terms.append(word);
    }
    return terms;
}

// Only the best whole-query match counts, then the terms add up. For "lunch", the title "team
// lunch" gets 200 + 30 = 230. For "lunch plan", the title "plan lunch" gets 30 + 30 = 60, less
// than the 90 + 6 + 6 = 102 of a text that holds the phrase. Both fields are folded again on every
// call.
double SearchDoc::score(const SearchDoc &document, const QString &preparedQuery, const QList<TextWord> &terms)
{
    const QString title = prepared(document.title);
    const QString text = prepared(document.text);
    double total = 0;
    if (title == preparedQuery)
        total = 1000;
    else if (title.contains(preparedQuery))
        total = 200;
    else if (text.contains(preparedQuery))
        total = 90;
    const QList<TextWord> titleWords = splitIntoWords(title);
    for (const TextWord &term : terms)
        total += termBonus(term, titleWords, text);
    return total;
}

QList<SearchHit> SearchDoc::rankCalendarHits(QStringView query, const QList<SearchDoc> &documents, Date now, int limit)
{
    const QString preparedQuery = prepared(query);
    const QList<TextWord> terms = queryTerms(preparedQuery);
    // Also keeps an empty query away from score, where every title would contain it.
    if (terms.isEmpty() || limit <= 0)
        return {};
    QList<Scored> kept;
    QHash<QString, qsizetype> positions;
    for (const SearchDoc &document : documents) {
        const double found = score(document, preparedQuery, terms);
        if (found <= 0)
            continue;
        // A later document with the same id takes over the slot of the earlier one, even with a
        // lower score; one that scores nothing was skipped above. The stored positions stay valid
        // because kept only grows.
        if (const auto earlier = positions.constFind(document.id); earlier != positions.constEnd()) {
            kept[*earlier] = {&document, found};
        } else {
            positions.insert(document.id, kept.size());
            kept.append({&document, found});
        }
    }
    const auto distance = [now](const Scored &entry) { return std::abs(entry.document->date.secondsSince(now)); };
    const qsizetype count = std::min<qsizetype>(kept.size(), limit);
    // Only the first count entries are put in order. Entries equal in both score and distance may
    // come out in any order.
    std::partial_sort(kept.begin(), kept.begin() + count, kept.end(), [&distance](const Scored &a, const Scored &b) {
        return a.score != b.score ? a.score > b.score : distance(a) < distance(b);
    });
    QList<SearchHit> hits;
    for (qsizetype i = 0; i < count; ++i)
        hits.append(kept[i].document->hit());
    return hits;
}

QStringList SearchDoc::rankNoteIDs(QStringView query, const QList<SearchDoc> &documents, int limit)
{
    const QString preparedQuery = prepared(query);
    const QList<TextWord> terms = queryTerms(preparedQuery);
    if (terms.isEmpty() || limit <= 0)
        return {};
    QList<Scored> kept;
    for (const SearchDoc &document : documents) {
        if (const double found = score(document, preparedQuery, terms); found > 0)
            kept.append({&document, found});
    }
    // The stable sort is what keeps equally scored notes in the order they were given. Ids are not
    // checked for duplicates here.
    std::stable_sort(kept.begin(), kept.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    QStringList ids;
    for (qsizetype i = 0; i < std::min<qsizetype>(kept.size(), limit); ++i)
        ids.append(kept[i].document->id);
    return ids;
}

} // namespace talvor
