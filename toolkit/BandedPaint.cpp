/*
 * Splits the painting of an area into horizontal strips of device lines and runs the whole paint
 * function again for each, clipped to that strip.
 */
#include "toolkit/BandedPaint.h"

#include <QTransform>

#include <algorithm>

namespace talvor::BandedPaint {

void paintInBands(QPainter &painter, const QRectF &area, const std::function<void()> &paint, int lines)
{
    const QTransform device = painter.deviceTransform();
    // A singular transform cannot map the bands back, and with `lines` at 0 `top` would never
    // advance.
    if (device.type() > QTransform::TxScale || !device.isInvertible() || lines <= 0) {
        paint();
        return;
    }
    // Bands on whole device lines: a clip on whole pixels keeps every pixel's coverage.
    const QRect extent = device.mapRect(area).toAlignedRect();
    const QTransform logical = device.inverted();
    for (int top = extent.top(); top <= extent.bottom(); top += lines) {
        // An extent of 40 lines gives bands of 16, 16 and 8; `bottom()` is the last line itself,
        // hence the + 1.
        const QRectF band(extent.left(), top, extent.width(), std::min(lines, extent.bottom() + 1 - top));
        painter.save();
        painter.setClipRect(logical.mapRect(band), Qt::IntersectClip);
        paint();
        painter.restore();
    }
}

} // namespace talvor::BandedPaint
