/*
 * Finds what lies under a map point, measuring nodes and name chips at their live positions, so a
 * dragged node and the frame around it are hit where the drag has put them. Nodes and chips are
 * tested separately; the caller decides which takes precedence.
 */
#include "people/model/MapHitTest.h"

#include "people/model/GroupFrames.h"
#include "people/model/MapGeometry.h"

#include <QFontMetricsF>

namespace talvor {

QFont groupChipFont(QFont font)
{
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF groupChipRect(const Cluster &cluster, const QRectF &frame, const QFont &mapFont)
{
    const QFontMetricsF metrics(groupChipFont(mapFont));
    return {frame.left() + 7, frame.top() + 7, metrics.horizontalAdvance(cluster.name) + 16, metrics.height() + 6};
}

std::optional<QString> MapHitTest::nodeAt(QPointF point) const
{
    std::optional<QString> found;
    int foundOrder = 0;
    for (const QString &id : members) {
        // A member without a position can still be hit here, while liveFrame leaves it out of its
        // group's frame.
        const QPointF centre = drag.livePosition(id, positions.value(id, NodeMetrics::missingPosition));
        const int order = nodeStackingOrder(id, drag.draggingID, pulsingID);
        // The >= lets a later member of equal order replace an earlier one.
        if (nodeContains(centre, withRole.contains(id), point) && order >= foundOrder) {
            found = id;
            foundOrder = order;
        }
    }
    return found;
}

std::optional<Cluster> MapHitTest::chipAt(QPointF point) const
{
    // Walks from the last group back, so the first chip hit is the topmost.
    for (auto cluster = clusters.crbegin(); cluster != clusters.crend(); ++cluster) {
        const std::optional<QRectF> frame = liveFrame(cluster->memberIDs, positions, drag);
        if (frame && groupChipRect(*cluster, *frame, font).contains(point))
            return *cluster;
    }
    return std::nullopt;
}

} // namespace talvor
