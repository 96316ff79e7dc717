/*
 * Maps a window point to a day and a quarter hour. The visible rectangle decides whether the point
 * counts, the scrolled content frame which column and time it means.
 */
#include "calendar/canvas/GridHitTest.h"

#include "calendar/canvas/CanvasScale.h"

#include <algorithm>
#include <cmath>

namespace talvor {

namespace {

bool containsHalfOpen(const QRectF &rect, QPointF point)
{
    // QRectF::contains would accept the right and bottom edges too.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top()
        && point.y() < rect.bottom();
}

} // namespace

std::optional<DayAndTime> dayAndTime(QPointF windowPoint, const GridGeometry &geometry, const QList<Date> &days,
                                     const CivilCalendar &calendar)
{
    const QRectF &visible = geometry.visibleRect;
    const QRectF &content = geometry.contentFrame;
    if (visible.width() <= 0 || content.width() <= 0 || !containsHalfOpen(visible, windowPoint) || days.isEmpty())
        return std::nullopt;
    const double columnWidth = (content.width() - CanvasScale::gutterWidth) / double(days.size());
    if (columnWidth <= 0)
        return std::nullopt;
    // With columns 100 px wide, a point 250 px past the ruler gives floor(2.5) = 2, the third day.
    const double column = std::floor((windowPoint.x() - content.left() - CanvasScale::gutterWidth) / columnWidth);
    const auto index = qsizetype(std::clamp(column, 0.0, double(days.size() - 1)));
    const Date day = calendar.startOfDay(days.at(index));
    // content.top() falls as the user scrolls down, so the difference is the height within the
    // whole day.
    return DayAndTime{day, CanvasScale::snappedInstantAt(windowPoint.y() - content.top(), day)};
}

} // namespace talvor
