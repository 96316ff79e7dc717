#pragma once

#include "links/drag/DragPayloads.h"

#include <QListWidget>

#include <functional>
#include <optional>

namespace talvor {

// A list of the notes sidebar whose rows can be dragged as a NotesDrag and which, when given
// a drop action, takes notes and folders dragged inside this program onto its rows.
class NotesDragList : public QListWidget {
    Q_OBJECT

public:
    // The payload a row drags; none for a row that does not drag.
    using Payload = std::function<std::optional<NotesDrag>(QListWidgetItem *row)>;
    // Whether `drag` may land on `row`, and what landing does.
    using Accepts = std::function<bool(const NotesDrag &drag, QListWidgetItem *row)>;
    using Drop = std::function<void(const NotesDrag &drag, QListWidgetItem *row)>;

    explicit NotesDragList(QWidget *parent = nullptr);

    void setPayload(Payload payload);
    void setDropAction(Accepts accepts, Drop drop);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The payload of a drop over `row` that may land there.
    std::optional<NotesDrag> landing(QDropEvent *event, QListWidgetItem *row) const;

    Payload m_payload;
    Accepts m_accepts;
    Drop m_drop;
};

} // namespace talvor
