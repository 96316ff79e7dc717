#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>

namespace talvor {

// The widths of a row of day columns `width` px wide, one for each of `dayNumbers` (the days
// counted from any fixed day). The row's width is split into equal parts on whole pixels, the
// part boundaries rounded; a run of consecutive days gives each day the part its number falls
// on (its number modulo the count), so that a day keeps its width while the row steps by a
// day, and a day that comes in takes the width of the one that left. Days that are not
// consecutive take the parts in the row's order. The widths add up to `width` (none below 0).
QList<int> dayColumnWidths(int width, const QList<int> &dayNumbers);

// The day numbers `dayColumnWidths` takes: days counted from the start of one fixed week of
// `calendar`'s region, so that a week shown from its first day is split from the left.
QList<int> dayNumbers(const QList<Date> &days, const CivilCalendar &calendar);

} // namespace talvor
