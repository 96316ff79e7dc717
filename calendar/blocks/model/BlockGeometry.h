#pragma once

#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QRectF>
#include <QString>

namespace talvor {

// Where a timed item stands in its day column: the column's vertical scale (56 px an hour
// from the start of the day), the block's frame with its resize offsets, the quarter-hour
// snapping of dragged times and the text of a time range.
namespace BlockGeometry {

inline constexpr double pointsPerHour = 56;
// The least height of a block, and of a block being resized.
inline constexpr double minimumHeight = 18;
inline constexpr double minimumResizeHeight = 15;
// Below this height a block shows no time range.
inline constexpr double compactBelow = 34;

double y(Date date, Date dayStart);
Date date(double y, Date dayStart);
// The date at `y`, snapped to the nearest quarter hour.
Date snappedDate(double y, Date dayStart);

// The horizontal place the column's overlap layout gave a block, and its strips.
struct Placement {
    Date dayStart;
    double x = 0;
    double width = 0;
    double columnWidth = 0;
    double trailingGap = 2;
    double handleHeight = 8;
};

struct Frame {
    // In the column's coordinates.
    QRectF rect;
    bool compact = false;
    int titleLines = 1;
    bool operator==(const Frame &) const = default;
};

// The frame of an item from `start` to `end`: while a drag runs the item's own frame; else
// with the resize offsets of its top and bottom edge.
Frame frame(Date start, Date end, const Placement &placement, double topDelta = 0, double bottomDelta = 0,
            bool isDragging = false);
Frame frame(const PlannedItem &item, const Placement &placement, double topDelta = 0, double bottomDelta = 0,
            bool isDragging = false);

// Whole columns for a sideways drag, halves away from zero.
int columnSteps(double translation, double columnWidth);

// "09:00" in the local zone.
QString clockTime(Date date);
// "09:00 – 10:30" in the local zone.
QString timeRange(Date from, Date to);

} // namespace BlockGeometry

} // namespace talvor
