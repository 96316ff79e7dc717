/*
 * Paints a glass card with fully rounded ends, inset from the widget's edges by the shadow margin.
 */
#include "people/view/FloatingCapsule.h"

#include "toolkit/GlassSurface.h"

#include <QPainter>

namespace talvor {

FloatingCapsule::FloatingCapsule(QWidget *parent) : QWidget(parent) {}

QRectF FloatingCapsule::capsuleRect() const
{
    constexpr int margin = GlassSurface::capsuleShadowMargin;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

void FloatingCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    // Half the shorter side as radius makes the ends semicircles: 120 by 40 gets 20.
    GlassSurface::paintCard(painter, capsule, std::min(capsule.width(), capsule.height()) / 2, palette(), 0.12, 12, 4);
}

} // namespace talvor
