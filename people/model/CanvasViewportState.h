#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace talvor {

// A scroll-wheel event as the map's wheel handler sees it.
struct WheelInput {
    // Trackpads and similar devices.
    bool hasPreciseDeltas = false;
    bool hasMomentumPhase = false;
    double scrollingDeltaY = 0;
    double deltaY = 0;
};

// How the map plane is shown: a map point m appears at pan + zoom × m in the viewport. Zoom
// stays within [0.25, 2.5]. Each field tells its observers only when its value changes, so
// gestures that repeat a value redraw nothing. Main thread only.
class CanvasViewportState : public QObject {
    Q_OBJECT

public:
    static constexpr double minimumZoom = 0.25;
    static constexpr double maximumZoom = 2.5;
    static constexpr double wheelStep = 1.06;

    using QObject::QObject;

    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    QRectF canvasFrame() const { return m_canvasFrame; }
    const std::optional<QPointF> &cursorInViewport() const { return m_cursorInViewport; }

    void setPan(QPointF pan);
    void setCanvasFrame(const QRectF &frame);
    void setCursorInViewport(const std::optional<QPointF> &cursor);

    // The viewport point of a map point, and back.
    QPointF toViewport(QPointF mapPoint) const { return m_pan + m_zoom * mapPoint; }
    QPointF toMap(QPointF viewportPoint) const { return (viewportPoint - m_pan) / m_zoom; }

    // Zooms to `target` (clamped; not a number is the minimum) keeping the map point under
    // `anchor` where it is. At the limit nothing changes, so the pan does not drift.
    void applyZoom(double target, QPointF anchor);
    // About the centre of the viewport.
    void zoomBy(double factor);
    void resetViewport();
    // Whether the wheel event is used by the map: a notch over the map zooms about the
    // pointer; precise (trackpad) scrolling and events outside the map pass on.
    bool handleScrollWheel(const WheelInput &event);
    // A pinch zooms from the zoom at its start, about the centre of the viewport.
    void magnifyChanged(double magnification);
    void magnifyEnded();
    // A drag on empty map space pans one to one, in select mode only.
    void backgroundDragChanged(QPointF translation, bool selectMode);
    void backgroundDragEnded();
    // Brings the map point to the middle of the viewport without changing the zoom.
    void centreOn(QPointF mapPoint);

Q_SIGNALS:
    void zoomChanged();
    void panChanged();
    void canvasFrameChanged();
    void cursorInViewportChanged();

private:
    QPointF centre() const { return {m_canvasFrame.width() * 0.5, m_canvasFrame.height() * 0.5}; }
    void setZoom(double zoom);

    double m_zoom = 1;
    QPointF m_pan;
    QRectF m_canvasFrame;
    std::optional<QPointF> m_cursorInViewport;
    std::optional<QPointF> m_panStart;
    std::optional<double> m_magnifyBase;
};

} // namespace talvor
