#pragma once

#include "notes/view/NotesSidebar.h"

#include <QWidget>

namespace talvor {

class NoteEditorPane;
class NotesViewModel;

// The notes screen of the main window, of the notes and the meetings workspaces: the editor
// pane beside the notes sidebar (320 px, on the right), both ending above the floating
// toolbar. Each time it is shown it loads the model when nothing is loaded and no error
// stands, warms the search index and starts the model; each time it is hidden it writes every
// pending edit.
class NotesWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 320;

    // `model` outlives the workspace.
    NotesWorkspace(NotesViewModel &model, NotesSidebarActions actions, QWidget *parent = nullptr);

    NotesSidebar &sidebar() const { return *m_sidebar; }
    NoteEditorPane &editor() const { return *m_editor; }
    // Makes a note in the folder shown and puts the cursor into it, its first line selected,
    // so that what the user types next goes into the note.
    void createNote();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    NotesViewModel &m_model;
    NoteEditorPane *m_editor;
    NotesSidebar *m_sidebar;
};

} // namespace talvor
