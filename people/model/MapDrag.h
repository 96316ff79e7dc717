#pragma once

#include "people/model/MapHitTest.h"
#include "people/model/PeopleCanvasModel.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace talvor {

// One thing a gesture on the map asks of the canvas model or its viewport.
struct MapDragStep {
    enum class Kind {
        // The pressed node follows the pointer by `translation` (map points).
        MoveNode,
        // The pressed node is dropped, moved by `translation` (map points).
        DropNode,
        // A press on a node that did not move.
        ClickNode,
        // A click on a group's name chip: the group is `group`.
        EditGroup,
        // The group frame is drawn from `from` to `to` (map points).
        DrawFrame,
        // The group frame ends at `to`.
        EndFrame,
        // The map pans by `translation` (viewport pixels), in select mode only.
        Pan,
        // The end of a press on empty map space.
        EndPan,
    };

    Kind kind = Kind::ClickNode;
    // The node's member id or the group's id.
    QString id;
    std::optional<Cluster> group;
    QPointF translation;
    QPointF from;
    QPointF to;
    bool selectMode = false;

    friend bool operator==(const MapDragStep &, const MapDragStep &) = default;
};

// The press-and-drag gestures of the map as values: a press lands on a node, on a group's
// name chip (not in group mode) or on empty space; moving past a threshold makes it a drag,
// and every move and the release say what the canvas model is to do. The map view feeds it
// the pointer in viewport and map points and carries out the steps.
class MapDrag {
public:
    using Mode = PeopleCanvasModel::Mode;
    enum class Target { None, Node, Chip, Background };

    // A node is dragged after 5 map points, so the same hand movement lifts it at any zoom;
    // a group frame is drawn after 3 viewport pixels, the map pans after 4.
    static constexpr double nodeThreshold = 5;
    static constexpr double frameThreshold = 3;
    static constexpr double panThreshold = 4;

    Target target() const { return m_target; }
    bool isDragging() const { return m_dragging; }
    // The pressed node's member id or the pressed chip's group id.
    const QString &pressedID() const { return m_pressedID; }

    void press(QPointF point, QPointF mapPoint, const MapHitTest &hits, Mode mode);
    // A move with the button held; the mode and whether nodes move are read at every move.
    std::optional<MapDragStep> move(QPointF point, QPointF mapPoint, Mode mode, bool nodesDraggable);
    // The release ends the press; `hits` finds the chip under the release.
    QList<MapDragStep> release(QPointF mapPoint, const MapHitTest &hits, Mode mode);

private:
    Target m_target = Target::None;
    QString m_pressedID;
    QPointF m_pressPoint;
    QPointF m_pressMapPoint;
    bool m_dragging = false;
};

} // namespace talvor
