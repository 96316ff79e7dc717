/*
 * Lets the user browse the notes of one folder or the results of a search, in the same list. The
 * query lives in the panel model and the folders, notes and results in the notes model; this
 * widget keeps no copy beyond what its controls display. Typing, the clear button, Escape and the
 * folder menu only change those models, whose signals bring refresh round to redraw the controls
 * and rebuild the rows. A click on a row hands the note to the services, and a drag carries it as
 * a payload.
 */
#include "context/view/NotesBrowser.h"

#include "context/model/ContextPanelModel.h"
#include "context/model/LinkedNotes.h"
#include "context/view/ContextRows.h"
#include "context/view/ContextServices.h"
#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "notes/model/NotesViewModel.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Divider.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"
#include "toolkit/WindowDragArea.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {

// The model and the services are held by reference and have to outlive the browser.
NotesBrowser::NotesBrowser(ContextPanelModel &model, const ContextServices &services, QWidget *parent)
    : QWidget(parent), m_model(model), m_services(services)
{
    setObjectName(u"context.notes"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));
    column->addWidget(buildSearchField());
    column->addWidget(buildFolderRow());

    const RowList list = makeRowList(this, QMargins(14, 12, 14, 12), 2);
    m_scroll = list.scroll;
    m_scroll->setObjectName(u"context.notes.list"_s);
    m_list = list.list;
    m_rows = list.rows;
    column->addWidget(m_scroll, 1);

    NotesViewModel &notes = m_services.notes;
    // Whatever changes, the whole list is rebuilt from the models, so there is no partial update
    // to keep in step.
    connect(&notes, &NotesViewModel::listsChanged, this, &NotesBrowser::refresh);
    connect(&notes, &NotesViewModel::selectionChanged, this, &NotesBrowser::refresh);
    connect(&notes, &NotesViewModel::searchChanged, this, &NotesBrowser::refresh);
    connect(&notes, &NotesViewModel::statusChanged, this, &NotesBrowser::refresh);
    connect(&m_services.links, &LinksViewModel::transcriptNoteIDsChanged, this, &NotesBrowser::refresh);
    connect(&m_model, &ContextPanelModel::searchQueryChanged, this, &NotesBrowser::refresh);
    // Has to follow the builders and the list, since it uses the search field, the clear button,
    // the folder labels and the rows' layout without checking them.
    refresh();
}

QWidget *NotesBrowser::buildHeader()
{
    auto *header = new WindowDragArea(this);
    header->setObjectName(u"shell.panelHeading"_s);
    header->setFixedHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    SymbolButton *hide = hidePanelButton(m_services.hidePanel, header);
    row->addWidget(hide);
    auto *symbol = new SymbolView(u"note.text"_s, 13, header);
    row->addWidget(symbol);
    row->addWidget(new ShellLabel(localized(u"Заметки", u"Notes"), 13, QFont::DemiBold, 1.0, header));
    row->addStretch(1);
    return header;
}

QWidget *NotesBrowser::buildSearchField()
{
    auto *outer = new QWidget(this);
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(12, 8, 12, 8);
    const SearchField search = makeSearchField(outer, u"context.search"_s, localized(u"Поиск заметок", u"Search notes"), 13,
                                               12, 8, QMargins(9, 6, 9, 6), true);
    QWidget *field = search.frame;
    QBoxLayout *row = search.row;
    m_search = search.field;
    // Lets eventFilter see Escape before the field handles it.
    m_search->installEventFilter(this);
    // textEdited is sent for the user's edits and not for setText, so when refresh writes the
    // query into the field it is not sent back to the model.
    connect(m_search, &QLineEdit::textEdited, &m_model, &ContextPanelModel::setSearchQuery);
    m_clear = symbolButton(u"xmark.circle.fill"_s, 12, localized(u"Очистить", u"Clear"), field);
    m_clear->setObjectName(u"context.search.clear"_s);
    // Goes through the model rather than clearing the field; the field follows when
    // searchQueryChanged leads to refresh.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.setSearchQuery(QString()); });
    row->addWidget(m_clear);
    outerLayout->addWidget(field);
    return outer;
}

QWidget *NotesBrowser::buildFolderRow()
{
    m_folderRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_folderRow);
    row->setContentsMargins(20, 0, 20, 2);
    row->setSpacing(6);
    m_folderMenu = new QToolButton(m_folderRow);
    m_folderMenu->setObjectName(u"context.folderMenu"_s);
    m_folderMenu->setAutoRaise(true);
    // The button has no action of its own, so a press anywhere on it opens the menu at once.
    m_folderMenu->setPopupMode(QToolButton::InstantPopup);
    // Hides the arrow Qt draws for a button with a menu, as the row has its own chevron.
    m_folderMenu->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    auto *menuRow = new QHBoxLayout(m_folderMenu);
    menuRow->setContentsMargins(4, 2, 4, 2);
    menuRow->setSpacing(6);
    menuRow->addWidget(new SymbolView(u"folder"_s, 16, m_folderMenu));
    m_folderName = new ShellLabel(QString(), 13, QFont::DemiBold, 1.0, m_folderMenu);
    m_folderName->setElideMode(Qt::ElideRight);
    menuRow->addWidget(m_folderName, 1);
    m_noteCount = new ShellLabel(QString(), 12, QFont::Normal, ShellLabel::secondary, m_folderMenu);
    menuRow->addWidget(m_noteCount);
    auto *chevron = new SymbolView(u"chevron.down"_s, 9, m_folderMenu);
    chevron->setTone(SymbolView::Tone::Secondary);
    menuRow->addWidget(chevron);
    auto *menu = new QMenu(m_folderMenu);
    // The entries are made each time the menu opens, so changes to the folders or the selection
    // need no upkeep while it is closed.
    connect(menu, &QMenu::aboutToShow, this, &NotesBrowser::fillFolderMenu);
    m_folderMenu->setMenu(menu);
    row->addWidget(m_folderMenu);
    row->addStretch(1);
    m_loading = new QProgressBar(m_folderRow);
    // An empty range makes the bar show a moving busy state, as there is no amount of progress to
    // report.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    m_loading->setFixedSize(40, 6);
    row->addWidget(m_loading);
    return m_folderRow;
}

void NotesBrowser::fillFolderMenu()
{
    QMenu *menu = m_folderMenu->menu();
    // Removes the entries of the last opening, which the menu owns; without this they would pile
    // up.
    menu->clear();
    NotesViewModel &notes = m_services.notes;
    for (const NoteFolder &folder : notes.folders()) {
        QAction *entry = menu->addAction(ContextPanelModel::folderEntryTitle(folder));
        if (notes.selectedFolderID() == folder.id)
            entry->setIcon(SymbolIcon::icon(u"checkmark"_s, palette().color(QPalette::WindowText)));
        const QString id = folder.id;
        connect(entry, &QAction::triggered, this, [&notes, id] {
            // Asked again at the moment of the choice, so picking the folder that is already
            // selected does not load it a second time.
            if (notes.selectedFolderID() == id)
                return;
            QCoro::Task<> selecting = notes.selectFolder(id);
            Q_UNUSED(selecting);
        });
    }
}

// Takes Escape only while the field has text: the first press clears the search, and a second one,
// with the field empty, passes on to whatever else handles the key.
bool NotesBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        m_model.setSearchQuery(QString());
        // Marks the key as used, so the press that cleared the search does nothing further.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NotesBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs each time the browser is shown, not just the first time, and is not awaited, so the
    // rows already there stay visible meanwhile.
    QCoro::Task<> loading = m_model.notesBrowserShown();
    Q_UNUSED(loading);
}

QList<HoverRow *> NotesBrowser::rows() const
{
    return m_list->findChildren<HoverRow *>(QString(), Qt::FindDirectChildrenOnly);
}

// Takes separate values rather than a note because it serves both the folder's notes and the
// search hits. Only the hits bring a snippet.
HoverRow *NotesBrowser::noteRow(const QString &id, const QString &folderID, const QString &title, const QString &snippet)
{
    NotesViewModel &notes = m_services.notes;
    auto *row = new HoverRow(m_list);
    row->setObjectName(u"context.note."_s + id);
    row->content()->setAlignment(Qt::AlignTop);
    const bool transcript = ContextNoteText::isTranscript(id, title, notes.allNotes(), m_services.links.transcriptNoteIDs());
    auto *icon = new SymbolView(transcript ? u"waveform"_s : u"note.text"_s, 13, row);
    icon->setTone(SymbolView::Tone::Secondary);
    icon->setFixedWidth(17);
    icon->setContentsMargins(0, 2, 0, 0);
    row->content()->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLabel = new ShellLabel(ContextNoteText::rowTitle(title), 14, QFont::Normal, 1.0, row);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setObjectName(u"context.note.title"_s);
    texts->addWidget(titleLabel);
    // Folder rows pass an empty snippet and get no second label, which would otherwise leave a gap
    // under the title.
    if (!snippet.isEmpty()) {
        auto *snippetLabel = new ShellLabel(snippet, 12, QFont::Normal, ShellLabel::secondary, row);
        snippetLabel->setTextFormat(Qt::PlainText);
        snippetLabel->setWordWrap(true);
        // Limits the snippet to about three lines: with a line spacing of 15 the label is at most
        // 47 high.
        snippetLabel->setMaximumHeight(snippetLabel->fontMetrics().lineSpacing() * 3 + 2);
        texts->addWidget(snippetLabel);
    }
    row->content()->addLayout(texts, 1);
    row->setAccessibleName(ContextNoteText::accessibleName(title));
    // The preview looks at the notes list only.
    const auto listed = std::find_if(notes.allNotes().cbegin(), notes.allNotes().cend(),
                                     [&](const NoteItem &note) { return note.id == id; });
    // A note missing from the list gets the plain note symbol in the preview, even where the row
    // itself shows the waveform because isTranscript also weighs the title and the transcript ids.
    const bool previewTranscript = listed != notes.allNotes().cend() && listed->documentKind == NoteKind::Transcript;
    // The payload keeps the title as it came; only the preview uses the form made for display.
    row->setDrag(ContextDrag{ContextDrag::Note{id, folderID, title}}, previewTranscript ? u"waveform"_s : u"note.text"_s,
                 ContextNoteText::previewTitle(title));
    // Names the struct the browser was given, so the click handler does not depend on this local
    // after the method returns.
    const ContextServices &services = m_services;
    connect(row, &HoverRow::clicked, this, [&services, id] {
        // Comes before the opening, so the workspace is already visible when the note model has a
        // failure to tell there.
        if (services.showNotesWorkspace)
            services.showNotesWorkspace();
        if (services.openNote) {
            // The notes model tells its own failures (in the notes workspace).
            QCoro::Task<std::optional<QString>> opening = services.openNote(id);
            Q_UNUSED(opening);
        }
    });
    return row;
}

void NotesBrowser::addMessage(const QString &text)
{
    auto *label = new ShellLabel(text, 13, QFont::Normal, ShellLabel::secondary, m_list);
    label->setObjectName(u"context.notes.message"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setContentsMargins(10, 20, 10, 0);
    m_rows->addWidget(label);
}

// Safe to call at any time and as often as signals arrive, since it derives everything from the
// models and only the rows are made anew.
void NotesBrowser::refresh()
{
    NotesViewModel &notes = m_services.notes;
    // Written only when it differs, because setText moves the cursor to the end: someone typing in
    // the middle of a word would lose their place.
    if (m_search->text() != m_model.searchQuery())
        m_search->setText(m_model.searchQuery());
    m_clear->setVisible(!m_model.searchQuery().isEmpty());
    const bool results = m_model.showsSearchResults();
    // Search results are not tied to the selected folder's row, so it disappears with its menu,
    // count and loading bar while they are shown.
    m_folderRow->setVisible(!results);
    m_folderName->setText(m_model.folderLabel());
    // Counts the same notes that are listed below when no results are shown.
    m_noteCount->setText(QString::number(notes.notes().size()));
    m_loading->setVisible(notes.loading());

    // The old rows go before either branch adds new ones, so results and folder notes never mix.
    clearRows(*m_rows);
    if (results) {
        // While the index is warming, the notice stands above the message and the hits, and the
        // hits found so far are listed all the same.
        if (notes.indexWarming()) {
            auto *notice = new ShellLabel(localized(u"Индекс ещё загружается — результаты пополняются…",
                                                    u"Index is still warming — results keep arriving…"),
                                          11, QFont::Normal, 0.4, m_list);
            notice->setObjectName(u"context.notes.warming"_s);
            notice->setWordWrap(true);
            notice->setContentsMargins(10, 6, 10, 0);
            m_rows->addWidget(notice);
        }
        if (const auto message = m_model.resultsMessage())
            addMessage(*message);
        for (const NoteSearchHit &hit : notes.notesResults())
            m_rows->addWidget(noteRow(hit.noteID, hit.folderID, hit.title, hit.snippet));
        // Ends here so that the folder's message and notes are not added below the results.
        return;
    }
    // The message does not replace the list: whatever notes the model holds still follow it.
    if (const auto message = m_model.folderMessage())
        addMessage(*message);
    for (const NoteItem &note : notes.notes())
        m_rows->addWidget(noteRow(note.id, note.folderID, note.name, QString()));
}

} // namespace talvor
