/*
 * Paints a rounded background beneath the child widgets, choosing its colour at each paint.
 */
#include "toolkit/TintedPanel.h"

#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

TintedPanel::TintedPanel(qreal opacity, Outline outline, QWidget *parent, qreal radius)
    : QWidget(parent), m_opacity(opacity), m_outline(outline), m_radius(radius)
{
}

TintedPanel::TintedPanel(QColor fill, QWidget *parent, qreal radius) : QWidget(parent), m_fill(fill), m_radius(radius)
{
}

void TintedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fixed fill wins and ignores m_opacity; otherwise the palette is read now, so a theme
    // change shows at the next paint.
    const QColor tint = m_fill ? *m_fill : ShellColors::primary(palette(), m_opacity);
    painter.setBrush(tint);
    if (m_outline == Outline::Tinted) {
        painter.setPen(QPen(tint, 1));
        // A 1 px pen straddles its path, so the half pixel inset keeps the outline whole inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
}

} // namespace talvor
