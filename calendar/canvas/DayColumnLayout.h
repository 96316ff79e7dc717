#pragma once

#include "calendar/model/DayOverlapLayout.h"
#include "core/Date.h"

#include <QList>
#include <QRectF>

#include <utility>

namespace talvor {

// The timed items (not all-day) that overlap the day from `dayStart` to `dayEnd`, in the
// items' order: an event from 22:00 to 02:00 is in both days it touches. An item of zero
// length belongs to the day it stands in.
QList<PlannedItem> timedItemsOverlapping(const QList<PlannedItem> &items, Date dayStart, Date dayEnd);
// The same for each of `days` (its start and end), in one pass over the items.
QList<QList<PlannedItem>> timedItemsOverlapping(const QList<PlannedItem> &items,
                                                const QList<std::pair<Date, Date>> &days);

// Where a laid-out item's block goes in a column `columnWidth` wide: its slot's x and width,
// its time from start to end on the column's scale, clipped to the column's 1344 px, at
// least `minimumHeight` high (kept inside the column).
QRectF blockRect(const LaidOutItem &laidOut, Date dayStart, double columnWidth, double minimumHeight = 18);

} // namespace talvor
