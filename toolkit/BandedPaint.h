#pragma once

#include <QPainter>
#include <QRectF>

#include <functional>

namespace talvor {

// Painting small antialiased shapes on the painting thread. Qt's raster engine hands any fill
// of 96 spans or more (a shape of a few dozen lines with soft edges) to its thread pool and
// waits for it: the wake-up costs several times the fill itself, and far more while the
// machine is busy.
namespace BandedPaint {

// Runs `paint` once for each band of `lines` device lines over `area` (in the painter's
// coordinates), clipped to that band within the painter's clip: the same pixels as running it
// once, in fills small enough to stay on this thread, provided `area` holds all it paints (a
// pen reaches half its width outside a path). A painter that rotates or shears paints once.
void paintInBands(QPainter &painter, const QRectF &area, const std::function<void()> &paint, int lines = 16);

} // namespace BandedPaint

} // namespace talvor
