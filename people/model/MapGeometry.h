#pragma once

#include "people/model/NodeDragState.h"
#include "people/graph/PeopleRecords.h"

#include <QHash>
#include <QPainterPath>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include <optional>

namespace talvor {

// One link as the map draws it: a curve that leaves and enters its ends vertically and
// crosses over at half height, whichever end comes first.
struct LinkCurve {
    QPointF a;
    QPointF b;
    QPointF control1;
    QPointF control2;
    bool custom = false;
    bool faded = false;
    // Only for a free link with a label that is not empty, while not faded.
    std::optional<QString> label;

    QPointF labelPoint() const { return (a + b) / 2; }
    // The curve as drawn within `visible`: a solid line keeps only its stretches near the
    // rectangle, as stroking what lies off screen costs as much as stroking what is seen; a
    // dashed one is kept whole, so its dashes stay where they are while the map moves.
    QPainterPath path(const QRectF &visible) const;
};

// The links drawn apart while a node is dragged: those of the dragged node are redrawn at
// every move, the rest only when a drag starts or ends or a drop is saved.
struct LinkSplit {
    QList<PersonLink> still;
    QList<PersonLink> live;
};
LinkSplit splitLinks(const QList<PersonLink> &links, const std::optional<QString> &draggingID);

// The curve of a link, or none when an end has no position on the map. A live curve places
// its ends by their live positions; a still one by their pending drops, else the layout.
std::optional<LinkCurve> linkCurve(const PersonLink &link, const QHash<QString, QPointF> &positions,
                                   const DragPositions &drag, bool live, const QSet<QString> &dimmedIDs);

// The measures of a person node: a column 116 wide centred on the person's position, the
// avatar group (avatar, status and selection rings) over the name and the role.
namespace NodeMetrics {
inline constexpr double avatarSize = 56;
inline constexpr double groupSide = avatarSize + 18;
inline constexpr double width = 116;
inline constexpr double spacing = 5;
inline constexpr double nameHeight = 15;
inline constexpr double roleHeight = 13;
inline constexpr double badgeSide = 22;
// A member the layout has no position for.
inline constexpr QPointF missingPosition{120, 120};
} // namespace NodeMetrics

// Whether the person's node shows a role line under the name.
bool nodeShowsRole(const PersonNode &person);
// The node's column and its avatar group, for a node centred on `centre`.
QRectF nodeRect(QPointF centre, bool hasRole);
QRectF avatarGroupRect(QPointF centre, bool hasRole);
// Whether a map point falls on what the node draws: the avatar disc with its rings or the
// labels.
bool nodeContains(QPointF centre, bool hasRole, QPointF point);

// Draw order of the nodes: the dragged node over all, a pulsing one over the ordinary ones,
// otherwise member order.
int nodeStackingOrder(const QString &id, const std::optional<QString> &draggingID,
                      const std::optional<QString> &pulsingID);

} // namespace talvor
