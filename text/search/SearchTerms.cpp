/*
 * Turns typed text into search terms and counts how many of them a text matches. `searchTokens`
 * folds the input and collects its longer words and its number pairs. The matcher derives a prefix
 * and a digit pattern from each term and tests them against a text folded and split in the same
 * way. Scopes and modes are read back by comparing with what `rawValue` writes, so a new value
 * must be added to both the switch and the list.
 */
#include "text/search/SearchTerms.h"

#include "text/CaptureText.h"
#include "core/SpacesAndTabs.h"
#include "text/Patterns.h"
#include "text/TextWords.h"
#include "core/TextFolding.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int shortestToken = 3;
constexpr int shortestMatchedTerm = 2;
constexpr int prefixCharacters = 5;
// Starts each word of a prepared text, so that "a word begins with" is one search.
constexpr QChar wordMark = u'\x01';

// The class holds the Latin x and the Cyrillic х, which look alike; the hyphen stands first so
// that it is taken literally.
const QString numberPair = u"\\d{1,2}\\s*[-:xх]\\s*\\d{1,2}"_s;

} // namespace

bool operator==(const SearchQuery &a, const SearchQuery &b)
{
    // Checked first, since the loop below indexes both lists by the size of `a`.
    if (a.terms.size() != b.terms.size())
        return false;
    for (qsizetype i = 0; i < a.terms.size(); ++i) {
        if (!canonicallyEqual(a.terms[i], b.terms[i]))
            return false;
    }
    return a.scope == b.scope && a.mode == b.mode;
}

QString rawValue(SearchQuery::Scope scope)
{
    switch (scope) {
    case SearchQuery::Scope::Any:
        return u"any"_s;
    case SearchQuery::Scope::Past:
        return u"past"_s;
    case SearchQuery::Scope::Future:
        return u"future"_s;
    }
    return {};
}

QString rawValue(SearchQuery::Mode mode)
{
    switch (mode) {
    case SearchQuery::Mode::All:
        return u"all"_s;
    case SearchQuery::Mode::Latest:
        return u"latest"_s;
    case SearchQuery::Mode::Earliest:
        return u"earliest"_s;
    }
    return {};
}

std::optional<SearchQuery::Scope> searchScope(QStringView raw)
{
    for (SearchQuery::Scope scope : {SearchQuery::Scope::Any, SearchQuery::Scope::Past, SearchQuery::Scope::Future}) {
        if (raw == rawValue(scope))
            return scope;
    }
    return std::nullopt;
}

std::optional<SearchQuery::Mode> searchMode(QStringView raw)
{
    for (SearchQuery::Mode mode : {SearchQuery::Mode::All, SearchQuery::Mode::Latest, SearchQuery::Mode::Earliest}) {
        if (raw == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

SearchQuery searchTokens(QStringView text)
{
    const QString folded = foldedText(text);
    SearchQuery query;
    for (const TextWord &word : splitIntoWords(folded)) {
        if (word.characters >= shortestToken)
            query.terms.append(word.text);
    }
    // Pairs are searched in the whole folded text, so short numbers dropped as words above still
    // count here: "7 - 9" adds the term "7-9".
    for (QString pair : allMatches(numberPair, folded))
        query.terms.append(pair.remove(u' '));
    return query;
}

SearchTermMatcher::SearchTermMatcher(const QStringList &terms)
{
    for (const QString &term : terms) {
        Term prepared;
        prepared.text = trimmedOfSpacesAndTabs(foldedText(term));
        prepared.characters = characterCount(prepared.text);
        prepared.prefix = leadingCharacters(prepared.text, prefixCharacters);
        prepared.hasLetter = std::any_of(prepared.text.begin(), prepared.text.end(), [](QChar c) { return c.isLetter(); });
        QStringList digits;
        for (QChar c : std::as_const(prepared.text)) {
            // ASCII digits only, to agree with the `[^0-9]` gaps of the pattern.
            if (c >= u'0' && c <= u'9')
                digits.append(QString(c));
        }
        if (digits.size() >= 2) {
            prepared.digitPattern = digits.join(u"[^0-9]{0,4}"_s);
            prepared.firstDigit = digits.first().front();
            prepared.lastDigit = digits.last().front();
        }
        // For an empty term this is the mark alone, which any text with words contains; the length
        // check in `matchedTermCount` keeps such a term from counting.
        prepared.markedPrefix = wordMark + prepared.prefix;
        m_terms.append(prepared);
    }
}

SearchTermMatcher::Text SearchTermMatcher::prepared(QStringView text)
{
    Text made{foldedText(text), QString()};
    for (const TextWord &word : splitIntoWords(made.folded)) {
        // "meeting room" becomes mark, "meeting", mark, "room": the mark followed by "room" is
        // found, the mark followed by "oom" is not.
        made.words += wordMark;
        made.words += word.text;
    }
    return made;
}

int SearchTermMatcher::matchedTermCount(QStringView text) const
{
    return matchedTermCount(prepared(text));
}

int SearchTermMatcher::matchedTermCount(const Text &text) const
{
    const auto matches = [&text](const Term &term) {
        if (term.characters < shortestMatchedTerm)
            return false;
        // The digits in order, each of which the text must hold, before the pattern runs.
        if (!term.digitPattern.isEmpty() && text.folded.contains(term.firstDigit) &&
            text.folded.contains(term.lastDigit) &&
            patternMatches(term.digitPattern, text.folded, PatternCase::Sensitive))
            return true;
        // A term of digits and signs ends here once its digits failed. One with letters goes on:
        // "room12" does not find its 2 in "room15", yet matches it by the prefix "room1".
        if (!term.hasLetter)
            return false;
        // Long terms may match inside a word, as "board" does in "dashboard"; shorter ones would
        // hit too many words by chance and must begin one.
        if (term.characters >= prefixCharacters && text.folded.contains(term.text))
            return true;
        return text.words.contains(term.markedPrefix);
    };
    return int(std::count_if(m_terms.begin(), m_terms.end(), matches));
}

int matchedTermCount(const QStringList &terms, QStringView text)
{
    // Prepares the terms anew at each call; for many texts, keep one matcher instead.
    return SearchTermMatcher(terms).matchedTermCount(text);
}

} // namespace talvor
