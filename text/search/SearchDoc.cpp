/*
 * Scores documents against a typed query and returns the best ones, as calendar hits or as note
 * ids. Query, titles and texts first go through the same folding, then are split into words, so
 * that later comparisons can be exact. One scoring function holds the rules and asks about the
 * body text through callbacks, which lets it work without the text itself. The calendar ranking
 * scores documents one after another and merges equal ids; the note ranking spreads the scoring
 * over pool threads and sorts afterwards.
 */
#include "text/search/SearchDoc.h"

#include "text/CaptureText.h"
#include "text/CharacterBreaks.h"
#include "core/DateFormat.h"
#include "core/IcuBridge.h"
#include "core/TextFolding.h"
#include "core/async/PoolPieces.h"

#include <QHash>
#include <QVarLengthArray>

#include <cstring>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int shortestQueryWord = 2;
// In shorter words one edit changes too much of the word to be a useful hint, so they get no fuzzy
// comparison.
constexpr int shortestFuzzyTerm = 4;

// The characters of a word, one string each.
QStringList charactersOf(const TextWord &word)
{
    QStringList characters;
    icu::BreakIterator *breaks = characterBreaks();
    const icu::UnicodeString text = icu_bridge::toIcu(word.text);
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
        // The lengths decide which edit is possible: with equal lengths a replacement, otherwise
        // an extra character in the longer word. "cat" and "cut" differ once and pass; "form" and
        // "from" differ at two positions and fail.
        if (w.size() == t.size()) {
            ++i;
            ++j;
        } else if (w.size() > t.size()) {
            ++i;
        } else {
            ++j;
        }
    }
    // Characters left over count as edits as well: "note" against "notes" ends the loop with no
    // difference and one character left, which is still within one.
    return differences + (w.size() - i) + (t.size() - j) <= 1;
}

bool withinOneEdit(const TextWord &word, const TextWord &term)
{
    // Each edit changes the length by one at most, so a larger gap rules the pair out before any
    // text is read.
    if (std::abs(word.characters - term.characters) > 1)
        return false;
    if (word.text == term.text)
        return true;
    // Words whose characters are their code units compare unit by unit.
    if (word.characters == word.text.size() && term.characters == term.text.size())
        return withinOneEditOf(QStringView(word.text), QStringView(term.text));
    // Compares whole characters, so a letter that differs only in its combining marks counts as
    // one edit, however many units it takes.
    return withinOneEditOf(charactersOf(word), charactersOf(term));
}

// A prepared query with its whole text and its terms in UTF-8, to look for in prepared texts.
struct QueryNeedles {
    // UTF-8 because the prepared texts are stored that way. Converted once per query, so that
    // scoring many documents does not repeat it.
    QByteArray whole;
    QList<QByteArray> terms;

    QueryNeedles(const QString &preparedQuery, const QList<TextWord> &terms) : whole(preparedQuery.toUtf8())
    {
        for (const TextWord &term : terms)
            this->terms.append(term.text.toUtf8());
    }
};

bool holds(const QByteArray &text, const QByteArray &needle)
{
    // An empty needle is refused since memmem would find it in every text. Searching bytes is
    // enough: in valid UTF-8 a match cannot begin in the middle of a character.
    return !needle.isEmpty() && memmem(text.constData(), size_t(text.size()), needle.constData(), size_t(needle.size()));
}

// `needles` must be built from this same query and these same terms, because the term index given
// by the score is used directly in `needles.terms`.
double scoreWith(const PreparedSearchDoc &document, const QString &preparedQuery, const QList<TextWord> &terms,
                 const QueryNeedles &needles)
{
    return SearchDoc::score(
        document.title, document.titleWords, preparedQuery, terms,
        [&](qsizetype i) { return holds(document.text, needles.terms[i]); },
        [&] { return holds(document.text, needles.whole); });
}

// Points into the caller's list, which must stay unchanged while the ranking runs.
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

// Dropped words still count as part of the whole query: "plan b" has the single term "plan", yet
// titles are also compared with the full "plan b". A query of one character has no terms, and the
// rankings return nothing for it.
QList<TextWord> SearchDoc::queryTerms(const QString &preparedQuery)
{
    QList<TextWord> terms;
    for (const TextWord &word : splitIntoWords(preparedQuery)) {
        if (word.characters >= shortestQueryWord)
            terms.append(word);
    }
    return terms;
}

PreparedSearchDoc PreparedSearchDoc::of(const SearchDoc &document)
{
    PreparedSearchDoc result{document.id, SearchDoc::prepared(document.title),
                             SearchDoc::prepared(document.text).toUtf8(), {}};
    // Filled in afterwards because it splits the title prepared just above; words of the raw title
    // would not compare equal to query terms.
    result.titleWords = splitIntoWords(result.title);
    return result;
}

double SearchDoc::score(const SearchDoc &document, const QString &preparedQuery, const QList<TextWord> &terms)
{
    return score(PreparedSearchDoc::of(document), preparedQuery, terms);
}

double SearchDoc::score(const PreparedSearchDoc &document, const QString &preparedQuery, const QList<TextWord> &terms)
{
    return scoreWith(document, preparedQuery, terms, QueryNeedles(preparedQuery, terms));
}

double SearchDoc::score(const QString &preparedTitle, const QList<TextWord> &titleWords, const QString &preparedQuery,
                        const QList<TextWord> &terms, qxp::function_ref<bool(qsizetype)> textHoldsTerm,
                        qxp::function_ref<bool()> textHoldsQuery)
{
    // Whether the text holds each term, asked once and only when needed.
    QVarLengthArray<signed char, 8> inText(terms.size(), -1);
    // -1 stands for not asked yet, 0 for no, 1 for yes. Both the whole-query check and the loop
    // over terms come through here, so a long text is searched at most once per term index.
    const auto textHolds = [&](qsizetype i) {
        if (inText[i] < 0)
            inText[i] = textHoldsTerm(i) ? 1 : 0;
        return inText[i] == 1;
    };
    double total = 0;
    // Expects a query that is not empty: each title contains the empty string and would earn 200.
    // The rankings make sure of this by returning early when there are no terms.
    if (preparedTitle == preparedQuery) {
        total = 1000;
    } else if (preparedTitle.contains(preparedQuery)) {
        total = 200;
    } else {
        // The terms are pieces of the query: a text without one of them cannot hold the query.
        bool possible = true;
        for (qsizetype i = 0; possible && i < terms.size(); ++i)
            possible = textHolds(i);
        if (possible && textHoldsQuery())
            total = 90;
    }
    const auto anyTitleWord = [&titleWords](auto test) { return std::any_of(titleWords.begin(), titleWords.end(), test); };
    // A term earns just its best award, on top of the whole-query points. For "plan trip" against
    // the title "trip planning", "plan" begins a title word for 18 and "trip" equals one for 30,
    // so the total is 48, or 138 if the text holds the whole query.
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const TextWord &term = terms[i];
        if (anyTitleWord([&term](const TextWord &word) { return word.text == term.text; }))
            total += 30;
        else if (anyTitleWord([&term](const TextWord &word) { return word.text.startsWith(term.text); }))
            total += 18;
        else if (term.characters >= shortestFuzzyTerm &&
                 anyTitleWord([&term](const TextWord &word) { return withinOneEdit(word, term); }))
            total += 8;
        else if (textHolds(i))
            total += 6;
    }
    return total;
}

QList<SearchHit> SearchDoc::rankCalendarHits(QStringView query, const QList<SearchDoc> &documents, Date now, int limit)
{
    const QString preparedQuery = prepared(query);
    const QList<TextWord> terms = queryTerms(preparedQuery);
    if (terms.isEmpty() || limit <= 0)
        return {};
    QList<Scored> kept;
    QHash<QString, qsizetype> positions;
    for (const SearchDoc &document : documents) {
        const double found = score(document, preparedQuery, terms);
        // Comes before the id lookup, so a later document that does not match leaves an earlier
        // match with the same id in place.
        if (found <= 0)
            continue;
        if (const auto earlier = positions.constFind(document.id); earlier != positions.constEnd()) {
            // Overwrites in place, which keeps the stored positions valid; `kept` only grows until
            // the loop is over.
            kept[*earlier] = {&document, found};
        } else {
            positions.insert(document.id, kept.size());
            kept.append({&document, found});
        }
    }
    const auto distance = [now](const Scored &entry) { return std::abs(entry.document->date.secondsSince(now)); };
    const qsizetype count = std::min<qsizetype>(kept.size(), limit);
    // Sorts just the part that is returned. Entries equal in both score and distance have no
    // guaranteed order.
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
    QList<PreparedSearchDoc> prepared;
    prepared.reserve(documents.size());
    for (const SearchDoc &document : documents)
        prepared.append(PreparedSearchDoc::of(document));
    // The ranking below works with pointers into this temporary list but returns copied ids, so
    // nothing outlives it.
    return rankNoteIDs(query, prepared, limit);
}

QStringList SearchDoc::rankNoteIDs(QStringView query, const QList<PreparedSearchDoc> &documents, int limit)
{
    const QString preparedQuery = prepared(query);
    const QList<TextWord> terms = queryTerms(preparedQuery);
    if (terms.isEmpty() || limit <= 0)
        return {};
    struct Ranked {
        const PreparedSearchDoc *document;
        double score;
    };
    const QueryNeedles needles(preparedQuery, terms);
    // Long texts make this a scan of every byte of every note: chunks of documents are scored
    // on this thread and the pool's idle ones, each into its own slots.
    constexpr qsizetype chunkSize = 256;
    // One slot per document, sized beforehand: pieces write to separate indexes, so no lock is
    // needed and the vector never reallocates under them.
    std::vector<double> scores(size_t(documents.size()));
    // The lambda borrows locals by reference and the scores are read right after, so this relies
    // on the call returning only when the pieces are finished. Query, terms and needles are just
    // read here.
    runPoolPieces(documents.size(), chunkSize, [&](qsizetype start, qsizetype end) {
        for (qsizetype i = start; i < end; ++i)
            scores[size_t(i)] = scoreWith(documents[i], preparedQuery, terms, needles);
    });
    // Collecting by index restores the given order whichever thread finished first; the stable
    // sort then keeps it for equal scores. Unlike the calendar ranking, repeated ids are not
    // merged.
    QList<Ranked> kept;
    for (qsizetype i = 0; i < documents.size(); ++i) {
        if (scores[size_t(i)] > 0)
            kept.append({&documents[i], scores[size_t(i)]});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
    QStringList ids;
    for (qsizetype i = 0; i < std::min<qsizetype>(kept.size(), limit); ++i)
        ids.append(kept[i].document->id);
    return ids;
}

} // namespace talvor
