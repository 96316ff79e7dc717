/*
 * Draws a person as a round avatar or as a whole map node, and gives each stance its colour.
 * paintPersonNode works from back to front: shadow, stance ring, avatar, selection ring, badge,
 * name and role, pulse. It takes its positions from the rects that avatarGroupRect and nodeRect
 * derive from the centre. Both paint functions save the painter and restore it, so the caller's
 * pen, font, clip and transform survive.
 */
#include "people/view/PersonNodePainter.h"

#include "people/model/Avatar.h"
#include "people/model/MapGeometry.h"
#include "planning/item/ItemColors.h"
#include "toolkit/ShellColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace talvor {

QColor stanceColor(AgreeStatus status)
{
    // The optional from colorFromHex is dereferenced unchecked, so each literal here must stay one
    // that it can parse.
    switch (status) {
    case AgreeStatus::Agree:
        return *colorFromHex(u"#34C759");
    case AgreeStatus::Neutral:
        return *colorFromHex(u"#FFCC00");
    case AgreeStatus::Unknown:
        return *colorFromHex(u"#8E8E93");
    case AgreeStatus::Against:
        return *colorFromHex(u"#FF9500");
    case AgreeStatus::Hostile:
        return *colorFromHex(u"#FF3B30");
    }
    return Qt::gray;
}

StanceRing stanceRing(AgreeStatus status)
{
    if (status == AgreeStatus::Unknown)
        return {ShellColors::withOpacity(stanceColor(status), 0.45), 2};
    return {stanceColor(status), 3.5};
}

void paintPersonAvatar(QPainter &painter, const QRectF &disc, const QString &name, const std::optional<QImage> &photo)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(disc);
    // A photo that is present but null also falls back to the gradient and initials.
    if (photo && !photo->isNull()) {
        painter.setClipPath(circle);
        // The photo covers the disc without distortion: 400x200 in a 50x50 disc scales to 100x50,
        // is centred, and the clip cuts 25 from either side.
        const QSizeF scaled = QSizeF(photo->size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(disc.center() - QPointF(scaled.width(), scaled.height()) / 2, scaled), *photo);
    } else {
        const AvatarGradient gradient = avatarGradient(name);
        QLinearGradient fill(disc.topLeft(), disc.bottomRight());
        fill.setColorAt(0, gradient.first());
        fill.setColorAt(1, gradient.second());
        painter.fillPath(circle, fill);
        QFont font = painter.font();
        // A disc 50 wide gives 18 px initials. The floor of 1 is for tiny discs, as a font's pixel
        // size must be above zero.
        font.setPixelSize(qMax(1, qRound(disc.width() * 0.36)));
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, avatarInitials(name));
    }
    // Also drops the clip, which would otherwise cut off what paintPersonNode draws outside the
    // disc.
    painter.restore();
}

void paintPersonNode(QPainter &painter, QPointF centre, const PersonNodeLook &look, const QPalette &palette)
{
    using namespace NodeMetrics;
    const bool hasRole = look.person.role && !look.person.role->isEmpty();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.dimmed ? 0.15 : 1.0);
    if (look.lifted) {
        // Scales about the centre and not the origin: the centre stays put and a point 10 away
        // moves to 10.8.
        painter.translate(centre);
        painter.scale(1.08, 1.08);
        painter.translate(-centre);
    }
    const QRectF group = avatarGroupRect(centre, hasRole);
    const QPointF middle = group.center();
    const auto square = [&middle](double side) {
        return QRectF(middle.x() - side / 2, middle.y() - side / 2, side, side);
    };

    // The soft shadow under the disc, deeper while lifted.
    painter.setPen(Qt::NoPen);
    const double shadowOpacity = look.lifted ? 0.35 : 0.25;
    const double shadowRadius = look.lifted ? 12 : 5;
    for (int step = 3; step >= 1; --step) {
        // Three stacked ellipses fake the blur: each has alpha 15 at rest (255 * 0.25 / 4) or 22
        // when lifted, and they add up where they overlap. At rest they exceed the disc by 5, 3.3
        // and 1.7.
        painter.setBrush(QColor(0, 0, 0, int(255 * shadowOpacity / 4)));
        painter.drawEllipse(square(avatarSize + shadowRadius * step / 3).translated(0, look.lifted ? 5 : 2));
    }

    const StanceRing ring = stanceRing(look.status);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring.color, ring.width));
    // The pen's middle runs 4 outside the disc. A 3.5 pen reaches to 5.75, and the selection ring
    // starts at 6.5, so the two do not touch.
    painter.drawEllipse(square(avatarSize + 8));
    paintPersonAvatar(painter, square(avatarSize), look.person.name, look.photo);
    if (look.selected) {
        painter.setPen(QPen(ShellColors::accent(palette), 3));
        // Stays hollow because paintPersonAvatar restored the empty brush set for the stance ring.
        painter.drawEllipse(square(avatarSize + 16));
    }

    // The familiarity badge at the bottom-trailing corner.
    const QRectF badge(group.right() - badgeSide, group.bottom() - badgeSide, badgeSide, badgeSide);
    painter.setPen(QPen(ShellColors::primary(palette, 0.12), 1));
    painter.setBrush(ShellColors::glassFill(palette));
    painter.drawEllipse(badge);
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(badge, Qt::AlignCenter, look.badge);

    // The name and the role, each on one line, elided to the node's width.
    const QRectF node = nodeRect(centre, hasRole);
    QRectF line(node.left(), group.bottom() + spacing, node.width(), nameHeight);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(look.person.name, Qt::ElideRight, node.width()));
    if (hasRole) {
        line.translate(0, nameHeight + 1);
        line.setHeight(roleHeight);
        font.setPixelSize(10);
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(ShellColors::secondaryText(palette));
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(*look.person.role, Qt::ElideRight, node.width()));
    }

    if (look.pulse) {
        const double phase = *look.pulse;
        // setOpacity replaces the earlier value, so the pulse shows at full strength even on a
        // dimmed node.
        painter.setOpacity(1 - phase);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ShellColors::accent(palette), 3));
        // Grows from 70 at phase 0 to 119 at phase 1 while it fades out.
        const double side = 70 * (1 + 0.7 * phase);
        painter.drawEllipse(QRectF(middle.x() - side / 2, middle.y() + 2 - side / 2 - 2, side, side));
    }
    painter.restore();
}

} // namespace talvor
