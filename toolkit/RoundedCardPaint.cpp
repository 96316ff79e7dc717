#include "toolkit/RoundedCardPaint.h"

#include "toolkit/BandedPaint.h"

#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace talvor::RoundedCardPaint {
namespace {

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

// The outline rasterized over the rows of `area`, in bands.
void paintOutline(QPainter &painter, const QRectF &area, const QPainterPath &shape, const QPainterPath &inner,
                  const QColor &fill)
{
    BandedPaint::paintInBands(painter, area, [&] {
        painter.fillPath(shape, fill);
        painter.drawPath(inner);
    });
}

// The outline over one rounded end of a card whose middle the caller fills as rectangles.
void paintOutlineEnd(QPainter &painter, const QRectF &end, const QPainterPath &shape, const QPainterPath &inner,
                     const QColor &fill)
{
    painter.save();
    painter.setClipRect(end, Qt::IntersectClip);
    paintOutline(painter, end, shape, inner, fill);
    painter.restore();
}

} // namespace

void paint(QPainter &painter, const QRectF &card, qreal radius, const QColor &fill, const QColor &border)
{
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    QPainterPath inner;
    inner.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.save();
    painter.setPen(QPen(border, 1));
    const QTransform device = painter.deviceTransform();
    const QRectF onDevice = device.mapRect(card);
    // The straight middle is whole pixels only on a plain scale by a whole ratio.
    const bool straightOnPixels = device.type() <= QTransform::TxScale && device.m11() == device.m22()
        && isWhole(device.m11()) && device.m11() >= 1 && isWhole(onDevice.left()) && isWhole(onDevice.top())
        && isWhole(onDevice.right()) && isWhole(onDevice.bottom());
    // Each rounded end with the pen's reach past it, on whole logical lines.
    const qreal end = std::ceil(radius) + 1;
    if (!straightOnPixels || card.height() <= 2 * end) {
        paintOutline(painter, card, shape, inner, fill);
        painter.restore();
        return;
    }
    const QRectF top(card.left(), card.top(), card.width(), end);
    const QRectF bottom(card.left(), card.bottom() - end, card.width(), end);
    const QRectF middle(card.left(), top.bottom(), card.width(), bottom.top() - top.bottom());
    paintOutlineEnd(painter, top, shape, inner, fill);
    paintOutlineEnd(painter, bottom, shape, inner, fill);
    // Every pixel of the middle is covered whole, by the fill and by the border's two columns.
    painter.setRenderHint(QPainter::Antialiasing, false);
    BandedPaint::paintInBands(
        painter, middle,
        [&] {
            painter.fillRect(middle, fill);
            painter.fillRect(QRectF(middle.left(), middle.top(), 1, middle.height()), border);
            painter.fillRect(QRectF(middle.right() - 1, middle.top(), 1, middle.height()), border);
        },
        64);
    painter.restore();
}

} // namespace talvor::RoundedCardPaint
