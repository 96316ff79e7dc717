#pragma once

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace talvor {

class ContextPanelModel;
class HoverRow;
class LinksViewModel;
class NotesViewModel;
class ShellLabel;
class SymbolButton;
struct ContextServices;

// The context panel's notes face: the header with the hide button, the notes search and either
// its hits or the chosen folder's notes. Rows open their note in the notes workspace on a
// click and drag out as notes to link. The header is named "shell.panelHeading" (the tour
// points at it).
class NotesBrowser : public QWidget {
    Q_OBJECT

public:
    NotesBrowser(ContextPanelModel &model, const ContextServices &services, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The rows shown, results or notes, in order.
    QList<HoverRow *> rows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSearchField();
    QWidget *buildFolderRow();
    void refresh();
    void fillFolderMenu();
    HoverRow *noteRow(const QString &id, const QString &folderID, const QString &title, const QString &snippet);
    void addMessage(const QString &text);

    ContextPanelModel &m_model;
    const ContextServices &m_services;
    QLineEdit *m_search = nullptr;
    SymbolButton *m_clear = nullptr;
    QWidget *m_folderRow = nullptr;
    QToolButton *m_folderMenu = nullptr;
    ShellLabel *m_folderName = nullptr;
    ShellLabel *m_noteCount = nullptr;
    QProgressBar *m_loading = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

} // namespace talvor
