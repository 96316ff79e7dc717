#pragma once

#include <QString>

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

} // namespace talvor::phrase_patterns
