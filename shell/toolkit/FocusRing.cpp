#include "shell/toolkit/FocusRing.h"

#include "shell/toolkit/ShellColors.h"

#include <algorithm>

namespace talvor::FocusRing {

void paint(QPainter &painter, const QWidget &widget, const QRectF &frame, qreal radius)
{
    // Only once the keyboard moved the focus in this window, as the desktop's own controls do.
    if (!widget.hasFocus() || !widget.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ShellColors::accent(widget.palette()), width));
    const qreal inset = width / 2;
    const QRectF ring = frame.adjusted(inset, inset, -inset, -inset);
    const qreal rounding = std::min(radius, std::min(ring.width(), ring.height()) / 2);
    painter.drawRoundedRect(ring, rounding, rounding);
    painter.restore();
}

} // namespace talvor::FocusRing
