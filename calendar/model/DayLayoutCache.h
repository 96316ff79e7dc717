#pragma once

#include "calendar/model/DayOverlapLayout.h"
#include "core/Date.h"

#include <QHash>
#include <QList>

#include <functional>

namespace talvor {

// The overlap layouts of the day columns, kept until the items change: a column drawn again
// in the same reload tick reuses its layout.
class DayLayoutCache {
public:
    using ItemsOfDay = std::function<QList<PlannedItem>()>;

    // The layout of the column starting at `dayStart` for the items of `reloadTick`; `items`
    // is asked only when the layout is not kept. A new tick drops every kept layout.
    QList<LaidOutItem> layout(Date dayStart, int reloadTick, const ItemsOfDay &items);

private:
    int m_tick = 0;
    QHash<double, QList<LaidOutItem>> m_layouts;
};

} // namespace talvor
