/*
 * Keeps a drawn picture of the map and paints it shifted and scaled to the current view, so a
 * moving map need not be redrawn for every frame. Pictures are drawn on the global thread pool,
 * while the bookkeeping stays with the caller: follow() and settle() first collect finished
 * drawings, then start new ones. During a move, follow() predicts where the view is heading and
 * draws a picture with a margin around it. At rest, settle() draws the exact view, plus a spare
 * with a margin for the next move to start from.
 */
#include "people/view/MapMotionLayer.h"

#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace talvor {
namespace {

// Ahead of queued background work: the map shows an older picture until it is ready.
constexpr int drawingPriority = INT_MAX;

} // namespace

// Inverts screen = map * zoom + pan, with the margin in screen units, so zoom must not be zero.
// For an 800 by 600 screen, pan (100, 50), zoom 2 and no margin, the area runs from (-50, -25) to
// (350, 275).
QRectF MapFrame::mapArea(int margin) const
{
    const QPointF topLeft(-margin, -margin);
    const QPointF bottomRight(screen.width() + margin, screen.height() + margin);
    return QRectF((topLeft - pan) / zoom, (bottomRight - pan) / zoom);
}

MapMotionLayer::MapMotionLayer(std::function<void()> drawn)
{
    // The signal merely announces a finished drawing; it becomes the shown picture when
    // takeDrawn() next runs.
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, [drawn = std::move(drawn)] { drawn(); });
}

// Running drawings are not cancelled. With their markers reset, takeDrawn() and takeSpare() ignore
// what they deliver.
void MapMotionLayer::clear()
{
    m_picture.reset();
    m_drawingPlacement.reset();
    m_spare.reset();
    m_drawingSpare = false;
}

bool MapMotionLayer::isDrawing() const
{
    // Stays true after the drawing has finished, until takeDrawn() collects it.
    return m_drawingPlacement.has_value();
}

bool MapMotionLayer::covers(const Placement &placement, const MapFrame &frame, double reach)
{
    if (frame.zoom <= 0 || frame.devicePixelRatio != placement.frame.devicePixelRatio)
        return false;
    // With a reach of 2, a picture drawn at zoom 1 serves zooms from 0.5 to 2, provided its area
    // also contains the view.
    const double ratio = frame.zoom / placement.frame.zoom;
    if (ratio > reach || ratio < 1 / reach)
        return false;
    return placement.frame.mapArea(placement.margin).contains(frame.mapArea());
}

bool MapMotionLayer::covers(const MapFrame &frame) const
{
    return m_picture && covers(m_picture->placement, frame, reach());
}

bool MapMotionLayer::isStill(const MapFrame &frame) const
{
    return m_picture && m_picture->placement.margin == 0 && m_picture->placement.resolution == 1 &&
        m_picture->placement.frame == frame;
}

void MapMotionLayer::takeDrawn(const MapFrame &frame)
{
    if (!m_drawingPlacement || !m_drawing.isFinished())
        return;
    // Reset before the result check, so that a drawing that ended without a result does not block
    // later ones.
    m_drawingPlacement.reset();
    if (m_drawing.resultCount() == 0)
        return;
    Picture drawn = m_drawing.result();
    m_drawing = {};
    // A running average that favours recent drawings: 40 ms so far and a new one of 20 ms give 30
    // ms.
    m_drawingMilliseconds = (m_drawingMilliseconds + double(drawn.drawingNanoseconds) / 1e6) / 2;
    // The new picture is refused in one case: the current one still covers the view and the new
    // one does not.
    if (!m_picture || covers(drawn.placement, frame, reach()) || !covers(m_picture->placement, frame, reach()))
        m_picture = std::move(drawn);
}

void MapMotionLayer::takeSpare()
{
    if (!m_drawingSpare || !m_spareDrawing.isFinished())
        return;
    m_drawingSpare = false;
    if (m_spareDrawing.resultCount() > 0)
        m_spare = m_spareDrawing.result();
    m_spareDrawing = {};
}

void MapMotionLayer::follow(const MapFrame &frame, const Preparer &prepare)
{
    if (m_lastFrame && m_lastFrame->screen == frame.screen) {
        // The floor keeps two calls in quick succession from giving a huge speed: 10 units within
        // 0.01 ms count as 40 per ms, not 1000.
        const double milliseconds = std::max(double(m_clock.nsecsElapsed()) / 1e6, 0.25);
        m_panSpeed = (m_panSpeed + (frame.pan - m_lastFrame->pan) / milliseconds) / 2;
        // Zoom speed is measured in logarithms, so doubling and halving weigh the same and
        // follow() can extrapolate with exp.
        m_zoomSpeed = (m_zoomSpeed + std::log(frame.zoom / m_lastFrame->zoom) / milliseconds) / 2;
        m_zooming = m_zooming || frame.zoom != m_lastFrame->zoom;
    }
    m_lastFrame = frame;
    m_clock.restart();
    takeDrawn(frame);
    takeSpare();
    // A move from rest goes on with the picture drawn around the view at rest.
    if (m_spare && covers(m_spare->placement, frame, reach()) && (!m_picture || m_picture->placement.margin == 0)) {
        m_picture = std::move(m_spare);
        // A moved-from optional still holds a value; without the reset the emptied picture would
        // pass for a spare.
        m_spare.reset();
    }
    // One drawing at a time: a spare still under way also holds back the next picture.
    if (isDrawing() || m_drawingSpare)
        return;
    // Where the view will be by the time a picture started now is ready, with room to spare.
    const double horizon = 1.5 * m_drawingMilliseconds;
    // Not quite the whole reach, so the picture still holds the view where it is.
    const double headingReach = 0.95 * std::log(reach());
    MapFrame heading = frame;
    // If drawings take 20 ms the horizon is 30 ms, so a pan speed of 2 units per ms looks 60 units
    // ahead.
    heading.pan = frame.pan + m_panSpeed * horizon;
    heading.zoom = frame.zoom * std::exp(std::clamp(m_zoomSpeed * horizon, -headingReach, headingReach));
    if (m_picture && covers(m_picture->placement, frame, reach()) && covers(m_picture->placement, heading, reach()))
        return;
    start({ahead(frame, heading), margin, m_zooming ? zoomingResolution : 1}, prepare);
}

MapFrame MapMotionLayer::ahead(const MapFrame &frame, const MapFrame &heading)
{
    // A picture drawn at `ratio` times the zoom of `frame` holds all of it while its pan lies
    // within these bounds, one axis at a time.
    const auto lowest = [](double ratio, double pan) { return pan * ratio - margin; };
    // For an extent of 1000, a margin of 200, pan 0 and ratio 1.2, the bounds are -200 and 0.
    // Above a ratio of 1.4 the lowest would exceed the highest and no pan would fit.
    const auto highest = [](double ratio, double pan, int extent) { return extent + margin - (extent - pan) * ratio; };
    MapFrame picture = heading;
    const double ratio = heading.zoom / frame.zoom;
    const QPointF pan = frame.pan;
    const QSize screen = frame.screen;
    if (lowest(ratio, pan.x()) > highest(ratio, pan.x(), screen.width()) ||
        lowest(ratio, pan.y()) > highest(ratio, pan.y(), screen.height())) {
        // Zoomed in too far for the screen: only the pan goes ahead.
        picture.zoom = frame.zoom;
    }
    const double used = picture.zoom / frame.zoom;
    // The fallback to the frame's own zoom makes the ratio 1 and the bounds pan ± margin, so
    // std::clamp gets an ordered range either way.
    picture.pan = QPointF(std::clamp(heading.pan.x(), lowest(used, pan.x()), highest(used, pan.x(), screen.width())),
                          std::clamp(heading.pan.y(), lowest(used, pan.y()), highest(used, pan.y(), screen.height())));
    return picture;
}

void MapMotionLayer::drawNow(const MapFrame &frame, const Preparer &prepare)
{
    start({frame, 0}, prepare);
    // Blocks the caller until the picture is ready; takeDrawn() would otherwise return with
    // nothing.
    m_drawing.waitForFinished();
    takeDrawn(frame);
}

void MapMotionLayer::settle(const MapFrame &frame, const Preparer &prepare, const std::function<QImage()> &underneath)
{
    // Forgets the finished move, so the next one does not start with its speeds or its zooming
    // resolution.
    m_lastFrame.reset();
    m_panSpeed = QPointF();
    m_zoomSpeed = 0;
    m_zooming = false;
    takeDrawn(frame);
    // A move that began with no picture drew one of exactly its view: the view at rest is
    // shown already, but the picture a next move starts with has still to be drawn.
    if (isStill(frame)) {
        takeSpare();
        if (!m_drawingSpare && !(m_spare && m_spare->placement.frame == frame))
            drawSpare(frame, prepare);
        return;
    }
    // The exact view is already being drawn; starting again would only delay it.
    if (m_drawingPlacement && m_drawingPlacement->margin == 0 && m_drawingPlacement->frame == frame)
        return;
    const Placement still{frame, 0};
    const Placement spare{frame, margin};
    // Both painters are prepared on the calling thread; the pool thread just runs them.
    const Painter paintStill = prepare(frame.mapArea());
    const Painter paintSpare = prepare(frame.mapArea(margin));
    const QImage under = underneath ? underneath() : QImage();
    const auto promise = std::make_shared<QPromise<Picture>>();
    const auto sparePromise = std::make_shared<QPromise<Picture>>();
    promise->start();
    sparePromise->start();
    // Replacing the future abandons an earlier drawing: it runs on, but its result is no longer
    // collected.
    m_drawing = promise->future();
    m_drawingPlacement = still;
    m_watcher.setFuture(m_drawing);
    m_spare.reset();
    m_spareDrawing = sparePromise->future();
    m_drawingSpare = true;
    QThreadPool::globalInstance()->start(
        [promise, sparePromise, paintStill, paintSpare, still, spare, under] {
            // The still goes first and has its own promise, so it can be shown before the spare is
            // done. The watcher follows the still alone.
            promise->addResult(drawn(still, paintStill, under));
            promise->finish();
            sparePromise->addResult(drawn(spare, paintSpare, {}));
            sparePromise->finish();
        },
        drawingPriority);
}

void MapMotionLayer::drawSpare(const MapFrame &frame, const Preparer &prepare)
{
    const Placement spare{frame, margin};
    const Painter paint = prepare(frame.mapArea(margin));
    const auto promise = std::make_shared<QPromise<Picture>>();
    promise->start();
    m_spare.reset();
    m_spareDrawing = promise->future();
    m_drawingSpare = true;
    QThreadPool::globalInstance()->start(
        [promise, paint, spare] {
            promise->addResult(drawn(spare, paint, {}));
            promise->finish();
        },
        drawingPriority);
}

// Runs on a pool thread and works from its arguments, without touching the layer's members.
MapMotionLayer::Picture MapMotionLayer::drawn(const Placement &placement, const Painter &paint, const QImage &underneath)
{
    QElapsedTimer clock;
    clock.start();
    const MapFrame &frame = placement.frame;
    const int margin = placement.margin;
    const qreal pixelRatio = frame.devicePixelRatio * placement.resolution;
    Picture picture;
    picture.placement = placement;
    // An 800 by 600 screen with margin 100, device ratio 2 and resolution 0.5 gives a pixel ratio
    // of 1 and an image of 1000 by 800.
    const QSize size = (frame.screen + QSize(2 * margin, 2 * margin)) * pixelRatio;
    if (underneath.size() == size && underneath.format() == QImage::Format_ARGB32_Premultiplied) {
        picture.image = underneath.copy();
    } else {
        picture.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture.image.fill(Qt::transparent);
    }
    // A painter takes on an image's pixel ratio only above 1: a coarser picture is scaled by hand.
    const bool coarse = placement.resolution != 1;
    picture.image.setDevicePixelRatio(coarse ? 1 : pixelRatio);
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (coarse)
        painter.scale(pixelRatio, pixelRatio);
    // Translate comes before scale so that a map point lands at point * zoom + pan + margin;
    // swapped, the pan and margin would be multiplied by the zoom.
    painter.translate(QPointF(margin, margin) + frame.pan);
    painter.scale(frame.zoom, frame.zoom);
    paint(painter);
    painter.end();
    picture.image.setDevicePixelRatio(pixelRatio);
    picture.drawingNanoseconds = clock.nsecsElapsed();
    return picture;
}

void MapMotionLayer::start(const Placement &placement, const Preparer &prepare)
{
    const Painter paint = prepare(placement.frame.mapArea(placement.margin));
    const auto promise = std::make_shared<QPromise<Picture>>();
    promise->start();
    m_drawing = promise->future();
    m_drawingPlacement = placement;
    m_watcher.setFuture(m_drawing);
    QThreadPool::globalInstance()->start(
        [promise, paint, placement] {
            promise->addResult(drawn(placement, paint, {}));
            promise->finish();
        },
        drawingPriority);
}

void MapMotionLayer::draw(QPainter &painter, const MapFrame &frame) const
{
    if (!m_picture)
        return;
    const Placement &placement = m_picture->placement;
    const double ratio = frame.zoom / placement.frame.zoom;
    // Puts the map's origin at the view's pan. With margin 100, picture pan 0 and zoom 1, and a
    // view at pan 50 and zoom 2, the origin is -150; map point 10 sits at 110 in the picture and
    // lands at 70, which is 10 * 2 + 50.
    const QPointF origin = frame.pan - ratio * (QPointF(placement.margin, placement.margin) + placement.frame.pan);
    painter.save();
    // At equal zoom and full resolution the picture is placed at whole coordinates without
    // scaling, which avoids the blur of resampling.
    if (ratio == 1 && placement.resolution == 1) {
        painter.drawImage(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))), m_picture->image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(origin);
        painter.scale(ratio, ratio);
        painter.drawImage(QPointF(), m_picture->image);
    }
    painter.restore();
}

} // namespace talvor
