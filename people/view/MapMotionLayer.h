#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <functional>

class QPainter;

namespace talvor {

// A picture of the map around the screen at one zoom, that the map shows moved and scaled
// while it pans and zooms instead of painting everything for every frame. It is drawn on a
// thread of the global thread pool: the raster engine hands each larger batch of spans to
// that pool and waits for it, which costs far more than the fill for the map's many strokes,
// and a painter on one of the pool's own threads fills its spans itself.
class MapMotionLayer {
public:
    // Paints the map, the painter already in map coordinates.
    using Painter = std::function<void(QPainter &painter)>;
    // Gathers on the calling thread what the painter of a map rectangle needs.
    using Preparer = std::function<Painter(const QRectF &mapArea)>;

    // Room drawn beyond the screen on every side, in screen pixels.
    static constexpr int margin = 320;
    // The zoom may change by this factor either way before the picture is drawn again.
    static constexpr double zoomReach = 1.25;

    bool isEmpty() const { return m_image.isNull(); }
    void clear() { m_image = QImage(); }
    // Whether the picture holds all of a `screen` sized view at `pan` and `zoom`, sharp enough.
    bool covers(QSize screen, QPointF pan, double zoom) const;
    // Draws the picture anew around a `screen` sized view at `pan` and `zoom`: `prepare` runs
    // here, the painter it gives on a thread of the global pool while this thread waits, so
    // the painter may read what `prepare` left but touches nothing bound to the GUI thread.
    void build(QSize screen, qreal devicePixelRatio, QPointF pan, double zoom, const Preparer &prepare);
    // Shows the picture where the map lies at `pan` and `zoom` (the painter in screen
    // coordinates): moved by whole pixels at the zoom it was drawn at, scaled smoothly at others.
    void draw(QPainter &painter, QPointF pan, double zoom) const;

private:
    QRectF mapArea() const;

    QImage m_image;
    QPointF m_pan;
    double m_zoom = 1;
};

} // namespace talvor
