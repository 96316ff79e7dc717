/*
 * Converts times and pixel offsets into a block's rectangle, and derives the compact flag and
 * title line count from the final height.
 */
#include "calendar/blocks/model/BlockGeometry.h"

#include "calendar/canvas/CanvasScale.h"

#include <algorithm>
#include <cmath>

namespace talvor::BlockGeometry {

Frame frame(Date start, Date end, const Placement &placement, double topDelta, double bottomDelta, bool isDragging)
{
    const double top0 = CanvasScale::y(start, placement.dayStart);
    const double ownHeight = std::max(CanvasScale::y(end, placement.dayStart) - top0, minimumHeight);
    double top = top0;
    double height = ownHeight;
    if (!isDragging) {
        top = top0 + topDelta;
        // Dragging the top down by 20 shrinks a 60 px block to 40 and leaves its bottom in place.
        height = std::max(ownHeight - topDelta + bottomDelta, minimumResizeHeight);
    }
    Frame result;
    result.rect = QRectF(placement.x, top, std::max(placement.width - placement.trailingGap, 0.0), height);
    result.compact = height < compactBelow;
    // A height of 60 leaves 38 after the 22 taken off, which gives 2 lines; at least one remains.
    result.titleLines = std::max(1, int((height - (result.compact ? 6 : 22)) / 15));
    return result;
}

Frame frame(const PlannedItem &item, const Placement &placement, double topDelta, double bottomDelta, bool isDragging)
{
    return frame(item.start(), item.end(), placement, topDelta, bottomDelta, isDragging);
}

int columnSteps(double translation, double columnWidth)
{
    // Written as a negation so that NaN is caught as well as zero.
    if (!(columnWidth > 0))
        return 0;
    return int(std::round(translation / columnWidth));
}

} // namespace talvor::BlockGeometry
