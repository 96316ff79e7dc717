/*
 * Maps a pointer position to a list row and tracks which row is highlighted as the drop target.
 * Rows report frames into a table per window, a drag looks up the row under a point there, and the
 * result can be passed to setHighlighted. Removing a row or window also drops a highlight that
 * points at it, through the same setter, so listeners hear of it.
 */
#include "shell/model/RowFrameRegistry.h"

namespace talvor {
namespace {

bool holds(const QRectF &frame, QPointF point)
{
    // A frame with negative width or height is flipped first, or no point could pass the tests.
    // With half-open edges, rows spanning 0 to 40 and 40 to 80 do not both claim y = 40: it
    // belongs to the second.
    const QRectF normal = frame.normalized();
    return point.x() >= normal.left() && point.x() < normal.right() && point.y() >= normal.top()
        && point.y() < normal.bottom();
}

} // namespace

RowFrameRegistry::RowFrameRegistry(QObject *parent) : QObject(parent) {}

void RowFrameRegistry::setFrame(const QUuid &window, const QString &id, const QRectF &frame)
{
    if (id.isEmpty())
        return;
    m_frames[window].insert(id, frame);
}

void RowFrameRegistry::removeFrame(const QUuid &window, const QString &id)
{
    const auto rows = m_frames.find(window);
    if (rows != m_frames.end()) {
        rows->remove(id);
        // The window's entry goes with its last row, so no empty tables pile up.
        if (rows->isEmpty())
            m_frames.erase(rows);
    }
    // Checked even if no frame was stored, because a row can be highlighted without one.
    if (isHighlighted(window, id))
        setHighlighted(std::nullopt);
}

void RowFrameRegistry::removeWindow(const QUuid &window)
{
    m_frames.remove(window);
    if (m_highlighted && m_highlighted->window == window)
        setHighlighted(std::nullopt);
}

std::optional<QString> RowFrameRegistry::rowID(const QUuid &window, QPointF point) const
{
    const auto rows = m_frames.constFind(window);
    if (rows == m_frames.constEnd())
        return std::nullopt;
    for (auto row = rows->constBegin(); row != rows->constEnd(); ++row) {
        if (holds(row.value(), point))
            return row.key();
    }
    return std::nullopt;
}

std::optional<QRectF> RowFrameRegistry::frame(const QUuid &window, const QString &id) const
{
    const auto rows = m_frames.constFind(window);
    if (rows == m_frames.constEnd())
        return std::nullopt;
    const auto row = rows->constFind(id);
    if (row == rows->constEnd())
        return std::nullopt;
    return row.value();
}

bool RowFrameRegistry::isHighlighted(const QUuid &window, const QString &id) const
{
    return m_highlighted && m_highlighted->window == window && m_highlighted->id == id;
}

void RowFrameRegistry::setHighlighted(const std::optional<Row> &row)
{
    // An empty id is turned into no highlight before the comparison, so passing one when nothing
    // is highlighted emits no signal.
    const std::optional<Row> next = row && !row->id.isEmpty() ? row : std::nullopt;
    if (next == m_highlighted)
        return;
    m_highlighted = next;
    Q_EMIT highlightedChanged();
}

} // namespace talvor
