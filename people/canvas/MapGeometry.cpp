/*
 * Works out the canvas geometry from positions, links and a drag in progress: which curve a link
 * follows, which area a person covers and which person lies on top. These are plain functions that
 * keep no state. splitLinks separates the links a drag moves from the rest, and linkCurve is then
 * told through its live flag which kind it has. The hit test builds on the same rectangles as the
 * layout, so a change to nodeRect moves both.
 */
#include "people/canvas/MapGeometry.h"

#include <cmath>

namespace talvor {

// Both lists keep the order of the input. Without a drag every link lands in still.
LinkSplit splitLinks(const QList<PersonLink> &links, const std::optional<QString> &draggingID)
{
    LinkSplit split;
    for (const PersonLink &link : links) {
        if (draggingID && (link.a == *draggingID || link.b == *draggingID))
            split.live.append(link);
        else
            split.still.append(link);
    }
    return split;
}

// Answers nothing when either end has no base position, even if the drag state holds a pending one
// for it.
std::optional<LinkCurve> linkCurve(const PersonLink &link, const QHash<QString, QPointF> &positions,
                                   const NodeDragState &drag, bool live, const QSet<QString> &dimmedIDs)
{
    const auto baseA = positions.constFind(link.a);
    const auto baseB = positions.constFind(link.b);
    if (baseA == positions.cend() || baseB == positions.cend())
        return std::nullopt;
    // A live curve follows the pointer. A still one reads only the dropped positions not yet
    // saved, so it does not depend on the translation.
    const auto end = [&](const QString &id, QPointF base) {
        if (live)
            return drag.livePosition(id, base);
        return drag.pending().value(id, base);
    };
    LinkCurve curve;
    curve.a = end(link.a, *baseA);
    curve.b = end(link.b, *baseB);
    // Both control points sit at half height, straight above or below their own end, so the curve
    // leaves and enters vertically. With ends (0, 0) and (100, 80) they are (0, 40) and (100, 40).
    const double midY = (curve.a.y() + curve.b.y()) / 2;
    curve.control1 = {curve.a.x(), midY};
    curve.control2 = {curve.b.x(), midY};
    curve.custom = link.kind == LinkKind::Custom;
    curve.faded = dimmedIDs.contains(link.a) || dimmedIDs.contains(link.b);
    // Only a custom link that is not faded and has a text carries a label.
    if (curve.custom && !curve.faded && link.label && !link.label->isEmpty())
        curve.label = link.label;
    return curve;
}

// The centre is that of the whole column, text included, so a role line moves the avatar up by
// half of the height it adds.
QRectF nodeRect(QPointF centre, bool hasRole)
{
    using namespace NodeMetrics;
    const double height = groupSide + spacing + nameHeight + (hasRole ? 1 + roleHeight : 0);
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

QRectF avatarGroupRect(QPointF centre, bool hasRole)
{
    using namespace NodeMetrics;
    const QRectF node = nodeRect(centre, hasRole);
    return {centre.x() - groupSide / 2, node.top(), groupSide, groupSide};
}

bool nodeContains(QPointF centre, bool hasRole, QPointF point)
{
    using namespace NodeMetrics;
    const QRectF group = avatarGroupRect(centre, hasRole);
    const QPointF offset = point - group.center();
    // The disc with its outer ring, and the badge at the bottom-trailing corner.
    if (std::hypot(offset.x(), offset.y()) <= (avatarSize + 16) / 2)
        return true;
    if (QRectF(group.right() - badgeSide, group.bottom() - badgeSide, badgeSide, badgeSide).contains(point))
        return true;
    // The third area is the text below the avatar group, over the full node width. The spacing
    // above it belongs to no text, so a point there counts only if the disc or the badge covers
    // it.
    const QRectF node = nodeRect(centre, hasRole);
    return QRectF(node.left(), group.bottom() + spacing, node.width(), node.bottom() - group.bottom() - spacing)
        .contains(point);
}

// The drag is tested first, so a person both dragged and pulsing gets 10, not 5.
int nodeStackingOrder(const QString &id, const std::optional<QString> &draggingID,
                      const std::optional<QString> &pulsingID)
{
    if (draggingID == id)
        return 10;
    if (pulsingID == id)
        return 5;
    return 1;
}

} // namespace talvor
