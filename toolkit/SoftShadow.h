#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace talvor {

// The blurred shadow of a rounded rectangle, rendered once per size and look and kept in the
// pixmap cache, so that floating surfaces never blur while painting.
namespace SoftShadow {

// The shadow of a `size` shape with corner `radius`, blurred by `blur` px, as a pixmap that
// reaches `blur` px past the shape on every side.
QPixmap pixmap(QSizeF size, qreal radius, int blur, const QColor &color, qreal devicePixelRatio);
// Paints the shadow of `shape` moved by `offset`. What lies inside `covered` may be left
// unpainted: the caller paints over it with an opaque fill afterwards.
void paint(QPainter &painter, const QRectF &shape, qreal radius, int blur, QPointF offset, const QColor &color,
           const QRectF &covered = QRectF());

} // namespace SoftShadow

} // namespace talvor
