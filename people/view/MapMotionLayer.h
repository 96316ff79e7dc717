#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <functional>
#include <optional>

class QPainter;

namespace talvor {

// One view of the map: a `screen` sized window onto it at `pan` and `zoom`.
struct MapFrame {
    QSize screen;
    qreal devicePixelRatio = 1;
    QPointF pan;
    double zoom = 1;

    // The map rectangle the frame shows, with `margin` screen pixels more on every side.
    QRectF mapArea(int margin = 0) const;
    bool operator==(const MapFrame &) const = default;
};

// Pictures of the map that the map shows instead of painting everything for every frame:
// moved and scaled while it pans and zooms, as it is once it is still. Every picture is drawn
// on a thread of the global thread pool while the interface thread goes on; until it is ready
// the map shows the picture it has. While the map moves, the next picture is drawn ahead of
// the motion, before the view leaves the one shown. (A painter on one of the pool's own
// threads fills the raster engine's spans itself, instead of handing each larger batch to the
// pool and waiting for it, which costs far more than the fill for the map's many strokes.)
class MapMotionLayer {
public:
    // Paints the map, the painter already in map coordinates, on a thread of the pool: it
    // reads only what it holds, never what belongs to the interface thread.
    using Painter = std::function<void(QPainter &painter)>;
    // Gathers on the interface thread what the painter of a map rectangle needs.
    using Preparer = std::function<Painter(const QRectF &mapArea)>;

    // Room drawn beyond the screen on every side of a moving picture, in screen pixels.
    static constexpr int margin = 320;
    // The zoom may change by this factor either way before the picture is drawn again.
    static constexpr double zoomReach = 1.25;
    // While the map zooms, its pictures are drawn at this share of the screen's pixel ratio (a
    // quarter of the pixels to fill), and a picture holds the view this far from its zoom: a
    // zoom is seen through, not read. The picture at rest is exact again.
    static constexpr double zoomingResolution = 0.5;
    static constexpr double zoomingReach = 2;

    // `drawn` runs on the interface thread whenever a picture has been drawn.
    explicit MapMotionLayer(std::function<void()> drawn);

    bool isEmpty() const { return !m_picture; }
    // Drops the picture, and the one being drawn: the map changed.
    void clear();
    // Whether a picture of the current content is being drawn.
    bool isDrawing() const;
    // Whether the picture holds all of `frame`, sharp enough (less sharp while the map zooms).
    bool covers(const MapFrame &frame) const;
    // Whether the picture is `frame` exactly, as the map paints itself at rest.
    bool isStill(const MapFrame &frame) const;
    // Whether the picture around the view at rest, which a move starts with, has been drawn.
    bool isReadyToMove() const { return m_spare || (m_drawingSpare && m_spareDrawing.isFinished()); }

    // Takes a picture that has been drawn, when it holds `frame` or the one shown does not.
    void takeDrawn(const MapFrame &frame);
    // One frame of a move to `frame`: draws the next picture, where the motion is heading,
    // once the view would leave the picture shown before a new one could be drawn. From the
    // first frame whose zoom differs from the last, the move is a zoom until it settles.
    void follow(const MapFrame &frame, const Preparer &prepare);
    // A move begins with no picture to show: draws one of exactly `frame` at once, on a thread
    // of the pool while this one waits.
    void drawNow(const MapFrame &frame, const Preparer &prepare);
    // The map has come to rest at `frame`: draws the picture of exactly it, over `underneath()`
    // (what lies under the map on screen, of the frame's size; null for nothing), so that the
    // picture is what painting the map there gives. Then, on the same thread, it draws one of
    // `frame` with `margin` around it, which the next move starts with. When the picture of
    // `frame` is shown only that one is drawn (unless drawn already); nothing, when it is being
    // drawn; `underneath` is asked only for the picture of exactly `frame`.
    void settle(const MapFrame &frame, const Preparer &prepare, const std::function<QImage()> &underneath);
    // Shows the picture where the map lies in `frame` (the painter in screen coordinates):
    // moved by whole pixels at the zoom it was drawn at, scaled smoothly at others.
    void draw(QPainter &painter, const MapFrame &frame) const;

private:
    // What a picture shows: `frame` with `margin` pixels around it, drawn at `resolution`
    // times the frame's pixel ratio.
    struct Placement {
        MapFrame frame;
        int margin = 0;
        double resolution = 1;
    };
    struct Picture {
        QImage image;
        Placement placement;
        qint64 drawingNanoseconds = 0;
    };

    // Whether a picture of `placement` holds all of `frame` with the zoom changed by at most
    // `reach` either way.
    static bool covers(const Placement &placement, const MapFrame &frame, double reach);
    double reach() const { return m_zooming ? zoomingReach : zoomReach; }
    // Draws a picture of `placement` on a thread of the pool.
    static Picture drawn(const Placement &placement, const Painter &paint, const QImage &underneath);
    void start(const Placement &placement, const Preparer &prepare);
    // Takes the picture with a margin drawn at rest, once it is ready.
    void takeSpare();
    // Draws only the picture with a margin of the view at rest at `frame`, on a thread of the pool.
    void drawSpare(const MapFrame &frame, const Preparer &prepare);
    // Where to draw the next picture for a view at `frame` heading to `heading`: as near to
    // the heading as a picture that still holds `frame` can be.
    static MapFrame ahead(const MapFrame &frame, const MapFrame &heading);

    std::optional<Picture> m_picture;
    QFuture<Picture> m_drawing;
    std::optional<Placement> m_drawingPlacement;
    QFutureWatcher<Picture> m_watcher;
    // The picture with a margin of the view at rest, shown once a move leaves the one of
    // exactly that view.
    std::optional<Picture> m_spare;
    QFuture<Picture> m_spareDrawing;
    bool m_drawingSpare = false;

    // The motion, in screen pixels and in the zoom's logarithm per millisecond.
    std::optional<MapFrame> m_lastFrame;
    QElapsedTimer m_clock;
    QPointF m_panSpeed;
    double m_zoomSpeed = 0;
    bool m_zooming = false;
    // How long a picture takes to draw, from the last ones.
    double m_drawingMilliseconds = 250;
};

} // namespace talvor
