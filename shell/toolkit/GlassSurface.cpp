/*
 * Paints the translucent rounded card shared by floating surfaces: a soft shadow, the fill over
 * it, then a faint outline. The capsule and the panel are the same card with a fixed radius and
 * shadow.
 */
#include "shell/toolkit/GlassSurface.h"

#include "shell/toolkit/ShellColors.h"
#include "shell/toolkit/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

namespace talvor::GlassSurface {

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, qreal shadowOpacity,
               int shadowBlur, qreal shadowOffsetY)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    SoftShadow::paint(painter, rect, radius, shadowBlur, QPointF(0, shadowOffsetY),
                      ShellColors::withOpacity(Qt::black, shadowOpacity));
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, ShellColors::glassFill(palette));
    painter.setPen(QPen(ShellColors::primary(palette, 0.08), 1));
    painter.drawPath(shape);
    painter.restore();
}

void paintCapsule(QPainter &painter, const QRectF &rect, const QPalette &palette)
{
    // Half the height turns the short ends into half circles: a capsule 40 high gets a radius of
    // 20.
    paintCard(painter, rect, rect.height() / 2, palette, 0.12, 12, 4);
}

void paintPanel(QPainter &painter, const QRectF &rect, const QPalette &palette)
{
    // The radius equals GlassModal::cornerRadius but is written separately, so a change to one
    // does not reach the other.
    paintCard(painter, rect, 18, palette, 0.3, 30, 12);
}

} // namespace talvor::GlassSurface
