#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talvor {

// A parsed search: the terms to look for, where in time and in which order.
struct SearchQuery {
    // Events within two years either way, five years back, or two years ahead.
    enum class Scope { Any, Past, Future };
    // By matched terms then nearness in time, latest first, or earliest first.
    enum class Mode { All, Latest, Earliest };

    // Folded without case and diacritics.
    QStringList terms;
    Scope scope = Scope::Any;
    Mode mode = Mode::All;

    // Terms compared up to canonical equivalence, in order; then scope and mode.
    friend bool operator==(const SearchQuery &a, const SearchQuery &b);
};

// "any", "past", "future" and "all", "latest", "earliest"; exact and case-sensitive.
QString rawValue(SearchQuery::Scope scope);
QString rawValue(SearchQuery::Mode mode);
std::optional<SearchQuery::Scope> searchScope(QStringView raw);
std::optional<SearchQuery::Mode> searchMode(QStringView raw);

// The query of a typed text: its words of more than two characters, folded without case and
// diacritics, followed by every pair of numbers it names ("10:30", "3-4", "2x3", "2х3") with
// their spaces removed. Scope any, mode all.
SearchQuery searchTokens(QStringView text);

// Counts the terms a text matches, both folded without case and diacritics. A term (trimmed of
// spaces and tabs) of fewer than two characters never counts. One with two or more ASCII
// digits counts when the text holds those digits in order with at most four non-digits
// between each two ("10-12" matches "10:12", "10 to 12", "1012"). Otherwise a term with a
// letter counts when, having five characters or more, it occurs in the text, or when a word of
// the text begins with its first five characters (all of them when shorter). Each term counts
// at most once; a term given twice counts twice. The terms are prepared once, for many texts.
class SearchTermMatcher {
public:
    // A text folded once, with its words, for texts matched against many queries.
    struct Text {
        QString folded;
        // The words of the folded text, each after a U+0001.
        QString words;
    };
    static Text prepared(QStringView text);

    explicit SearchTermMatcher(const QStringList &terms);
    // 0 means no match.
    int matchedTermCount(QStringView text) const;
    int matchedTermCount(const Text &text) const;

private:
    struct Term {
        QString text;
        // The first five characters, or all of them.
        QString prefix;
        int characters = 0;
        bool hasLetter = false;
        // The term's ASCII digits joined by "[^0-9]{0,4}"; empty for fewer than two digits.
        QString digitPattern;
        QChar firstDigit;
        QChar lastDigit;
        // The prefix after the mark that starts each word of a prepared text.
        QString markedPrefix;
    };
    QList<Term> m_terms;
};

int matchedTermCount(const QStringList &terms, QStringView text);

} // namespace talvor
