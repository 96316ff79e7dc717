/*
 * Lets the owner of a list decide by callbacks what its rows drag and what may land on them. A
 * drag packs the row's payload into mime data; on the way back landing() reads it and asks the
 * accept callback, both for the hover feedback and for the drop itself, so the two agree. Without
 * its callbacks the list neither drags nor takes drops.
 */
#include "notes/view/NotesDragList.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace talvor {

NotesDragList::NotesDragList(QWidget *parent) : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

void NotesDragList::setPayload(Payload payload)
{
    m_payload = std::move(payload);
    setDragEnabled(true);
}

void NotesDragList::setDropAction(Accepts accepts, Drop drop)
{
    m_accepts = std::move(accepts);
    m_drop = std::move(drop);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void NotesDragList::startDrag(Qt::DropActions)
{
    if (!m_payload)
        return;
    const std::optional<NotesDrag> payload = m_payload(currentItem());
    if (!payload)
        return;
    auto *data = new QMimeData;
    DragPayload::write(*data, *payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The result is ignored and the base startDrag is not called, so a move removes no row here;
    // the drop callback has to make the change.
    drag->exec(Qt::MoveAction);
}

std::optional<NotesDrag> NotesDragList::landing(QDropEvent *event, QListWidgetItem *row) const
{
    if (!m_accepts || !event->mimeData())
        return std::nullopt;
    Result<NotesDrag, DragPayloadError> payload = DragPayload::read<NotesDrag>(*event->mimeData(), event->source());
    if (!payload || !m_accepts(*payload, row))
        return std::nullopt;
    return *payload;
}

void NotesDragList::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the format and a source object in this program are checked, as the row is judged on
    // each move.
    if (m_accepts && event->mimeData() && event->mimeData()->hasFormat(NotesDrag::contentType) && event->source())
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotesDragList::dragMoveEvent(QDragMoveEvent *event)
{
    QListWidgetItem *row = itemAt(event->position().toPoint());
    if (landing(event, row))
        event->acceptProposedAction();
    else
        event->ignore();
}

void NotesDragList::dropEvent(QDropEvent *event)
{
    QListWidgetItem *row = itemAt(event->position().toPoint());
    const std::optional<NotesDrag> payload = landing(event, row);
    if (!payload) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_drop(*payload, row);
}

} // namespace talvor
