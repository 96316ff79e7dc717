/*
 * Fills the widget's whole rectangle with a borderless rounded shape, reading the palette at each
 * paint so the tint follows the current colours.
 */
#include "shell/toolkit/TintedBox.h"

#include "shell/toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

TintedBox::TintedBox(QWidget *parent, qreal radius) : QWidget(parent), m_radius(radius) {}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::primary(palette(), 0.05));
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace talvor
