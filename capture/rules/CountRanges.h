#pragma once

#include "text/Patterns.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvor::count_ranges {

// Two numbers joined by a hyphen, en dash or em dash, each with optional minutes and am or pm
// ("10:00–11:30", "9-11", "3-5 pm"); not the parts of a written date.
extern const QString dashRange;

// Whether the bare numbers of a dash range at `span` of the text count things rather than name
// hours: a word that is no preposition, day or time word follows ("прочитать 1-2 главы",
// "ages 3-5 class"), or a counted word comes before ("read pages 10-20"). A range with minutes
// or am or pm always names hours.
bool countsThings(QStringView text, MatchSpan span);

// The dash ranges of the text that count things, left to right.
QList<MatchSpan> countRanges(QStringView text);

} // namespace talvor::count_ranges
