#pragma once

#include "reminders/sidebar/model/InlineReminderEditor.h"

#include <QObject>

#include <memory>

namespace talvor {

class BoardMoveGate;

// The editor a board card opens in its popover: the inline reminder editor's draft, autosave
// and conflict rules over the card's row, with two differences. A duration the editor only
// suggested is stored on closing when the user edited something, not when the popover was
// opened and dismissed; and a list move waits for no other move of the reminder on the
// board. Main thread only.
class BoardCardEditor : public QObject {
    Q_OBJECT

public:
    // `moves` is the board's gate, shared with its columns and cards.
    BoardCardEditor(InlineReminderEditor::Services services, ReminderRowData row,
                    std::shared_ptr<BoardMoveGate> moves, QObject *parent = nullptr);

    // The fields, the duration, the list and the banner's actions are the editor's.
    InlineReminderEditor &editor() { return m_editor; }
    const InlineReminderEditor &editor() const { return m_editor; }

    // Fills the fields when the popover is shown.
    void open();
    bool wasEdited() const { return m_edited; }
    // The popover closed: keeps a suggestion only after an edit, and saves at once.
    void finishEditing();

private:
    static InlineReminderEditor::Services gated(InlineReminderEditor::Services services,
                                                std::shared_ptr<BoardMoveGate> moves);

    InlineReminderEditor m_editor;
    bool m_edited = false;
};

} // namespace talvor
