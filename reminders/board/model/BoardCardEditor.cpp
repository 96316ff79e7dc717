/*
 * Wraps the inline reminder editor for use in a card's popover. The constructor replaces the
 * editor's move service with one that passes through the board's gate, then listens for edits.
 * That record decides, on closing, whether a suggested duration is dropped before the editor
 * finishes.
 */
#include "reminders/board/model/BoardCardEditor.h"

#include "reminders/board/model/BoardMoveGate.h"

namespace talvor {
BoardCardEditor::BoardCardEditor(InlineReminderEditor::Services services, ReminderRowData row,
                                 std::shared_ptr<BoardMoveGate> moves, QObject *parent)
    : QObject(parent), m_editor(gated(std::move(services), std::move(moves)), std::move(row))
{
    connect(&m_editor, &InlineReminderEditor::edited, this, [this] { m_edited = true; });
}

InlineReminderEditor::Services BoardCardEditor::gated(InlineReminderEditor::Services services,
                                                      std::shared_ptr<BoardMoveGate> moves)
{
    // The original move is taken out before services.move is replaced. A wrapper that looked up
    // services.move itself would end up calling itself.
    InlineReminderEditor::Move move = services.move ? services.move : InlineReminderEditor::modelMove(services.reminders);
    services.move = [move = std::move(move), moves = std::move(moves)](
                        QString externalID, QString listID, std::optional<ExternalEditRevision> revision) {
        return BoardMoveGate::run(moves, externalID, [move, externalID, listID, revision] {
            return move(externalID, listID, revision);
        });
    };
    return services;
}

void BoardCardEditor::open()
{
    m_editor.loadEditorState(m_editor.row());
}

void BoardCardEditor::finishEditing()
{
    // The suggestion has to go before finishEditing(), which would otherwise still find it and
    // store it for a popover that was merely opened and dismissed.
    if (!m_edited)
        m_editor.dismissSuggestion();
    m_editor.finishEditing();
}

} // namespace talvor
