/*
 * Turns one press, its moves and its release into steps for the map. press fixes the target and
 * both start points, move measures from them and reports steps once a threshold is reached, and
 * release answers for the target and resets it. Without a press before them, move and release
 * yield nothing.
 */
#include "people/model/MapDrag.h"

#include <cmath>
#include <utility>

namespace talvor {

namespace {

using Kind = MapDragStep::Kind;

double length(QPointF vector)
{
    return std::hypot(vector.x(), vector.y());
}

MapDragStep step(Kind kind, QString id = {}, QPointF translation = {})
{
    MapDragStep made;
    made.kind = kind;
    made.id = std::move(id);
    made.translation = translation;
    return made;
}

MapDragStep frameStep(Kind kind, QPointF from, QPointF to)
{
    MapDragStep made;
    made.kind = kind;
    made.from = from;
    made.to = to;
    return made;
}

} // namespace

void MapDrag::press(QPointF point, QPointF mapPoint, const MapHitTest &hits, Mode mode)
{
    m_pressPoint = point;
    m_pressMapPoint = mapPoint;
    m_dragging = false;
    m_pressedID.clear();
    // A node wins over a chip under the same point. In group mode a chip counts as background, so
    // a frame can be started on top of it.
    if (const std::optional<QString> node = hits.nodeAt(mapPoint)) {
        m_target = Target::Node;
        m_pressedID = *node;
    } else if (const std::optional<Cluster> chip = hits.chipAt(mapPoint); chip && mode != Mode::Group) {
        m_target = Target::Chip;
        m_pressedID = chip->id;
    } else {
        m_target = Target::Background;
    }
}

std::optional<MapDragStep> MapDrag::move(QPointF point, QPointF mapPoint, Mode mode, bool nodesDraggable)
{
    // Distances run from the press, not from the last move, so each step carries the whole offset.
    const QPointF moved = point - m_pressPoint;
    const QPointF mapMoved = mapPoint - m_pressMapPoint;
    switch (m_target) {
    case Target::Node:
        // Once the drag has begun, neither the distance nor nodesDraggable is tested again. Until
        // then release reports a click, however far the pointer went.
        if (!m_dragging && length(mapMoved) >= nodeThreshold && nodesDraggable)
            m_dragging = true;
        if (m_dragging)
            return step(Kind::MoveNode, m_pressedID, mapMoved);
        return std::nullopt;
    case Target::Background: {
        if (mode == Mode::Group) {
            if (!m_dragging && length(moved) < frameThreshold)
                return std::nullopt;
            // Frame and pan share this flag: after a mode change during the press the gesture goes
            // on without a new threshold.
            m_dragging = true;
            return frameStep(Kind::DrawFrame, m_pressMapPoint, mapPoint);
        }
        if (!m_dragging && length(moved) < panThreshold)
            return std::nullopt;
        m_dragging = true;
        MapDragStep pan = step(Kind::Pan, {}, moved);
        pan.selectMode = mode == Mode::Select;
        return pan;
    }
    case Target::Chip:
    case Target::None:
        break;
    }
    return std::nullopt;
}

QList<MapDragStep> MapDrag::release(QPointF mapPoint, const MapHitTest &hits, Mode mode)
{
    // State is cleared before the answer is built, so a second release returns an empty list;
    // m_pressedID stays until the next press.
    const Target target = std::exchange(m_target, Target::None);
    const bool dragged = std::exchange(m_dragging, false);
    const QPointF mapMoved = mapPoint - m_pressMapPoint;
    switch (target) {
    case Target::Node:
        if (dragged)
            return {step(Kind::DropNode, m_pressedID, mapMoved)};
        return {step(Kind::ClickNode, m_pressedID)};
    case Target::Chip:
        if (const std::optional<Cluster> chip = hits.chipAt(mapPoint); chip && chip->id == m_pressedID) {
            MapDragStep edit = step(Kind::EditGroup, m_pressedID);
            edit.group = *chip;
            return {edit};
        }
        return {};
    case Target::Background:
        if (mode == Mode::Group && dragged)
            return {frameStep(Kind::EndFrame, {}, mapPoint), step(Kind::EndPan)};
        return {step(Kind::EndPan)};
    case Target::None:
        break;
    }
    return {};
}

} // namespace talvor
