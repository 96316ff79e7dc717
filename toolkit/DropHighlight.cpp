/*
 * Keeps one flag for a view: `setShown` changes it and asks for a repaint, and `paint` draws
 * nothing while it is off.
 */
#include "toolkit/DropHighlight.h"

#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace talvor {

void DropHighlight::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_view.update();
}

void DropHighlight::paint(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color) const
{
    if (!m_shown)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, ShellColors::withOpacity(color, tintOpacity));
    // The pen straddles its path, so moving the path in by half of 2 px puts the outline's outer
    // edge on `rect`; a radius of 18 becomes 17.
    const qreal inset = outlineWidth / 2;
    painter.setPen(QPen(color, outlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    painter.restore();
}

} // namespace talvor
