/*
 * Computes each day column's overlap layout at most once per reload tick and hands out copies.
 */
#include "calendar/model/DayLayoutCache.h"

namespace talvor {

QList<LaidOutItem> DayLayoutCache::layout(Date dayStart, int reloadTick, const ItemsOfDay &items)
{
    if (reloadTick != m_tick) {
        m_layouts.clear();
        m_tick = reloadTick;
    }
    // The key matches exactly: another instant of the same day gets its own entry.
    const double key = dayStart.secondsSinceReference();
    if (const auto kept = m_layouts.constFind(key); kept != m_layouts.constEnd())
        return *kept;
    return *m_layouts.insert(key, layoutOverlaps(items()));
}

} // namespace talvor
