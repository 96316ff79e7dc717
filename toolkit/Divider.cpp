/*
 * Fixes one dimension at 1 px, lets the other expand, and fills the whole rect with a colour
 * looked up at each paint.
 */
#include "toolkit/Divider.h"

#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

Divider::Divider(Qt::Orientation orientation, qreal opacity, QWidget *parent) : QWidget(parent), m_opacity(opacity)
{
    // Mouse events pass through to what lies beneath, so the line takes no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ShellColors::primary(palette(), m_opacity));
}

} // namespace talvor
