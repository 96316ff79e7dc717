/*
 * Stable in-place sort, using the header's strict comparison of starts.
 */
#include "calendar/model/PlannedItemOrder.h"

#include <algorithm>

namespace talvor {

void sortPlannedItemsByStart(QList<PlannedItem> &items)
{
    std::stable_sort(items.begin(), items.end(), plannedItemStartsBefore);
}

} // namespace talvor
