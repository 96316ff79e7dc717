#pragma once

#include "planning/item/PlannedItem.h"

#include <QList>

namespace talvor {

// Whether `a` comes before `b` in start order: only when its start (an event's start date, a
// reminder's planned start) is strictly earlier.
inline bool plannedItemStartsBefore(const PlannedItem &a, const PlannedItem &b)
{
    return a.start() < b.start();
}

// Sorts by start, earliest first; items with equal starts keep their order.
void sortPlannedItemsByStart(QList<PlannedItem> &items);

} // namespace talvor
