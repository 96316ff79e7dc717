#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

namespace talvor {

// Where a drag places the nodes, as a plain value a painter on another thread may keep: the
// dragged node at its base moved by the translation, any other node at its pending drop, else
// at its base.
struct DragPositions {
    std::optional<QString> draggingID;
    // In map content points.
    QPointF translation;
    QHash<QString, QPointF> pending;

    QPointF livePosition(const QString &id, QPointF base) const;
};

// The live drag of a person node and the drops whose save has not finished. Every layer
// that draws from node positions places a person through livePosition, so the dragged node
// follows the pointer and a dropped node stays put until its save has been reloaded. Each
// property tells its observers only when its value changes. Main thread only.
class NodeDragState : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString> &draggingID() const { return m_positions.draggingID; }
    // In map content points.
    QPointF translation() const { return m_positions.translation; }
    QPointF startPos() const { return m_startPos; }
    const QHash<QString, QPointF> &pending() const { return m_positions.pending; }
    const DragPositions &positions() const { return m_positions; }

    QPointF livePosition(const QString &id, QPointF base) const { return m_positions.livePosition(id, base); }

    // A move of the drag of `id`; answers whether it began a new drag.
    bool dragChanged(const QString &id, QPointF base, QPointF translation);
    // The end of the drag of `id`. A movement over 1 point is a drop: its position is kept
    // as pending and returned for the caller to save, then to call saveFinished. A smaller
    // movement is a click and gives none.
    std::optional<QPointF> dragEnded(const QString &id, QPointF translation);
    // The save of the drop of `id` at `saved` has finished, whatever its outcome. A later
    // drop of the same node keeps its own pending entry.
    void saveFinished(const QString &id, QPointF saved);

Q_SIGNALS:
    void draggingIDChanged();
    void translationChanged();
    void pendingChanged();

private:
    void setDraggingID(const std::optional<QString> &id);
    void setTranslation(QPointF translation);

    DragPositions m_positions;
    QPointF m_startPos;
};

} // namespace talvor
