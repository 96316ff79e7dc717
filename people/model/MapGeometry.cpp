/*
 * Computes the shapes of links and person nodes in map points. linkCurve turns a link into a cubic
 * from the current end positions, and LinkCurve::path cuts that cubic into pieces for drawing.
 * nodeRect is the base of the node measures: avatarGroupRect and nodeContains derive from it, so a
 * changed measure moves the hit area too. MapHitTest combines nodeContains with nodeStackingOrder
 * to find the topmost node.
 */
#include "people/model/MapGeometry.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace talvor {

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

QPainterPath LinkCurve::path(const QRectF &visible) const
{
    const auto point = [this](double t) {
        const double u = 1 - t;
        return u * u * u * a + 3 * u * u * t * control1 + 3 * u * t * t * control2 + t * t * t * b;
    };
    const auto tangent = [this](double t) {
        const double u = 1 - t;
        return 3 * u * u * (control1 - a) + 6 * u * t * (control2 - control1) + 3 * t * t * (b - control2);
    };
    const auto span = [](QPointF from, QPointF to) { return std::hypot(to.x() - from.x(), to.y() - from.y()); };
    QPainterPath path;
    // The control polygon is never shorter than the curve, so reach bounds its length: 250 gives
    // ceil(250 / 96) = 3 pieces. The lower limit of 1 covers ends that coincide; at the upper
    // limit of 64 the pieces grow longer instead.
    const double reach = span(a, control1) + span(control1, control2) + span(control2, b);
    // Pieces about a hundred points long; each is the exact cubic between its ends.
    const int pieces = custom ? 1 : std::clamp(int(std::ceil(reach / 96)), 1, 64);
    const QRectF near = visible.adjusted(-2, -2, 2, 2);
    bool open = false;
    for (int piece = 0; piece < pieces; ++piece) {
        const double t0 = double(piece) / pieces;
        const double t1 = double(piece + 1) / pieces;
        const QPointF from = point(t0);
        const QPointF to = point(t1);
        // A part of a cubic has its control points a third of the parameter span along the end
        // tangents. For the whole curve, 0 to 1, c1 becomes a + 3 * (control1 - a) / 3 = control1.
        const QPointF c1 = from + tangent(t0) * ((t1 - t0) / 3);
        const QPointF c2 = to - tangent(t1) * ((t1 - t0) / 3);
        // A cubic lies inside the hull of its four points.
        if (pieces > 1 && !near.intersects(QPolygonF({from, c1, c2, to}).boundingRect())) {
            open = false;
            continue;
        }
        // After a skipped piece the pen must be moved, otherwise the next cubic would start at the
        // last drawn end and bridge the gap.
        if (!open)
            path.moveTo(from);
        path.cubicTo(c1, c2, to);
        open = true;
    }
    return path;
}

std::optional<LinkCurve> linkCurve(const PersonLink &link, const QHash<QString, QPointF> &positions,
                                   const DragPositions &drag, bool live, const QSet<QString> &dimmedIDs)
{
    const auto baseA = positions.constFind(link.a);
    const auto baseB = positions.constFind(link.b);
    if (baseA == positions.cend() || baseB == positions.cend())
        return std::nullopt;
    const auto end = [&](const QString &id, QPointF base) {
        if (live)
            return drag.livePosition(id, base);
        return drag.pending.value(id, base);
    };
    LinkCurve curve;
    curve.a = end(link.a, *baseA);
    curve.b = end(link.b, *baseB);
    // Ends (0, 0) and (100, 200) get controls (0, 100) and (100, 100); the curve then passes
    // through (50, 100), the point labelPoint returns.
    const double midY = (curve.a.y() + curve.b.y()) / 2;
    curve.control1 = {curve.a.x(), midY};
    curve.control2 = {curve.b.x(), midY};
    curve.custom = link.kind == LinkKind::Custom;
    curve.faded = dimmedIDs.contains(link.a) || dimmedIDs.contains(link.b);
    if (curve.custom && !curve.faded && link.label && !link.label->isEmpty())
        curve.label = link.label;
    return curve;
}

bool nodeShowsRole(const PersonNode &person)
{
    return person.role && !person.role->isEmpty();
}

QRectF nodeRect(QPointF centre, bool hasRole)
{
    using namespace NodeMetrics;
    // 74 + 5 + 15 = 94 without a role, 108 with one. The column stays centred, so a role lifts the
    // avatar by 7.
    const double height = groupSide + spacing + nameHeight + (hasRole ? 1 + roleHeight : 0);
    return {centre.x() - width / 2, centre.y() - height / 2, width, height};
}

QRectF avatarGroupRect(QPointF centre, bool hasRole)
{
    using namespace NodeMetrics;
    const QRectF node = nodeRect(centre, hasRole);
    return {centre.x() - groupSide / 2, node.top(), groupSide, groupSide};
}

// The 5-point gap between the avatar group and the labels is not a hit, nor are the corners of the
// group's square, except the one with the badge.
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
    const QRectF node = nodeRect(centre, hasRole);
    return QRectF(node.left(), group.bottom() + spacing, node.width(), node.bottom() - group.bottom() - spacing)
        .contains(point);
}

int nodeStackingOrder(const QString &id, const std::optional<QString> &draggingID,
                      const std::optional<QString> &pulsingID)
{
    // An empty optional equals no id, and dragging is tested first, so a node both dragged and
    // pulsing gets 10.
    if (draggingID == id)
        return 10;
    if (pulsingID == id)
        return 5;
    return 1;
}

} // namespace talvor
