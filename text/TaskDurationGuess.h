#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

// Where a suggested task length came from; with `Fallback` the editors suggest nothing.
enum class DurationGuessSource { History, Keyword, Fallback };

struct DurationGuess {
    double seconds = 0;
    DurationGuessSource source = DurationGuessSource::Fallback;
    friend bool operator==(const DurationGuess &, const DurationGuess &) = default;
};

// An earlier task: its title and the length it was given.
struct DurationExample {
    QString title;
    double seconds = 0;
};

// The words of a text folded without case and diacritics, of at least three characters.
QSet<QString> durationGuessTokens(const QString &text);

// The length that the first matching group of the keyword table stands for (calls, errands and
// mail before meetings, meals and sport, before reading, appointments and documents).
std::optional<double> keywordDurationGuess(const QSet<QString> &words);

// A suggested length for a task: the median of the lengths of earlier tasks sharing words
// with the title (an example counts once per shared word), else the keyword table, else
// `fallbackSeconds` with the source Fallback.
DurationGuess guessTaskDuration(const QString &title, const QList<DurationExample> &history, double fallbackSeconds);

} // namespace talvor
