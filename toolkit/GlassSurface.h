#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

namespace talvor {

// The surfaces of the floating controls: a translucent fill of the window colour, a 1 px
// outline in the primary colour at 8 % and a cached soft shadow.
namespace GlassSurface {

// The capsule of a floating bar: shadow black 12 %, 12 px, 4 px down.
void paintCapsule(QPainter &painter, const QRectF &rect, const QPalette &palette);
// The card of a floating panel, which sheets and the contact card sit on: opaque, so that
// nothing of the window shows through its texts; corner radius 18, shadow black 30 %, 30 px,
// 12 px down.
void paintPanel(QPainter &painter, const QRectF &rect, const QPalette &palette);
// A rounded card with its own corner radius and shadow.
void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, qreal shadowOpacity,
               int shadowBlur, qreal shadowOffsetY);

// How far the shadows reach past the surfaces, for widgets that paint them inside their rect.
constexpr int capsuleShadowMargin = 16;
constexpr int panelShadowMargin = 42;

} // namespace GlassSurface

} // namespace talvor
