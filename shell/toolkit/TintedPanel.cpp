/*
 * Paints a tinted rounded rectangle behind whatever the widget holds, taking the tint from the
 * palette at each paint.
 */
#include "shell/toolkit/TintedPanel.h"

#include "shell/toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

TintedPanel::TintedPanel(qreal opacity, Outline outline, QWidget *parent)
    : QWidget(parent), m_opacity(opacity), m_outline(outline)
{
}

void TintedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = ShellColors::primary(palette(), m_opacity);
    painter.setBrush(tint);
    if (m_outline == Outline::Tinted) {
        painter.setPen(QPen(tint, 1));
        // A 1 px pen is centred on its path, so the inset keeps the stroke inside: at 100 px wide
        // the path runs from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
}

} // namespace talvor
