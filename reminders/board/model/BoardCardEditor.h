#pragma once

#include "reminders/sidebar/state/InlineReminderEditor.h"

#include <QObject>

#include <memory>

namespace talvor {

class BoardMoveGate;

// The editor a board card opens in its popover: the inline reminder editor's draft, autosave
// and conflict rules over the card's row, with one difference on closing: a duration the
// editor only suggested is stored when the user edited something in it, not when the
// popover was opened and dismissed. Main thread only.
class BoardCardEditor : public QObject {
    Q_OBJECT

public:
    // `moves` is the board's gate: a list move waits for no other move of the reminder.
    BoardCardEditor(InlineReminderEditor::Services services, ReminderRowData row,
                    std::shared_ptr<BoardMoveGate> moves, QObject *parent = nullptr);

    InlineReminderEditor &editor() { return m_editor; }
    const InlineReminderEditor &editor() const { return m_editor; }

    // Fills the fields when the popover is shown.
    void open();
    // The user's edits: each counts as editing when it changes the value.
    void setTitle(const QString &title);
    void setNotes(const QString &notes);
    void setHasDue(bool hasDue);
    void setDue(Date due);
    void selectDuration(int minutes);
    // Moves the reminder to another list; refused while a move of it runs elsewhere on the board.
    QCoro::Task<> moveToList(QString listID);
    bool wasEdited() const { return m_edited; }
    // The popover closed: keeps a suggestion only after an edit, and saves at once.
    void finishEditing();

private:
    InlineReminderEditor m_editor;
    std::shared_ptr<BoardMoveGate> m_moves;
    bool m_edited = false;
};

} // namespace talvor
