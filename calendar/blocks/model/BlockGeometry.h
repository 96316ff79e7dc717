#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QRectF>

namespace talvor {

// Where a timed item stands in its day column, on the column's scale (CanvasScale): the
// block's frame with its resize offsets and the columns of a sideways drag.
namespace BlockGeometry {

// The least height of a block, and of a block being resized.
inline constexpr double minimumHeight = 18;
inline constexpr double minimumResizeHeight = 15;
// Below this height a block shows no time range.
inline constexpr double compactBelow = 34;

// The horizontal place the column's overlap layout gave a block, and its strips.
struct Placement {
    Date dayStart;
    double x = 0;
    double width = 0;
    double columnWidth = 0;
    double trailingGap = 2;
    double handleHeight = 8;
    // The calendar of the column's day: its zone writes the block's times.
    CivilCalendar calendar;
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

} // namespace BlockGeometry

} // namespace talvor
