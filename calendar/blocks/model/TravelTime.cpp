/*
 * Words a travel time and computes the geometry of its bar and dashed line.
 */
#include "calendar/blocks/model/TravelTime.h"

#include "calendar/canvas/CanvasScale.h"
#include "core/LocalizedText.h"

#include <QLineF>

#include <algorithm>

namespace talvor::TravelTime {

QString label(int minutes)
{
    if (minutes < 60)
        return localizedFormat(u"Время в пути: %d мин", u"Travel time: %d min", {qint64(minutes)});
    if (minutes % 60 != 0)
        return localizedFormat(u"Время в пути: %d ч %d мин", u"Travel time: %d h %d min",
                               {qint64(minutes / 60), qint64(minutes % 60)});
    // Whole hours only: 120 gives 2, without a minutes part.
    return localizedFormat(u"Время в пути: %d ч", u"Travel time: %d h", {qint64(minutes / 60)});
}

QRectF barFrame(Date eventStart, int minutes, Date dayStart, double blockX)
{
    const double bottom = CanvasScale::y(eventStart, dayStart);
    const double top = std::max(CanvasScale::y(eventStart.addingSeconds(-60.0 * minutes), dayStart), 0.0);
    // The minimum height extends the bar downwards from its top: with 4 px between top and bottom
    // it ends 2 px below the event's start.
    return QRectF(blockX + 2, top, barWidth, std::max(bottom - top, minimumHeight));
}

QLineF dashLine(double height)
{
    // At the minimum height of 6 the line runs from 3 to 4, never upwards.
    return QLineF(7, 3, 7, std::max(height - 3, 4.0));
}

} // namespace talvor::TravelTime
