#pragma once

#include <QString>
#include <QStringList>

namespace talvor {

// A parsed search: the terms to look for, where in time and in which order.
struct SearchQuery {
    // Events within two years either way, five years back, or two years ahead.
    enum class Scope { Any, Past, Future };
    // By matched terms then nearness in time, latest first, or earliest first.
    enum class Mode { All, Latest, Earliest };

    QStringList terms;
    Scope scope = Scope::Any;
    Mode mode = Mode::All;

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;
};

// The terms of a typed text: its words of more than two characters, folded without case and
// diacritics, followed by every time or size it names ("10:30", "3-4", "2x3", with their
// spaces removed).
QStringList searchTokens(const QString &text);

// Counts the terms a text matches, both folded without case and diacritics: a term matches a
// word equal to it, a term of more than four characters also a word containing it, and a term
// of digits (and separators) the number its digits spell, alone or split across two numbers
// ("10:30" matches "10.30" and "1030"). The terms are folded once, for many texts.
class SearchTermMatcher {
public:
    explicit SearchTermMatcher(const QStringList &terms);
    // 0 means no match.
    int matchedTermCount(const QString &text) const;

private:
    struct Term {
        QString text;
        // The digits of a term that names a number; else empty.
        QString digits;
    };
    QList<Term> m_terms;
};

int matchedTermCount(const QStringList &terms, const QString &text);

} // namespace talvor
