/*
 * Sorts timed items into days and places a laid-out item in its column. The one-day overload
 * passes a list of one day to the other, so both follow the same overlap test.
 */
#include "calendar/canvas/DayColumnLayout.h"

#include "calendar/canvas/CanvasScale.h"

#include <algorithm>

namespace talvor {

QList<PlannedItem> timedItemsOverlapping(const QList<PlannedItem> &items, Date dayStart, Date dayEnd)
{
    return timedItemsOverlapping(items, {{dayStart, dayEnd}}).value(0);
}

QList<QList<PlannedItem>> timedItemsOverlapping(const QList<PlannedItem> &items,
                                                const QList<std::pair<Date, Date>> &days)
{
    QList<QList<PlannedItem>> timed(days.size());
    for (const PlannedItem &item : items) {
        if (item.isAllDay())
            continue;
        const Date start = item.start();
        // An end before the start counts as the start, so the item is handled as one of zero
        // length.
        const Date end = std::max(item.end(), start);
        for (qsizetype day = 0; day < days.size(); ++day) {
            const auto [dayStart, dayEnd] = days.at(day);
            // An item from 00:00 to 00:00 fails dayStart < end; the second part gives it to the
            // day that begins then.
            if (start < dayEnd && (dayStart < end || (start == end && !(start < dayStart))))
                timed[day].append(item);
        }
    }
    return timed;
}

QRectF blockRect(const LaidOutItem &laidOut, Date dayStart, double columnWidth, double minimumHeight)
{
    const double top = std::clamp(CanvasScale::y(laidOut.item.start(), dayStart), 0.0, CanvasScale::dayHeight);
    const double bottom = std::clamp(CanvasScale::y(laidOut.item.end(), dayStart), top, CanvasScale::dayHeight);
    double height = std::max(bottom - top, minimumHeight);
    // At 18 px minimum, a block that would begin at 1339 moves up to 1326 and ends at 1344.
    const double clippedTop = std::min(top, CanvasScale::dayHeight - height);
    return QRectF(laidOut.x * columnWidth, clippedTop, laidOut.width * columnWidth, height);
}

} // namespace talvor
