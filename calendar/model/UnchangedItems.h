#pragma once

#include "calendar/model/DayOverlapLayout.h"
#include "planning/item/PlannedItem.h"

#include <QList>

namespace talvor {

// Whether `after`, read again from the store, shows and behaves as `before` did: the same
// object, or one of the same stored item and occurrence, modified at the same time, in the same
// calendar and with the same fields; a placed reminder also keeps its start and length. A view
// that holds `before` may keep it (and what it built from it) in place of `after`: the store
// saves an older object's changes as well as a newer one's.
bool isUnchanged(const PlannedItem &before, const PlannedItem &after);
// Whether `after`, an item read again from the store, is the stored item `before` was, as it was
// (the same rules).
bool isUnchanged(const CalendarItem &before, const CalendarItem &after);
// The same items in the same order.
bool isUnchanged(const QList<PlannedItem> &before, const QList<PlannedItem> &after);
// The same item at the same place of its column and in the same drawing order.
bool isUnchanged(const LaidOutItem &before, const LaidOutItem &after);

} // namespace talvor
