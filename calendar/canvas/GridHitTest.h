#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace talvor {

// Where the time grid is in its window, measured at every layout pass: the visible part of
// the hours area and the scrolled content (hour ruler and day columns, 1344 px high), which
// moves up as the user scrolls down. Both empty until measured.
struct GridGeometry {
    QRectF visibleRect;
    QRectF contentFrame;
};

// The column's day and the quarter hour under a window point.
struct DayAndTime {
    Date day;
    Date time;
    friend bool operator==(const DayAndTime &, const DayAndTime &) = default;
};

// The hit test of the grid: none before the first measure, outside the visible hours area
// (its left and top edges included, the others not), without days or without room for
// columns. A point over the hour ruler gives the first day, one right of the last column the
// last day; the time is the content's y on the scale of that day, snapped to the quarter hour.
std::optional<DayAndTime> dayAndTime(QPointF windowPoint, const GridGeometry &geometry, const QList<Date> &days,
                                     const CivilCalendar &calendar);

// Whether a window point lies left of the grid content's left edge (which is not left of it).
inline bool isLeftOfGrid(QPointF windowPoint, double gridMinX)
{
    return windowPoint.x() < gridMinX;
}

} // namespace talvor
