/*
 * Works out group rectangles in map points: the live frame around a group, the rectangle between
 * two drawn corners and the members it encloses. The frame follows a running drag, while
 * membersInside reads the layout positions as they are.
 */
#include "people/model/GroupFrames.h"

#include <algorithm>
#include <cmath>

namespace talvor {

std::optional<QRectF> liveFrame(const QStringList &memberIDs, const QHash<QString, QPointF> &positions,
                                const DragPositions &drag)
{
    std::optional<QRectF> bounds;
    for (const QString &id : memberIDs) {
        const auto base = positions.constFind(id);
        if (base == positions.cend())
            continue;
        const QPointF point = drag.livePosition(id, *base);
        // The first point opens a zero-size rectangle, which QRectF::united would treat as null
        // and drop, so the edges are moved one by one.
        if (!bounds) {
            bounds = QRectF(point, QSizeF(0, 0));
            continue;
        }
        bounds->setLeft(std::min(bounds->left(), point.x()));
        bounds->setRight(std::max(bounds->right(), point.x()));
        bounds->setTop(std::min(bounds->top(), point.y()));
        bounds->setBottom(std::max(bounds->bottom(), point.y()));
    }
    if (!bounds)
        return std::nullopt;
    // One member at (100, 100) gives a frame from (34, 40) to (166, 160).
    return bounds->adjusted(-66, -60, 66, 60);
}

QRectF drawnRectangle(QPointF start, QPointF end)
{
    return QRectF(std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
                  std::abs(end.y() - start.y()));
}

bool makesGroup(const QRectF &rectangle)
{
    return rectangle.width() > 44 && rectangle.height() > 44;
}

QStringList membersInside(const QStringList &members, const QHash<QString, QPointF> &positions,
                          const QRectF &rectangle)
{
    QStringList inside;
    for (const QString &id : members) {
        const auto point = positions.constFind(id);
        // QRectF::contains would also accept the right and bottom edges, so the bounds are
        // compared by hand.
        if (point != positions.cend() && point->x() >= rectangle.left() && point->x() < rectangle.right()
            && point->y() >= rectangle.top() && point->y() < rectangle.bottom())
            inside.append(id);
    }
    return inside;
}

} // namespace talvor
