#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace talvor {

class EmptyState;
class NoteTextView;
class NotesViewModel;

// The editor side of the notes workspace: a placeholder while the store failed, no note is
// open, one is loading or failed to load; otherwise the header (kind, save state, backup
// notice, export and share), the formatting row and the note text. A conflict makes the text
// read-only and offers "Save a copy" and "Reload from disk". Everything shown is read from
// the model.
class NoteEditorPane : public QWidget {
    Q_OBJECT

public:
    // `model` outlives the pane.
    explicit NoteEditorPane(NotesViewModel &model, QWidget *parent = nullptr);

    NoteTextView &textView() const { return *m_text; }

private:
    void refresh();
    void refreshSaveState();
    QString noteTitle() const;
    void exportMarkdown();
    void share();

    NotesViewModel &m_model;
    QStackedWidget *m_pages;
    EmptyState *m_failedStore;
    EmptyState *m_noSelection;
    EmptyState *m_loading;
    EmptyState *m_failedNote;
    QWidget *m_surface;
    QLabel *m_kind;
    QLabel *m_saveState;
    QLabel *m_recovery;
    QPushButton *m_saveCopy;
    QPushButton *m_reload;
    QPushButton *m_retry;
    QWidget *m_formatting;
    NoteTextView *m_text;
};

} // namespace talvor
