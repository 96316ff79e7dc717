/*
 * Clips availability windows to one day and places them in its column; a window that merely
 * touches an edge of the day is skipped.
 */
#include "calendar/canvas/SlotWindowFrames.h"

#include "calendar/canvas/CanvasScale.h"

#include <algorithm>

namespace talvor {

QList<SlotWindowFrame> slotWindowFrames(const QList<TimeSpan> &windows, Date dayStart, Date dayEnd,
                                        double columnWidth)
{
    QList<SlotWindowFrame> frames;
    for (const TimeSpan &window : windows) {
        if (!(window.start < dayEnd) || !(window.end > dayStart))
            continue;
        const double top = CanvasScale::y(std::max(window.start, dayStart), dayStart);
        const double bottom = CanvasScale::y(std::min(window.end, dayEnd), dayStart);
        // The window goes in unclipped beside its clipped rectangle; a column under 4 px gives
        // width 0.
        frames.append({window, QRectF(2, top, std::max(columnWidth - 4, 0.0), std::max(bottom - top, 3.0))});
    }
    return frames;
}

} // namespace talvor
