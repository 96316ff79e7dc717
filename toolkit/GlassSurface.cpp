/*
 * Draws every surface through `paintSurface`, in the order shadow, fill, outline; the public
 * functions choose the fill, the radius and the shadow. The painter's state is saved and restored
 * around it.
 */
#include "toolkit/GlassSurface.h"

#include "toolkit/ShellColors.h"
#include "toolkit/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

namespace talvor::GlassSurface {

namespace {

void paintSurface(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QPalette &palette,
                  qreal shadowOpacity, int shadowBlur, qreal shadowOffsetY)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    SoftShadow::paint(painter, rect, radius, shadowBlur, QPointF(0, shadowOffsetY),
                      ShellColors::withOpacity(Qt::black, shadowOpacity));
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, fill);
    // The pen is centred on the shape's edge, so half a pixel of the outline falls outside `rect`.
    painter.setPen(QPen(ShellColors::primary(palette, 0.08), 1));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, qreal shadowOpacity,
               int shadowBlur, qreal shadowOffsetY)
{
    paintSurface(painter, rect, radius, ShellColors::glassFill(palette), palette, shadowOpacity, shadowBlur,
                 shadowOffsetY);
}

void paintCapsule(QPainter &painter, const QRectF &rect, const QPalette &palette)
{
    // Half the height as radius rounds the ends fully: 40 px high gives 20. Blur 12 plus offset 4
    // makes up the 16 of `capsuleShadowMargin`; change them together.
    paintCard(painter, rect, rect.height() / 2, palette, 0.12, 12, 4);
}

void paintPanel(QPainter &painter, const QRectF &rect, const QPalette &palette)
{
    // Likewise 30 + 12 is the 42 of `panelShadowMargin`.
    paintSurface(painter, rect, 18, palette.color(QPalette::Window), palette, 0.3, 30, 12);
}

} // namespace talvor::GlassSurface
