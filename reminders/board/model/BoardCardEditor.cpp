#include "reminders/board/model/BoardCardEditor.h"

#include "reminders/board/model/BoardMoveGate.h"

namespace talvor {

BoardCardEditor::BoardCardEditor(InlineReminderEditor::Services services, ReminderRowData row,
                                 std::shared_ptr<BoardMoveGate> moves, QObject *parent)
    : QObject(parent), m_editor(std::move(services), row), m_moves(std::move(moves))
{
}

void BoardCardEditor::open()
{
    m_editor.loadEditorState(m_editor.row());
}

void BoardCardEditor::setTitle(const QString &title)
{
    m_edited = m_edited || title != m_editor.title();
    m_editor.setTitle(title);
}

void BoardCardEditor::setNotes(const QString &notes)
{
    m_edited = m_edited || notes != m_editor.notes();
    m_editor.setNotes(notes);
}

void BoardCardEditor::setHasDue(bool hasDue)
{
    m_edited = m_edited || hasDue != m_editor.hasDue();
    m_editor.setHasDue(hasDue);
}

void BoardCardEditor::setDue(Date due)
{
    m_edited = m_edited || due != m_editor.due();
    m_editor.setDue(due);
}

void BoardCardEditor::selectDuration(int minutes)
{
    m_edited = true;
    m_editor.selectDuration(minutes);
}

QCoro::Task<> BoardCardEditor::moveToList(QString listID)
{
    const std::shared_ptr<BoardMoveGate> moves = m_moves;
    const QString id = m_editor.row().reminder ? m_editor.row().reminder->externalIdentifier() : QString();
    if (!moves->begin(id))
        co_return;
    m_edited = true;
    QCoro::Task<> moving = m_editor.moveToList(std::move(listID));
    co_await moving;
    moves->end(id);
}

void BoardCardEditor::finishEditing()
{
    if (!m_edited)
        m_editor.dismissSuggestion();
    m_editor.finishEditing();
}

} // namespace talvor
