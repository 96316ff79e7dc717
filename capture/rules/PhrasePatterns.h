#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor::phrase_patterns {

// Pattern pieces that several capture rules join into their expressions.

// The count of an in-N-units phrase: digits, or a number word from one to ten.
extern const QString relativeCount;
// A clock hour in digits or words; longer words come before their prefixes.
extern const QString clockHour;
// "am", "pm" and the Russian parts of the day that set one.
extern const QString meridiem;
// An hour of a Russian range, by stems so that genitive forms match ("с двух до пяти").
extern const QString rangeHour;
// One number in digits (with a point or comma) or words, or a run of Chinese numerals.
const QString &numberToken();
// Hours with optional minutes, minutes alone, or a half or one-and-a-half hour phrase.
const QString &durationPattern();
// The Chinese and Japanese durations.
const QString &cjkDurationPattern();
// An offset from now in hours or minutes: "in 2 hours", "через 15 минут", "через полчаса",
// "через час". Group 1 holds a duration phrase, group 2 a bare hour or minute word.
const QString &offsetFromNow();
// The words that introduce a duration ("на", "for", "持续").
extern const QString durationLeadIn;

// Literal pieces without one of which a pattern cannot match, tested before the pattern runs
// (a plain search is many times cheaper than a pattern over every position of the text).
// Whether the text holds any of the words, without regard to case.
bool holdsAny(QStringView text, const QStringList &words);
// Whether the text holds a Chinese or Japanese character (or CJK punctuation).
bool holdsCjk(QStringView text);
// Whether the text holds a hyphen, en dash or em dash.
bool holdsDash(QStringView text);
// The unit words of a duration in hours or minutes.
extern const QStringList durationUnitMarks;
// The unit marks of a Chinese or Japanese duration.
extern const QStringList cjkDurationMarks;
// The am, pm and Russian meridiem words.
extern const QStringList meridiemMarks;
// Beginnings of the month names the clean-up of titles knows.
extern const QStringList monthMarks;
// Pieces of the weekday names the clean-up of titles knows.
extern const QStringList weekdayMarks;
// The words that start an offset from now.
extern const QStringList offsetMarks;

} // namespace talvor::phrase_patterns
