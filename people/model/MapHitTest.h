#pragma once

#include "people/model/NodeDragState.h"
#include "people/graph/PeopleRecords.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QStringList>

#include <optional>

namespace talvor {

// The font of a group's name chip, made from the map's font.
QFont groupChipFont(QFont font);
// The name chip of a group, in the top-leading corner of its frame.
QRectF groupChipRect(const Cluster &cluster, const QRectF &frame, const QFont &mapFont);

// What lies under a point of the map as the map draws it: a person node or a group's name
// chip. A plain value made from the canvas model when a press needs it; all points are map
// content points.
struct MapHitTest {
    // The project's members in their order.
    QStringList members;
    // The members whose node shows a role line under the name.
    QSet<QString> withRole;
    QList<Cluster> clusters;
    // The layout's positions; a member without one sits at the missing position.
    QHash<QString, QPointF> positions;
    DragPositions drag;
    std::optional<QString> pulsingID;
    QFont font;

    // The member whose node lies under the point: the one drawn on top, so the dragged node
    // over a pulsing one over the rest, and a later member over an earlier one.
    std::optional<QString> nodeAt(QPointF point) const;
    // The group whose name chip lies under the point, a later group over an earlier one.
    std::optional<Cluster> chipAt(QPointF point) const;
};

} // namespace talvor
