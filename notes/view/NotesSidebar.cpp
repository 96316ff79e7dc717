/*
 * Builds the sidebar's widgets once and then mirrors the model into them: a model signal runs one
 * of the refresh methods, which rewrites its part of the view in full. Input goes the other way,
 * from widget signals and menus to calls on the model, and reaches the screen again through the
 * model's signals. Rows carry an id in Qt::UserRole, by which notes, folders and records are
 * looked up when needed. m_filling is set while code changes the folder rows or the cloud switch,
 * so that their change signals are not taken for the user's.
 */
#include "notes/view/NotesSidebar.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "notes/model/NotesViewModel.h"
#include "notes/view/NoteResultRow.h"
#include "notes/view/NotesDragList.h"
#include "platform/desktop/PlainToolTip.h"
#include "toolkit/SegmentButton.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolLabel.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvor {
namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setContentsMargins(12, 8, 12, 2);
    return label;
}

// The custom menu policy is what makes a list emit customContextMenuRequested, on which the row
// menus depend.
template <typename List = QListWidget> List *list(const QString &name, QWidget *parent)
{
    auto *widget = new List(parent);
    widget->setObjectName(name);
    widget->setFrameShape(QFrame::NoFrame);
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    widget->setUniformItemSizes(false);
    widget->setWordWrap(true);
    widget->setTextElideMode(Qt::ElideRight);
    return widget;
}

// A cloud status no pass has reported yet.
QString cloudStatusText(const NotesViewModel &model)
{
    if (model.cloudStatus())
        return model.cloudStatus()->text();
    return model.cloudSyncEnabled()
               ? localized(u"Синхронизация с облаком включена", u"Cloud sync is on")
               : localized(u"Сохранено на этом компьютере", u"Saved on this computer");
}

// When a note changed or went to the trash, in the one form of the program's dates and times.
QString shownWhen(Date date, const QLocale &locale)
{
    return DateTexts::dayMonthYear(date, locale) + u' ' + DateTexts::time(date, locale);
}

} // namespace

NotesSidebar::NotesSidebar(NotesViewModel &model, NotesSidebarActions actions, QWidget *parent)
    : QWidget(parent), m_model(model), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("notes.sidebar"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(4);

    m_heading = new SymbolLabel(QStringLiteral("note.text"), localized(u"Заметки", u"Notes"), 13, QFont::DemiBold,
                                1.0, this);
    m_heading->setObjectName(QStringLiteral("notes.sidebar.heading"));
    m_heading->setContentsMargins(12, 4, 12, 6);
    layout->addWidget(m_heading);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("notes.sidebar.search"));
    m_search->setPlaceholderText(localized(u"Поиск по заметкам", u"Search notes"));
    m_search->setClearButtonEnabled(true);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->addWidget(m_search);
    layout->addLayout(searchRow);

    auto *kinds = new QWidget(this);
    kinds->setObjectName(QStringLiteral("notes.sidebar.kinds"));
    kinds->setAccessibleName(localized(u"Документы", u"Documents"));
    auto *kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(12, 0, 12, 4);
    kindRow->setSpacing(0);
    m_kinds = new QButtonGroup(this);
    m_kinds->setExclusive(true);
    const std::pair<NoteKindFilter, QString> segments[] = {
        {NoteKindFilter::All, localized(u"Все", u"All")},
        {NoteKindFilter::Notes, localized(u"Заметки", u"Notes")},
        {NoteKindFilter::Transcripts, localized(u"Транскрипции", u"Transcripts")},
    };
    for (const auto &[filter, title] : segments) {
        auto *segment = new SegmentButton(title, kinds);
        segment->setObjectName(QStringLiteral("notes.sidebar.kind.%1").arg(int(filter)));
        m_kinds->addButton(segment, int(filter));
        kindRow->addWidget(segment);
    }
    m_kinds->button(int(m_kindFilter))->setChecked(true);
    layout->addWidget(kinds);

    m_indexing = new ShellLabel(localized(u"Индексирую заметки — результаты дополняются…",
                                          u"Indexing notes — results are filling in…"),
                                11, QFont::Normal, ShellLabel::secondary, this);
    m_indexing->setObjectName(QStringLiteral("notes.sidebar.indexing"));
    m_indexing->setAlignment(Qt::AlignCenter);
    m_indexing->setWordWrap(true);
    m_indexing->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_indexing);
    m_results = list(QStringLiteral("notes.sidebar.results"), this);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_results, 2);

    // While a search runs its results stand in place of the lists.
    m_lists = new QWidget(this);
    auto *lists = new QVBoxLayout(m_lists);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(4);
    lists->addWidget(heading(localized(u"Папки", u"Folders"), m_lists));
    m_folders = list<NotesDragList>(QStringLiteral("notes.sidebar.folders"), m_lists);
    m_folders->setMaximumHeight(150);
    lists->addWidget(m_folders);
    lists->addWidget(heading(localized(u"Заметки", u"Notes"), m_lists));
    m_notes = list<NotesDragList>(QStringLiteral("notes.sidebar.notes"), m_lists);
    lists->addWidget(m_notes, 1);
    layout->addWidget(m_lists, 3);
    m_trashHeading = heading(localized(u"Недавно удалённые", u"Recently Deleted"), this);
    layout->addWidget(m_trashHeading);
    m_trash = list(QStringLiteral("notes.sidebar.trash"), this);
    m_trash->setMaximumHeight(110);
    layout->addWidget(m_trash);

    auto *commands = new QHBoxLayout;
    commands->setContentsMargins(12, 4, 12, 0);
    auto *newNote = new QPushButton(localized(u"Новая заметка", u"New note"), this);
    newNote->setObjectName(QStringLiteral("notes.sidebar.newNote"));
    auto *newFolder = new QPushButton(localized(u"Новая папка", u"New folder"), this);
    newFolder->setObjectName(QStringLiteral("notes.sidebar.newFolder"));
    commands->addWidget(newNote);
    commands->addWidget(newFolder);
    layout->addLayout(commands);

    auto *cloud = new QVBoxLayout;
    cloud->setContentsMargins(12, 4, 12, 0);
    m_cloudSwitch = new QCheckBox(localized(u"Синхронизировать с облаком", u"Sync with the cloud"), this);
    m_cloudSwitch->setObjectName(QStringLiteral("notes.sidebar.cloudSwitch"));
    m_cloudStatus = new QLabel(this);
    m_cloudStatus->setObjectName(QStringLiteral("notes.sidebar.cloudStatus"));
    m_cloudStatus->setTextFormat(Qt::PlainText);
    m_cloudStatus->setWordWrap(true);
    QFont small = m_cloudStatus->font();
    small.setPixelSize(11);
    m_cloudStatus->setFont(small);
    cloud->addWidget(m_cloudSwitch);
    cloud->addWidget(m_cloudStatus);
    layout->addLayout(cloud);

    // Each keystroke restarts the pause, so only the last one searches: with changes at 0, 100 and
    // 200 ms the search runs once, at about 450 ms.
    m_searchPause.setSingleShot(true);
    m_searchPause.setInterval(searchPauseMilliseconds);
    connect(&m_searchPause, &QTimer::timeout, this, &NotesSidebar::searchNow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // An emptied or blank field ends the search at once; the timer is stopped first, or a
        // search still waiting would run after the clearing.
        if (text.trimmed().isEmpty()) {
            m_searchPause.stop();
            m_model.clearSearch();
        } else {
            m_searchPause.start();
        }
    });
    connect(m_folders, &QListWidget::currentRowChanged, this, [this](int row) {
        // Refilling the list moves its current row too, and clearing reports row -1. The row
        // number doubles as the index into the model's folders, which holds because refreshLists
        // adds a row for each folder in the model's order.
        if (m_filling || row < 0 || row >= m_model.folders().size())
            return;
        m_model.selectFolder(m_model.folders().at(row).id);
    });
    // A click selects the note, not a change of the current row, so the setCurrentItem in
    // refreshLists does not come back as a selection.
    connect(m_notes, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (const std::optional<NoteItem> note = noteAt(item))
            m_model.selectNote(*note);
    });
    connect(m_results, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (!id.isEmpty())
            m_model.openNote(id);
    });
    connect(m_results, &QWidget::customContextMenuRequested, this, &NotesSidebar::showResultMenu);
    connect(m_results, &QListWidget::itemSelectionChanged, this, [this] {
        // Each result is drawn by its own widget, which has to be told of the item's selection.
        // The cast gives null for a row without such a widget.
        for (int i = 0; i < m_results->count(); ++i) {
            if (auto *row = qobject_cast<NoteResultRow *>(m_results->itemWidget(m_results->item(i))))
                row->setSelected(m_results->item(i)->isSelected());
        }
    });
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { setKindFilter(NoteKindFilter(id)); });
    m_notes->setPayload([this](QListWidgetItem *row) -> std::optional<NotesDrag> {
        const std::optional<NoteItem> note = noteAt(row);
        if (!note)
            return std::nullopt;
        return NotesDrag{NotesDrag::Note{note->id, note->folderID}};
    });
    m_folders->setPayload([](QListWidgetItem *row) -> std::optional<NotesDrag> {
        if (!row)
            return std::nullopt;
        return NotesDrag{NotesDrag::Folder{row->data(Qt::UserRole).toString()}};
    });
    m_folders->setDropAction(
        [this](const NotesDrag &drag, QListWidgetItem *row) {
            // Below the last folder there is no row and the drop is refused, which is why the drop
            // callback after it can use row unchecked.
            return row && acceptsOnFolder(drag, row->data(Qt::UserRole).toString());
        },
        [this](const NotesDrag &drag, QListWidgetItem *row) { dropOnFolder(drag, row->data(Qt::UserRole).toString()); });
    connect(m_folders, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Only a row opened by renameInPlace is editable, so other changes to a row are no rename.
        // The text handed on is the plain name, since renameInPlace took the note count out before
        // editing.
        if (m_filling || !(item->flags() & Qt::ItemIsEditable))
            return;
        const QString id = item->data(Qt::UserRole).toString();
        m_model.renameFolder(id, item->text());
    });
    // An edit that ends, by Return or Escape, gives the row its usual text back.
    connect(m_folders->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this] { QMetaObject::invokeMethod(this, &NotesSidebar::refreshLists, Qt::QueuedConnection); });
    connect(m_notes, &QWidget::customContextMenuRequested, this, &NotesSidebar::showNoteMenu);
    connect(m_folders, &QWidget::customContextMenuRequested, this, &NotesSidebar::showFolderMenu);
    connect(m_trash, &QWidget::customContextMenuRequested, this, &NotesSidebar::showTrashMenu);
    connect(newNote, &QPushButton::clicked, this, &NotesSidebar::newNoteRequested);
    connect(newFolder, &QPushButton::clicked, this, [this] {
        if (m_actions.newFolder)
            m_actions.newFolder();
    });
    connect(m_cloudSwitch, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when refreshCloud sets the box, and that must not be written back to
        // the model as a choice of the user.
        if (!m_filling)
            m_model.setCloudSyncEnabled(on);
    });
    connect(&m_model, &NotesViewModel::listsChanged, this, &NotesSidebar::refreshLists);
    connect(&m_model, &NotesViewModel::selectionChanged, this, &NotesSidebar::refreshLists);
    connect(&m_model, &NotesViewModel::searchChanged, this, &NotesSidebar::refreshResults);
    connect(&m_model, &NotesViewModel::trashChanged, this, &NotesSidebar::refreshTrash);
    connect(&m_model, &NotesViewModel::cloudChanged, this, &NotesSidebar::refreshCloud);
    refreshLists();
    refreshResults();
    refreshTrash();
    refreshCloud();
}

void NotesSidebar::focusSearch()
{
    m_search->setFocus(Qt::ShortcutFocusReason);
    m_search->selectAll();
}

void NotesSidebar::searchNow()
{
    // Does nothing when the timer itself called; when called directly it keeps the waiting search
    // from running a second time.
    m_searchPause.stop();
    m_model.search(m_search->text());
}

void NotesSidebar::setMeetingsWorkspace(bool meetings)
{
    m_meetings = meetings;
    m_heading->setSymbol(meetings ? QStringLiteral("waveform") : QStringLiteral("note.text"));
    m_heading->setText(meetings ? localized(u"Встречи", u"Meetings") : localized(u"Заметки", u"Notes"));
    setKindFilter(kindFilterForWorkspace(meetings));
}

void NotesSidebar::setKindFilter(NoteKindFilter filter)
{
    // The button is set before the early return so that it matches even an unchanged filter.
    // setChecked emits no idClicked, so this does not call itself again.
    m_kinds->button(int(filter))->setChecked(true);
    if (filter == m_kindFilter)
        return;
    m_kindFilter = filter;
    refreshLists();
    refreshResults();
}

void NotesSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setKindFilter(kindFilterForWorkspace(m_meetings));
}

void NotesSidebar::refreshLists()
{
    m_filling = true;
    m_folders->clear();
    // -1 stays when the selected folder is not among the model's folders, and setCurrentRow(-1)
    // then leaves no folder marked.
    int selectedFolder = -1;
    for (const NoteFolder &folder : m_model.folders()) {
        auto *item = new QListWidgetItem(QStringLiteral("%1  (%2)").arg(folder.name).arg(folder.noteCount), m_folders);
        item->setData(Qt::UserRole, folder.id);
        // The item's constructor has already appended it, so its row is the count less one: the
        // third folder makes the count 3 and its row 2.
        if (folder.id == m_model.selectedFolderID())
            selectedFolder = m_folders->count() - 1;
    }
    m_folders->setCurrentRow(selectedFolder);
    m_notes->clear();
    const QLocale locale = localizedLocale();
    for (const NoteItem &note : m_model.notes()) {
        if (!passesKindFilter(m_kindFilter, note.documentKind))
            continue;
        const QString when = shownWhen(note.updatedAt, locale);
        auto *item = new QListWidgetItem(note.name + QStringLiteral("\n") + when, m_notes);
        item->setData(Qt::UserRole, note.id);
        // A tooltip reads text that looks like markup as rich text, so the name goes through
        // plainToolTip first.
        item->setToolTip(plainToolTip(note.name));
        if (note.id == m_model.selectedNoteID())
            m_notes->setCurrentItem(item);
    }
    // Counted after filtering, so the row also appears when the folder has notes but none of the
    // chosen kind. Without flags it can be neither selected nor dragged.
    if (m_notes->count() == 0) {
        auto *empty = new QListWidgetItem(localized(u"Пусто", u"Empty"), m_notes);
        empty->setFlags(Qt::NoItemFlags);
        empty->setTextAlignment(Qt::AlignCenter);
    }
    m_filling = false;
}

void NotesSidebar::refreshResults()
{
    const bool searching = !m_model.notesSearchQuery().trimmed().isEmpty();
    m_results->setVisible(searching);
    m_lists->setVisible(!searching);
    // While the index is warming, this notice stands in for the "Nothing found" row below, which
    // would be premature.
    m_indexing->setVisible(searching && m_model.indexWarming());
    m_results->clear();
    // The sidebar keeps its width; the rows take it less a scroll bar, so that they never
    // scroll sideways.
    const int width = std::max(this->width() - m_results->verticalScrollBar()->sizeHint().width() - 2, 1);
    for (const NoteSearchHit &hit : m_model.notesResults()) {
        const NoteKind kind = m_model.noteKind(hit.noteID);
        if (!passesKindFilter(m_kindFilter, kind))
            continue;
        auto *item = new QListWidgetItem(m_results);
        item->setData(Qt::UserRole, hit.noteID);
        auto *row = new NoteResultRow(hit, kind, m_search->text());
        // The item and its widget are given the same size by hand. In a sidebar 260 wide with a 15
        // pixel scroll bar the width is 260 - 15 - 2 = 243, and the height is what the row needs
        // at 243.
        const QSize size(width, row->heightForWidth(width));
        item->setSizeHint(size);
        row->resize(size);
        // The list takes ownership of the widget and removes it along with its item on the next
        // clear().
        m_results->setItemWidget(item, row);
        if (hit.noteID == m_model.selectedNoteID())
            m_results->setCurrentItem(item);
    }
    // Results the filter hides all are not "nothing found".
    if (searching && m_model.notesResults().isEmpty() && !m_model.indexWarming()) {
        auto *none = new QListWidgetItem(localized(u"Ничего не найдено", u"Nothing found"), m_results);
        none->setFlags(Qt::NoItemFlags);
        none->setTextAlignment(Qt::AlignCenter);
    }
}

void NotesSidebar::refreshTrash()
{
    m_trash->clear();
    const QLocale locale = localizedLocale();
    for (const NoteTrashRecord &record : m_model.deletedNotes()) {
        // A record without its document has no name to show, so the original id stands in.
        const QString name = record.document ? record.document->name : record.originalID;
        auto *item = new QListWidgetItem(
            name + QStringLiteral(" · ") + shownWhen(record.deletedAt, locale), m_trash);
        item->setData(Qt::UserRole, record.id);
    }
    m_trashHeading->setVisible(!m_model.deletedNotes().isEmpty());
    m_trash->setVisible(!m_model.deletedNotes().isEmpty());
}

void NotesSidebar::refreshCloud()
{
    m_filling = true;
    m_cloudSwitch->setChecked(m_model.cloudSyncEnabled());
    m_filling = false;
    m_cloudStatus->setText(cloudStatusText(m_model));
}

// Takes the null that itemAt and currentItem give when there is no row, so callers need no check
// of their own.
std::optional<NoteItem> NotesSidebar::noteAt(QListWidgetItem *item) const
{
    if (!item)
        return std::nullopt;
    return noteAt(item->data(Qt::UserRole).toString());
}

// Looks only among the notes the model lists now and returns a copy. A note that has left that
// list since a drag or click began is therefore not found, and the callers do nothing.
std::optional<NoteItem> NotesSidebar::noteAt(const QString &id) const
{
    for (const NoteItem &note : m_model.notes()) {
        if (note.id == id)
            return note;
    }
    return std::nullopt;
}

void NotesSidebar::showNoteMenu(const QPoint &position)
{
    const std::optional<NoteItem> note = noteAt(m_notes->itemAt(position));
    if (!note)
        return;
    QMenu menu(this);
    QMenu *move = menu.addMenu(localized(u"Переместить в папку", u"Move to Folder"));
    for (const NoteFolder &folder : m_model.folders()) {
        QAction *action = move->addAction(folder.name);
        action->setEnabled(folder.id != note->folderID);
        // The note and the folder's id are captured by value, as the model or the lists may change
        // while the menu is open.
        connect(action, &QAction::triggered, this, [this, note, id = folder.id] { m_model.moveNote(*note, id); });
    }
    QAction *remove = menu.addAction(localized(u"Удалить", u"Delete"));
    connect(remove, &QAction::triggered, this, [this, note] {
        if (m_actions.deleteNote)
            m_actions.deleteNote(*note);
    });
    // The position is in viewport coordinates, as itemAt expects, so the viewport maps it to the
    // screen. exec returns only after the menu closes, which lets the menu live on the stack.
    menu.exec(m_notes->viewport()->mapToGlobal(position));
}

void NotesSidebar::showFolderMenu(const QPoint &position)
{
    QListWidgetItem *item = m_folders->itemAt(position);
    if (!item)
        return;
    // The id is kept, not the item, because a refill while the menu is open would delete the item.
    const QString id = item->data(Qt::UserRole).toString();
    QMenu menu(this);
    QAction *rename = menu.addAction(localized(u"Переименовать…", u"Rename…"));
    connect(rename, &QAction::triggered, this, [this, id] { renameInPlace(id); });
    menu.exec(m_folders->viewport()->mapToGlobal(position));
}

// Swaps the row's shown text for the bare name, makes the row editable and opens the editor;
// itemChanged then delivers the new name. A folder missing from the list or the model is passed
// over without effect.
void NotesSidebar::renameInPlace(const QString &folderID)
{
    for (int row = 0; row < m_folders->count(); ++row) {
        QListWidgetItem *item = m_folders->item(row);
        if (item->data(Qt::UserRole).toString() != folderID)
            continue;
        // The name comes from the model because the row's text has the note count behind it:
        // editing "Work  (3)" itself would make the count part of the name.
        const auto folder = std::find_if(m_model.folders().cbegin(), m_model.folders().cend(),
                                         [&folderID](const NoteFolder &f) { return f.id == folderID; });
        if (folder == m_model.folders().cend())
            return;
        // setText and setFlags both emit itemChanged, and after setFlags the row counts as
        // editable, so without the guard opening the editor would already rename the folder.
        m_filling = true;
        item->setText(folder->name);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_filling = false;
        // The row stays editable until a refill replaces it, at the latest the one queued when the
        // editor closes. That refill is queued because the delegate is still at work when it emits
        // closeEditor.
        m_folders->editItem(item);
        return;
    }
}

bool NotesSidebar::acceptsOnFolder(const NotesDrag &drag, const QString &folderID) const
{
    // A note of folder A is refused on A and accepted on B, provided the model still lists it;
    // dropOnFolder relies on that when it dereferences noteAt.
    if (const auto *note = std::get_if<NotesDrag::Note>(&drag.value))
        return note->folder != folderID && noteAt(note->id).has_value();
    const auto &folder = std::get<NotesDrag::Folder>(drag.value);
    return folder.id != folderID;
}

void NotesSidebar::dropOnFolder(const NotesDrag &drag, const QString &folderID)
{
    // Checked again because this is public and can be called without the list's own check; past it
    // noteAt holds a value for a note.
    if (!acceptsOnFolder(drag, folderID))
        return;
    if (const auto *note = std::get_if<NotesDrag::Note>(&drag.value))
        m_model.moveNote(*noteAt(note->id), folderID);
    else
        m_model.moveFolder(std::get<NotesDrag::Folder>(drag.value).id, folderID);
}

void NotesSidebar::showResultMenu(const QPoint &position)
{
    QListWidgetItem *item = m_results->itemAt(position);
    // Both a click beside the rows and one on the "Nothing found" row give an empty id, so one
    // test covers them.
    const QString id = item ? item->data(Qt::UserRole).toString() : QString();
    if (id.isEmpty())
        return;
    QMenu menu(this);
    QAction *open = menu.addAction(localized(u"Открыть", u"Open"));
    open->setObjectName(QStringLiteral("notes.sidebar.result.open"));
    connect(open, &QAction::triggered, this, [this, id] { m_model.openNote(id); });
    menu.exec(m_results->viewport()->mapToGlobal(position));
}

void NotesSidebar::showTrashMenu(const QPoint &position)
{
    QListWidgetItem *item = m_trash->itemAt(position);
    if (!item)
        return;
    const QString id = item->data(Qt::UserRole).toString();
    QMenu menu(this);
    QAction *restore = menu.addAction(localized(u"Восстановить", u"Restore"));
    connect(restore, &QAction::triggered, this, [this, id] {
        // The record is looked up only when the command is chosen, so one that has left the trash
        // meanwhile is simply not restored.
        for (const NoteTrashRecord &record : m_model.deletedNotes()) {
            if (record.id == id) {
                // The loop must end here, as restoring may change the list it walks.
                m_model.restoreTrashedNote(record);
                return;
            }
        }
    });
    menu.exec(m_trash->viewport()->mapToGlobal(position));
}

} // namespace talvor
