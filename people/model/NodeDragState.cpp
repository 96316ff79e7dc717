/*
 * Carries one node drag from its first move to its saved drop. The first dragChanged fixes the
 * start point, dragEnded adds the final translation to it and files the sum as pending, and
 * saveFinished takes that entry out again.
 */
#include "people/model/NodeDragState.h"

#include <cmath>

namespace talvor {

QPointF DragPositions::livePosition(const QString &id, QPointF base) const
{
    if (draggingID == id)
        return base + translation;
    return pending.value(id, base);
}

bool NodeDragState::dragChanged(const QString &id, QPointF base, QPointF translation)
{
    const bool begins = m_positions.draggingID != id;
    if (begins) {
        setDraggingID(id);
        // Taken on the first move only; later bases are ignored, so a layout change in mid-drag
        // does not shift the drop.
        m_startPos = base;
    }
    setTranslation(translation);
    return begins;
}

std::optional<QPointF> NodeDragState::dragEnded(const QString &id, QPointF translation)
{
    std::optional<QPointF> dropped;
    // Adds both axes: (0.6, 0.3) gives 0.9, a click; (0.6, 0.6) gives 1.2, a drop.
    if (std::abs(translation.x()) + std::abs(translation.y()) > 1) {
        dropped = m_startPos + translation;
        QHash<QString, QPointF> &pending = m_positions.pending;
        if (!pending.contains(id) || pending.value(id) != *dropped) {
            pending.insert(id, *dropped);
            Q_EMIT pendingChanged();
        }
    }
    // Cleared after the pending entry exists and before the translation, so a dropped node never
    // shows at its bare base in between.
    setDraggingID(std::nullopt);
    setTranslation(QPointF());
    return dropped;
}

void NodeDragState::saveFinished(const QString &id, QPointF saved)
{
    QHash<QString, QPointF> &pending = m_positions.pending;
    const auto entry = pending.constFind(id);
    // After drops at (10, 10) and then (40, 10), the end of the first save finds (40, 10) here and
    // leaves it.
    if (entry == pending.cend() || *entry != saved)
        return;
    pending.erase(entry);
    Q_EMIT pendingChanged();
}

void NodeDragState::setDraggingID(const std::optional<QString> &id)
{
    if (m_positions.draggingID == id)
        return;
    m_positions.draggingID = id;
    Q_EMIT draggingIDChanged();
}

void NodeDragState::setTranslation(QPointF translation)
{
    if (m_positions.translation == translation)
        return;
    m_positions.translation = translation;
    Q_EMIT translationChanged();
}

} // namespace talvor
