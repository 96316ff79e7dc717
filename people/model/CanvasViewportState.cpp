/*
 * Keeps the pan and zoom that place the map plane in the viewport, and turns wheel, pinch and drag
 * input into them. Pinches and drags remember the value at their first change and work from it
 * until their end call, so that call has to follow each gesture.
 */
#include "people/model/CanvasViewportState.h"

#include <algorithm>
#include <cmath>

namespace talvor {

void CanvasViewportState::setPan(QPointF pan)
{
    // The coordinates are compared exactly, since the == of QPointF is fuzzy and would drop tiny
    // moves.
    if (m_pan.x() == pan.x() && m_pan.y() == pan.y())
        return;
    m_pan = pan;
    Q_EMIT panChanged();
}

void CanvasViewportState::setCanvasFrame(const QRectF &frame)
{
    if (m_canvasFrame == frame)
        return;
    m_canvasFrame = frame;
    Q_EMIT canvasFrameChanged();
}

void CanvasViewportState::setCursorInViewport(const std::optional<QPointF> &cursor)
{
    if (m_cursorInViewport == cursor)
        return;
    m_cursorInViewport = cursor;
    Q_EMIT cursorInViewportChanged();
}

void CanvasViewportState::setZoom(double zoom)
{
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    Q_EMIT zoomChanged();
}

void CanvasViewportState::applyZoom(double target, QPointF anchor)
{
    // std::clamp would pass a NaN through, and it would then spread into the pan.
    const double zoom = std::isnan(target) ? minimumZoom : std::clamp(target, minimumZoom, maximumZoom);
    if (zoom == m_zoom)
        return;
    const double ratio = zoom / m_zoom;
    // With zoom 1, pan 0, anchor 100 and target 2 the pan becomes 100 − 2 × 100 = −100, and map
    // point 100 still shows at 100.
    setPan(QPointF(anchor.x() - ratio * (anchor.x() - m_pan.x()), anchor.y() - ratio * (anchor.y() - m_pan.y())));
    setZoom(zoom);
}

void CanvasViewportState::zoomBy(double factor)
{
    applyZoom(m_zoom * factor, centre());
}

void CanvasViewportState::resetViewport()
{
    setZoom(1);
    setPan(QPointF());
}

bool CanvasViewportState::handleScrollWheel(const WheelInput &event)
{
    if (!m_cursorInViewport || event.hasPreciseDeltas)
        return false;
    if (event.hasMomentumPhase)
        return true;
    const double delta = event.scrollingDeltaY != 0 ? event.scrollingDeltaY : event.deltaY;
    if (delta == 0)
        return true;
    // Dividing by the same step lets a notch down undo a notch up, away from the limits.
    applyZoom(m_zoom * (delta > 0 ? wheelStep : 1 / wheelStep), *m_cursorInViewport);
    return true;
}

void CanvasViewportState::magnifyChanged(double magnification)
{
    if (!m_magnifyBase)
        m_magnifyBase = m_zoom;
    // The magnification counts from the start of the pinch: from base 1, 1.2 and then 1.5 give
    // 1.5, not 1.8.
    applyZoom(*m_magnifyBase * magnification, centre());
}

void CanvasViewportState::magnifyEnded()
{
    m_magnifyBase.reset();
}

void CanvasViewportState::backgroundDragChanged(QPointF translation, bool selectMode)
{
    if (!selectMode)
        return;
    if (!m_panStart)
        m_panStart = m_pan;
    setPan(*m_panStart + translation);
}

void CanvasViewportState::backgroundDragEnded()
{
    m_panStart.reset();
}

void CanvasViewportState::centreOn(QPointF mapPoint)
{
    setPan(centre() - m_zoom * mapPoint);
}

} // namespace talvor
