#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace talvor {

// Regular expressions in ICU syntax, as the capture rules and the search write them. Patterns
// are compiled once per thread and kept, keyed by their text and options; a pattern that does
// not compile is remembered as such and never matches.

enum class PatternCase { Insensitive, Sensitive };

// A match inside a text, as UTF-16 offsets.
struct MatchSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const MatchSpan &, const MatchSpan &) = default;
};

// The groups of the first match: element 0 is the whole match, element i group i; a group that
// took no part is the empty string. Always one more element than the pattern has groups.
// None when the pattern does not compile or nothing matches.
std::optional<QStringList> firstMatch(QStringView pattern, QStringView text,
                                      PatternCase patternCase = PatternCase::Insensitive);

// The groups of the first match, as `firstMatch` gives them, and where the whole match lies.
struct PlacedMatch {
    QStringList groups;
    MatchSpan span;
};
std::optional<PlacedMatch> firstPlacedMatch(QStringView pattern, QStringView text,
                                            PatternCase patternCase = PatternCase::Insensitive);

// Whether the pattern finds a match anywhere in the text.
bool patternMatches(QStringView pattern, QStringView text, PatternCase patternCase = PatternCase::Insensitive);

// The whole text of every non-overlapping match, left to right.
QStringList allMatches(QStringView pattern, QStringView text, PatternCase patternCase = PatternCase::Insensitive);

// Where every non-overlapping match lies, left to right; none when the pattern does not compile.
std::optional<QList<MatchSpan>> matchSpans(QStringView pattern, QStringView text,
                                           PatternCase patternCase = PatternCase::Insensitive);

// The text with every match replaced by `replacement`, taken literally. The text unchanged when
// the pattern does not compile.
QString replacingMatches(QStringView pattern, QStringView text, QStringView replacement,
                         PatternCase patternCase = PatternCase::Insensitive);

} // namespace talvor
