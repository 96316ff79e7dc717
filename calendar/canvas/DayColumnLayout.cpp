#include "calendar/canvas/DayColumnLayout.h"

#include "calendar/canvas/CanvasScale.h"

#include <algorithm>

namespace talvor {

QList<PlannedItem> timedItemsOverlapping(const QList<PlannedItem> &items, Date dayStart, Date dayEnd)
{
    QList<PlannedItem> timed;
    for (const PlannedItem &item : items) {
        if (item.isAllDay())
            continue;
        const Date start = item.start();
        const Date end = std::max(item.end(), start);
        const bool overlaps = start < dayEnd && (dayStart < end || (start == end && !(start < dayStart)));
        if (overlaps)
            timed.append(item);
    }
    return timed;
}

QRectF blockRect(const LaidOutItem &laidOut, Date dayStart, double columnWidth, double minimumHeight)
{
    const double top = std::clamp(CanvasScale::y(laidOut.item.start(), dayStart), 0.0, CanvasScale::dayHeight);
    const double bottom = std::clamp(CanvasScale::y(laidOut.item.end(), dayStart), top, CanvasScale::dayHeight);
    double height = std::max(bottom - top, minimumHeight);
    const double clippedTop = std::min(top, CanvasScale::dayHeight - height);
    return QRectF(laidOut.x * columnWidth, clippedTop, laidOut.width * columnWidth, height);
}

} // namespace talvor
