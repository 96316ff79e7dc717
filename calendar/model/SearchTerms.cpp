/*
 * Counts how many search terms a text holds, and cuts a text into tokens. The matcher folds its
 * terms once when built, and each text is folded on every call, so both sides compare in the same
 * form. Numbers get a second route: a term's digits are matched against the text's numbers and
 * pairs of neighbouring numbers, which lets differently written times or ranges meet.
 */
#include "calendar/model/SearchTerms.h"

#include "calendar/model/TextWords.h"
#include "core/TextFolding.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

constexpr int shortestToken = 3;
constexpr int shortestPartialTerm = 5;

bool isNumber(const QString &word)
{
    // The empty check is needed because `all_of` is true for an empty word.
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// The digits of a term that names a number or a pair of them (digits and separators, "x" and
// "х" among them); else empty.
QString digitsOf(const QString &term)
{
    // "15:30" gives "1530" and "10x20" gives "1020", while "12th" gives nothing because of its
    // letters.
    QString digits;
    for (QChar c : term) {
        if (c.isLetter() && c != u'x' && c != u'х')
            return {};
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

struct FoldedWords {
    QStringList words;
    // The digit-only words, and each followed by the next word when that is a number too.
    QStringList numbers;
};

FoldedWords foldedWordsOf(const QString &text)
{
    FoldedWords folded;
    const QList<TextWord> words = splitIntoWords(foldedText(text));
    for (qsizetype i = 0; i < words.size(); ++i) {
        folded.words.append(words[i].text);
        if (!isNumber(words[i].text))
            continue;
        folded.numbers.append(words[i].text);
        // The words 15 and 30 add "15", "1530" and "30", so the term "15:30" is found. Three
        // numbers in a row are joined only two at a time.
        if (i + 1 < words.size() && isNumber(words[i + 1].text))
            folded.numbers.append(words[i].text + words[i + 1].text);
    }
    return folded;
}

} // namespace

SearchTermMatcher::SearchTermMatcher(const QStringList &terms)
{
    for (const QString &term : terms) {
        const QString folded = foldedText(term);
        // A term that folds to nothing is left out, as it could not name anything to find.
        if (!folded.isEmpty())
            m_terms.append({folded, digitsOf(folded)});
    }
}

int SearchTermMatcher::matchedTermCount(const QString &text) const
{
    const FoldedWords words = foldedWordsOf(text);
    const auto matches = [&words](const Term &term) {
        if (words.words.contains(term.text))
            return true;
        // Shorter terms must equal a whole word, which keeps a brief one from matching inside
        // unrelated words.
        if (term.text.size() >= shortestPartialTerm &&
            std::any_of(words.words.begin(), words.words.end(),
                        [&term](const QString &word) { return word.contains(term.text); }))
            return true;
        return !term.digits.isEmpty() && words.numbers.contains(term.digits);
    };
    // Each term counts once however often the text holds it, but a term listed twice counts twice.
    return int(std::count_if(m_terms.begin(), m_terms.end(), matches));
}

QStringList searchTokens(const QString &text)
{
    static const QRegularExpression numberPair(u"\\d{1,2}\\s*[-:xх]\\s*\\d{1,2}"_s);
    static const QRegularExpression space(u"\\s"_s);
    const QString folded = foldedText(text);
    QStringList tokens;
    for (const TextWord &word : splitIntoWords(folded)) {
        // Numbers such as 15 and 30 are too short to pass here; the pair search below keeps them
        // as one token.
        if (word.characters >= shortestToken)
            tokens.append(word.text);
    }
    for (QRegularExpressionMatchIterator found = numberPair.globalMatch(folded); found.hasNext();) {
        QString pair = found.next().captured();
        // "15 : 30" and "15:30" become the same token.
        pair.remove(space);
        tokens.append(pair);
    }
    return tokens;
}

int matchedTermCount(const QStringList &terms, const QString &text)
{
    // Folds all the terms again on each call; for many texts, one kept `SearchTermMatcher` does
    // that work once.
    return SearchTermMatcher(terms).matchedTermCount(text);
}

} // namespace talvor
