#include "people/view/MapMotionLayer.h"

#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <climits>
#include <cmath>

namespace talvor {

QRectF MapMotionLayer::mapArea() const
{
    const QSizeF size = m_image.deviceIndependentSize();
    const QPointF origin(-margin, -margin);
    return QRectF((origin - m_pan) / m_zoom, (origin + QPointF(size.width(), size.height()) - m_pan) / m_zoom);
}

bool MapMotionLayer::covers(QSize screen, QPointF pan, double zoom) const
{
    if (m_image.isNull() || zoom <= 0)
        return false;
    const double ratio = zoom / m_zoom;
    if (ratio > zoomReach || ratio < 1 / zoomReach)
        return false;
    const QRectF shown(-pan / zoom, (QPointF(screen.width(), screen.height()) - pan) / zoom);
    return mapArea().contains(shown);
}

void MapMotionLayer::build(QSize screen, qreal devicePixelRatio, QPointF pan, double zoom, const Preparer &prepare)
{
    const QSize size = screen + QSize(2 * margin, 2 * margin);
    m_image = QImage(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(devicePixelRatio);
    m_image.fill(Qt::transparent);
    m_pan = pan;
    m_zoom = zoom;
    const Painter paint = prepare(mapArea());
    QSemaphore done;
    QThreadPool::globalInstance()->start(
        [&] {
            QPainter painter(&m_image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(QPointF(margin, margin) + pan);
            painter.scale(zoom, zoom);
            paint(painter);
            painter.end();
            done.release();
        },
        // Ahead of queued background work: the GUI thread waits for it.
        INT_MAX);
    done.acquire();
}

void MapMotionLayer::draw(QPainter &painter, QPointF pan, double zoom) const
{
    if (m_image.isNull())
        return;
    const double ratio = zoom / m_zoom;
    const QPointF origin = pan - ratio * (QPointF(margin, margin) + m_pan);
    painter.save();
    if (ratio == 1) {
        painter.drawImage(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))), m_image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(origin);
        painter.scale(ratio, ratio);
        painter.drawImage(QPointF(), m_image);
    }
    painter.restore();
}

} // namespace talvor
