#pragma once

#include "core/Date.h"

#include <QLineF>
#include <QRectF>
#include <QString>

namespace talvor {

// The dashed bar before an event with a travel time.
namespace TravelTime {

inline constexpr double barWidth = 14;
inline constexpr double minimumHeight = 6;

// "Travel time: 45 min", "… 1 h 30 min", "… 2 h".
QString label(int minutes);
// From the travel start (not above the top of the day) to the event's start, at least 6 px
// tall, 2 px right of the block's leading edge `blockX`; in the column's coordinates.
QRectF barFrame(Date eventStart, int minutes, Date dayStart, double blockX);
// The dashed line inside a bar `height` tall: x = 7, from y = 3 to max(height − 3, 4).
QLineF dashLine(double height);

} // namespace TravelTime

} // namespace talvor
