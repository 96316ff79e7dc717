/*
 * Sets the editor beside the sidebar and ties the notes model to the workspace being on screen:
 * showing it loads the notes if needed and starts the model, hiding it writes pending edits. The
 * work runs in coroutines whose tasks are dropped by the callers; a QCoro task goes on without
 * being awaited. Their arguments are QPointers, held by value in the coroutine, so that a model or
 * editor destroyed during an await can be noticed afterwards.
 */
#include "notes/view/NotesWorkspace.h"

#include "notes/model/NotesViewModel.h"
#include "notes/view/NoteEditorPane.h"
#include "notes/view/NoteTextView.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "toolkit/Divider.h"

#include <QHBoxLayout>
#include <QPointer>

#include <QCoro/QCoroTask>

namespace talvor {
namespace {

QCoro::Task<> bringUp(QPointer<NotesViewModel> model)
{
    // Runs at each showing, but reloads only while there are no folders and no load error, so a
    // failed load is not retried by showing the workspace again.
    if (model->folders().isEmpty() && !model->loadError()) {
        QCoro::Task<> reloading = model->reload();
        co_await reloading;
        if (!model)
            co_return;
    }
    model->warmSearchIndex();
    model->start();
}

QCoro::Task<> writePending(QPointer<NotesViewModel> model)
{
    QCoro::Task<bool> flushing = model->flushAllPendingEdits();
    // A note whose text could not be written keeps showing its failure in the editor.
    std::ignore = co_await flushing;
}

QCoro::Task<> createAndEdit(QPointer<NotesViewModel> model, QPointer<NoteEditorPane> editor)
{
    const std::optional<QString> before = model->selectedNoteID();
    QCoro::Task<> creating = model->createNewNote();
    co_await creating;
    // An unchanged selection means there is no new note to edit; going on would select the old
    // note's whole text, and the next key typed would replace it.
    if (!model || !editor || !model->selectedNoteID() || model->selectedNoteID() == before)
        co_return;
    NoteTextView &text = editor->textView();
    text.setFocus(Qt::OtherFocusReason);
    text.selectAll();
}

} // namespace

NotesWorkspace::NotesWorkspace(NotesViewModel &model, NotesSidebarActions actions, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("notes.workspace"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_editor = new NoteEditorPane(model, this);
    auto *divider = new Divider(Qt::Vertical, 0.12, this);
    m_sidebar = new NotesSidebar(model, std::move(actions), this);
    m_sidebar->setFixedWidth(sidebarWidth);
    layout->addWidget(m_editor, 1);
    layout->addWidget(divider);
    layout->addWidget(m_sidebar);
    // The window's floating toolbar lies over the bottom of both columns: the note's last
    // lines and the sidebar's switch end above it.
    for (QWidget *column : {static_cast<QWidget *>(m_editor), static_cast<QWidget *>(m_sidebar)})
        column->setContentsMargins(0, 0, 0, WorkspaceFloatingToolbar::bottomRoom);
    connect(m_sidebar, &NotesSidebar::newNoteRequested, this, &NotesWorkspace::createNote);
}

void NotesWorkspace::createNote()
{
    createAndEdit(&m_model, m_editor);
}

void NotesWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    bringUp(&m_model);
}

void NotesWorkspace::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    writePending(&m_model);
}

} // namespace talvor
