#pragma once

#include "people/model/NodeDragState.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <optional>

namespace talvor {

// The frame drawn around a group: its positioned members' live positions with 66 points
// of margin left and right and 60 above and below; none when no member has a position.
std::optional<QRectF> liveFrame(const QStringList &memberIDs, const QHash<QString, QPointF> &positions,
                                const DragPositions &drag);

// The rectangle drawn between two corners, in either direction.
QRectF drawnRectangle(QPointF start, QPointF end);
// Whether a drawn rectangle is large enough to become a group (over 44 points each way).
bool makesGroup(const QRectF &rectangle);

// The members, in their order, whose layout position lies inside the rectangle: the left
// and top edges are inside, the right and bottom edges are not.
QStringList membersInside(const QStringList &members, const QHash<QString, QPointF> &positions,
                          const QRectF &rectangle);

} // namespace talvor
