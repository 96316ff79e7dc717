#pragma once

#include "links/drag/DragPayloads.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteKind.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace talvor {

class NotesDragList;
class NotesViewModel;
class ShellLabel;
class SymbolLabel;

// What the sidebar asks of the program around the notes.
struct NotesSidebarActions {
    // Deletes a note after the program's own checks (its links).
    std::function<void(const NoteItem &)> deleteNote;
    // Asks for a new folder.
    std::function<void()> newFolder;
};

// The notes side of the workspace: a heading, the search field and its results, a filter by
// kind (all, notes, transcripts) over the notes and the results, the folders (renamed in
// place), the notes of the selected folder, the recently deleted notes, the "New note" and
// "New folder" commands and the cloud switch with its status. Notes are dragged onto folders
// to move them, folders onto folders to order them. Thin over the notes model; every text from a note or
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
    // The sidebar stands in the meetings workspace or in the notes workspace: its heading says
    // which, and its filter is set to that workspace's (the transcripts, or all) now and each
    // time the sidebar is shown again.
    void setMeetingsWorkspace(bool meetings);
    NoteKindFilter kindFilter() const { return m_kindFilter; }
    void setKindFilter(NoteKindFilter filter);
    // Opens the folder's name for editing in its row; Return renames, Escape keeps the name.
    void renameInPlace(const QString &folderID);
    // Whether a note or folder dragged inside the sidebar may land on the folder: a note of
    // another folder, or another folder, which then moves before it.
    bool acceptsOnFolder(const NotesDrag &drag, const QString &folderID) const;
    // What landing does: the note moves into the folder, the folder before it.
    void dropOnFolder(const NotesDrag &drag, const QString &folderID);

Q_SIGNALS:
    // "New note" was clicked.
    void newNoteRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshLists();
    void refreshResults();
    void refreshTrash();
    void refreshCloud();
    void showNoteMenu(const QPoint &position);
    void showFolderMenu(const QPoint &position);
    void showTrashMenu(const QPoint &position);
    void showResultMenu(const QPoint &position);
    std::optional<NoteItem> noteAt(QListWidgetItem *item) const;
    std::optional<NoteItem> noteAt(const QString &id) const;

    NotesViewModel &m_model;
    NotesSidebarActions m_actions;
    SymbolLabel *m_heading;
    QLineEdit *m_search;
    QButtonGroup *m_kinds;
    ShellLabel *m_indexing;
    QListWidget *m_results;
    QWidget *m_lists;
    NotesDragList *m_folders;
    NotesDragList *m_notes;
    QLabel *m_trashHeading;
    QListWidget *m_trash;
    QCheckBox *m_cloudSwitch;
    QLabel *m_cloudStatus;
    QTimer m_searchPause;
    bool m_meetings = false;
    NoteKindFilter m_kindFilter = NoteKindFilter::All;
    bool m_filling = false;
};

} // namespace talvor
