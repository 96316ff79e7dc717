/*
 * Follows one drag at a time and remembers where people were dropped until the save of that place
 * is reported. During the drag a position is the base plus the translation; after the drop it is
 * the pending entry, and once saveFinished removes that entry it is the caller's base again.
 */
#include "people/canvas/NodeDragState.h"

#include <cmath>

namespace talvor {

QPointF NodeDragState::livePosition(const QString &id, QPointF base) const
{
    if (m_draggingID == id)
        return base + m_translation;
    return m_pending.value(id, base);
}

bool NodeDragState::dragChanged(const QString &id, QPointF base, QPointF translation)
{
    // Only the first call for an id records the start position; later calls just replace the
    // translation, which counts from the start of the drag and is not added up.
    const bool begins = m_draggingID != id;
    if (begins) {
        setDraggingID(id);
        m_startPos = base;
    }
    setTranslation(translation);
    return begins;
}

std::optional<QPointF> NodeDragState::dragEnded(const QString &id, QPointF translation)
{
    std::optional<QPointF> dropped;
    // The two distances are summed, so a move of (0.5, 0.5) gives 1 and is no drop, while (1, 0.5)
    // gives 1.5 and is one.
    if (std::abs(translation.x()) + std::abs(translation.y()) > 1) {
        dropped = m_startPos + translation;
        if (!m_pending.contains(id) || m_pending.value(id) != *dropped) {
            m_pending.insert(id, *dropped);
            Q_EMIT pendingChanged();
        }
    }
    // The id goes before the translation. The other way round, livePosition would for a moment
    // answer the bare base for a person still marked as dragged, and the node would jump back.
    setDraggingID(std::nullopt);
    setTranslation(QPointF());
    return dropped;
}

// A late answer must not remove a newer drop: with (20, 20) pending, a finished save of (10, 10)
// changes nothing.
void NodeDragState::saveFinished(const QString &id, QPointF saved)
{
    const auto entry = m_pending.constFind(id);
    if (entry == m_pending.cend() || *entry != saved)
        return;
    m_pending.erase(entry);
    Q_EMIT pendingChanged();
}

void NodeDragState::setDraggingID(const std::optional<QString> &id)
{
    if (m_draggingID == id)
        return;
    m_draggingID = id;
    Q_EMIT draggingIDChanged();
}

void NodeDragState::setTranslation(QPointF translation)
{
    if (m_translation == translation)
        return;
    m_translation = translation;
    Q_EMIT translationChanged();
}

} // namespace talvor
