#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace talvor::RoundedCardPaint {

// Fills the rounded rectangle `card` with `fill` and draws its one-pixel `border` just inside
// it, antialiased, in bands that stay on the painting thread (see BandedPaint). Where the
// card's edges lie on whole device pixels, at a whole device pixel ratio, the straight middle
// between the rounded ends is filled as rectangles instead of rasterizing the whole outline
// once per band: the same pixels, for a card as tall as a window.
void paint(QPainter &painter, const QRectF &card, qreal radius, const QColor &fill, const QColor &border);

} // namespace talvor::RoundedCardPaint
