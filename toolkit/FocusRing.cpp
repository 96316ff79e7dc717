#include "toolkit/FocusRing.h"

#include "toolkit/ShellColors.h"

#include <algorithm>
#include <utility>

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
    // The accent ring, and inside it one of the text background: on a control filled with the
    // accent itself (a selected pill, chip or segment) the inner ring is what shows.
    const std::pair<QColor, qreal> rings[] = {{ShellColors::accent(widget.palette()), width / 2},
                                               {widget.palette().color(QPalette::Base), width * 1.5}};
    for (const auto &[colour, inset] : rings) {
        painter.setPen(QPen(colour, width));
        const QRectF ring = frame.adjusted(inset, inset, -inset, -inset);
        const qreal rounding = std::max<qreal>(0, std::min(radius - (inset - width / 2), std::min(ring.width(), ring.height()) / 2));
        painter.drawRoundedRect(ring, rounding, rounding);
    }
    painter.restore();
}

} // namespace talvor::FocusRing
