#pragma once

#include "notes/model/NoteItem.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace talvor {

class NotesViewModel;

// What the sidebar asks of the program around the notes.
struct NotesSidebarActions {
    // Deletes a note after the program's own checks (its links).
    std::function<void(const NoteItem &)> deleteNote;
    // Asks for a new folder.
    std::function<void()> newFolder;
};

// The notes side of the workspace: the search field and its results, the folders, the notes
// of the selected folder, the recently deleted notes, the "New note" and "New folder" commands
// and the cloud switch with its status. Thin over the notes model; every text from a note or
// folder is shown as plain text.
class NotesSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int searchPauseMilliseconds = 250;

    // `model` outlives the sidebar.
    NotesSidebar(NotesViewModel &model, NotesSidebarActions actions, QWidget *parent = nullptr);

    // Puts the cursor into the search field.
    void focusSearch();
    // Runs the waiting search now (tests).
    void searchNow();

private:
    void refreshLists();
    void refreshResults();
    void refreshTrash();
    void refreshCloud();
    void showNoteMenu(const QPoint &position);
    void showFolderMenu(const QPoint &position);
    void showTrashMenu(const QPoint &position);
    std::optional<NoteItem> noteAt(QListWidgetItem *item) const;

    NotesViewModel &m_model;
    NotesSidebarActions m_actions;
    QLineEdit *m_search;
    QListWidget *m_results;
    QListWidget *m_folders;
    QListWidget *m_notes;
    QLabel *m_trashHeading;
    QListWidget *m_trash;
    QCheckBox *m_cloudSwitch;
    QLabel *m_cloudStatus;
    QTimer m_searchPause;
    bool m_filling = false;
};

} // namespace talvor
