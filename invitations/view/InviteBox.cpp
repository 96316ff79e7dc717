/*
 * Draws a rounded panel and hands callers its column layout to fill; the padding is that layout's
 * margins, and the background is painted by hand beneath the child widgets.
 */
#include "invitations/view/InviteBox.h"

#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QPainterPath>

namespace talvor {

InviteBox::InviteBox(QWidget *parent, int radius, int padding) : QWidget(parent), m_column(new QVBoxLayout(this)), m_radius(radius)
{
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(8);
}

void InviteBox::setFill(const QColor &color, qreal opacity)
{
    m_fill = color;
    m_opacity = opacity;
    update();
}

void InviteBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Worked out at paint time, so a box without a fill of its own takes the palette as it is at
    // each repaint.
    const QColor fill = m_fill ? ShellColors::withOpacity(*m_fill, m_opacity) : ShellColors::primary(palette(), m_opacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, fill);
}

} // namespace talvor
