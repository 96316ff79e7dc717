#pragma once

#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace talvor {

// The ring a control draws around itself while it has the focus and the keyboard has moved
// the focus in its window, in the accent colour with a ring of the text background inside it
// (so that it shows on an accent fill too), following the control's own rounded shape
// (`radius`).
namespace FocusRing {

inline constexpr qreal width = 1.5;

// Paints the ring inside `frame` when `widget` has the focus; `painter` paints on the widget.
void paint(QPainter &painter, const QWidget &widget, const QRectF &frame, qreal radius);

} // namespace FocusRing

} // namespace talvor
