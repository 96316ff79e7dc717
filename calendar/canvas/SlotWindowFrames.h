#pragma once

#include "core/TimeSpan.h"
#include "core/Date.h"

#include <QList>
#include <QRectF>

namespace talvor {

// One availability window as a day column draws it.
struct SlotWindowFrame {
    // The whole window, which its remove button removes.
    TimeSpan window;
    // Its part inside the day: inset 2 on each side, at least 3 high.
    QRectF frame;
    friend bool operator==(const SlotWindowFrame &, const SlotWindowFrame &) = default;
};

// The windows that overlap the day from `dayStart` to `dayEnd`, in the windows' order,
// clipped to the day: a window from 23:00 to 01:00 shows on both days it touches.
QList<SlotWindowFrame> slotWindowFrames(const QList<TimeSpan> &windows, Date dayStart, Date dayEnd,
                                        double columnWidth);

} // namespace talvor
