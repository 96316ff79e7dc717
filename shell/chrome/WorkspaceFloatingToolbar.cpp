/*
 * Builds a floating capsule of buttons that pass clicks to ShellHost and mirror its state. Clicks
 * do not touch the highlights here: the host changes its workspace, emits workspaceChanged, and
 * followWorkspace then updates highlights and visible groups. followNotes does the same for the
 * buttons that depend on the selected note and on syncing. Texts are set apart from creation, in
 * retranslate, and the constructor ends by running all three so that the first display is right.
 */
#include "shell/chrome/WorkspaceFloatingToolbar.h"

#include "core/LocalizedText.h"
#include "shell/model/ShellHost.h"
#include "toolkit/Divider.h"
#include "toolkit/GlassSurface.h"
#include "toolkit/ToolBarButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QPainter>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Space left around the capsule for its shadow. The layout margins and capsuleRect both use it, so
// the buttons stay centred in the painted shape.
constexpr int shadowMargin = GlassSurface::capsuleShadowMargin;
// The capsule's padding above and below its buttons.
constexpr int verticalPadding = 8;
// Ties the room that others reserve below their content to the toolbar's real height: changing the
// button size or the padding without adjusting bottomRoom stops the build.
static_assert(WorkspaceFloatingToolbar::bottomRoom
              == ToolBarButton::frameSize.height() + 2 * verticalPadding + WorkspaceFloatingToolbar::bottomGap + 8);

// Gives the text used both as tooltip and as accessible name. A new button needs a case here, or
// it falls through to the empty string at the end.
QString textOf(WorkspaceFloatingToolbar::Button button)
{
    using Button = WorkspaceFloatingToolbar::Button;
    switch (button) {
    case Button::Calendar:
        return localized(u"Календарь", u"Calendar");
    case Button::Board:
        return localized(u"Напоминания", u"Reminders");
    case Button::Notes:
        return localized(u"Заметки", u"Notes");
    case Button::People:
        return workspaceTitle(Workspace::People);
    case Button::Search:
        return localized(u"Поиск", u"Search");
    case Button::Add:
        return localized(u"Добавить задачу или событие", u"Add task or event");
    case Button::Settings:
        return localized(u"Настройки", u"Settings");
    case Button::NewEvent:
        return localized(u"Новое событие", u"New event");
    case Button::SuggestSlots:
        return localized(u"Предложить свободные слоты", u"Suggest available slots");
    case Button::NewNote:
        return localized(u"Новая заметка", u"New note");
    case Button::Transcript:
        return localized(u"Транскрипция встречи", u"Meeting transcript");
    case Button::NoteSummary:
        return localized(u"Саммари и задачи по заметке", u"Summary & tasks for this note");
    case Button::SyncNotes:
        return localized(u"Синхронизировать заметки Talvor", u"Sync Talvor notes");
    }
    return {};
}

} // namespace

// The buttons are created before anything is connected, because the connections and the follow
// methods look them up. The host is kept by reference and must outlive the toolbar's use of it.
WorkspaceFloatingToolbar::WorkspaceFloatingToolbar(ShellHost &host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(u"shell.floatingToolbar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 10, shadowMargin + verticalPadding, shadowMargin + 10,
                            shadowMargin + verticalPadding);
    row->setSpacing(6);
    // The widget takes exactly the size its layout asks for, so the capsule shrinks or grows when
    // a group is hidden or shown, and resizing it from outside has no effect.
    row->setSizeConstraint(QLayout::SetFixedSize);

    using enum Button;
    addButton(Calendar, u"calendar"_s, row);
    addButton(Board, u"rectangle.split.3x1"_s, row);
    addButton(Notes, u"note.text"_s, row);
    addButton(People, workspaceSymbol(Workspace::People), row);
    addButton(Search, u"magnifyingglass"_s, row);
    addButton(Add, u"plus.circle"_s, row);
    addButton(Settings, u"gearshape"_s, row);

    m_divider = new Divider(Qt::Vertical, 0.15, this);
    m_divider->setFixedHeight(18);
    m_divider->setObjectName(u"shell.floatingToolbar.divider"_s);
    row->addWidget(m_divider);

    // Each workspace's extra buttons sit in a widget of their own, so one setVisible call handles
    // the whole group and a hidden group takes no space in the row.
    m_calendarGroup = new QWidget(this);
    auto *calendarRow = new QHBoxLayout(m_calendarGroup);
    calendarRow->setContentsMargins(0, 0, 0, 0);
    calendarRow->setSpacing(6);
    addButton(NewEvent, u"calendar.badge.plus"_s, calendarRow);
    addButton(SuggestSlots, u"person.badge.clock"_s, calendarRow);
    row->addWidget(m_calendarGroup);

    m_notesGroup = new QWidget(this);
    auto *notesRow = new QHBoxLayout(m_notesGroup);
    notesRow->setContentsMargins(0, 0, 0, 0);
    notesRow->setSpacing(6);
    addButton(NewNote, u"square.and.pencil"_s, notesRow);
    addButton(Transcript, u"waveform"_s, notesRow);
    addButton(NoteSummary, u"sparkles"_s, notesRow);
    addButton(SyncNotes, u"cloud"_s, notesRow);
    row->addWidget(m_notesGroup);

    connect(button(Calendar), &QAbstractButton::clicked, this, [this] { m_host.setWorkspace(Workspace::Calendar); });
    connect(button(Board), &QAbstractButton::clicked, this, [this] { m_host.setWorkspace(Workspace::Board); });
    connect(button(Notes), &QAbstractButton::clicked, this, [this] { m_host.setWorkspace(Workspace::Notes); });
    connect(button(People), &QAbstractButton::clicked, this, [this] { m_host.setWorkspace(Workspace::People); });
    connect(button(Search), &QAbstractButton::clicked, this, [this] { m_host.focusSearch(); });
    // The palette buttons pass true each time: a second click asks for the palette again and does
    // not toggle it.
    connect(button(Add), &QAbstractButton::clicked, this,
            [this] { m_host.setPaletteShown(ShellHost::Palette::QuickAdd, true); });
    connect(button(Settings), &QAbstractButton::clicked, this, [this] { m_host.openSettings(); });
    connect(button(NewEvent), &QAbstractButton::clicked, this, [this] { m_host.newEvent(); });
    connect(button(SuggestSlots), &QAbstractButton::clicked, this,
            [this] { m_host.setPaletteShown(ShellHost::Palette::SlotProposal, true); });
    connect(button(NewNote), &QAbstractButton::clicked, this, [this] { m_host.createNote(); });
    connect(button(Transcript), &QAbstractButton::clicked, this, [this] { m_host.showTranscription(); });
    connect(button(NoteSummary), &QAbstractButton::clicked, this,
            [this] { m_host.setPaletteShown(ShellHost::Palette::NoteAI, true); });
    connect(button(SyncNotes), &QAbstractButton::clicked, this, [this] { m_host.syncNotes(); });

    // A second action on the sync button, offered in its context menu, while a plain click still
    // syncs. It has no text until retranslate runs.
    auto *refresh = new QAction(this);
    refresh->setObjectName(u"shell.floatingToolbar.refreshNotes"_s);
    connect(refresh, &QAction::triggered, this, [this] { m_host.refreshNotes(); });
    button(SyncNotes)->setContextMenuPolicy(Qt::ActionsContextMenu);
    button(SyncNotes)->addAction(refresh);

    connect(&m_host, &ShellHost::workspaceChanged, this, &WorkspaceFloatingToolbar::followWorkspace);
    connect(&m_host, &ShellHost::notesStateChanged, this, &WorkspaceFloatingToolbar::followNotes);
    retranslate();
    followWorkspace();
    followNotes();
}

// The button becomes a child of the widget that owns the row, so hiding a group hides its buttons.
// The row must therefore already be installed on a widget. The object name comes from the
// enumerator's key, as in "shell.toolbar.NewEvent", so renaming an enumerator also changes the
// name by which the button can be found.
ToolBarButton *WorkspaceFloatingToolbar::addButton(Button which, const QString &symbol, QHBoxLayout *row)
{
    auto *created = new ToolBarButton(symbol, row->parentWidget());
    created->setObjectName(u"shell.toolbar.%1"_s.arg(QString::fromLatin1(QMetaEnum::fromType<Button>().valueToKey(int(which)))));
    row->addWidget(created);
    m_buttons.insert(which, created);
    return created;
}

// Can be run again at any time, since it replaces texts and creates nothing.
void WorkspaceFloatingToolbar::retranslate()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        it.value()->setToolTip(textOf(it.key()));
        it.value()->setAccessibleName(textOf(it.key()));
    }
    // Labels the first action on the button, so an action inserted ahead of the refresh one would
    // get this text instead.
    if (const auto actions = button(Button::SyncNotes)->actions(); !actions.isEmpty())
        actions.first()->setText(localized(u"Обновить", u"Refresh"));
}

// Highlights compare with one exact workspace, while the groups follow the broader
// isCalendarWorkspace and isNotesWorkspace tests, so the two are decided independently.
void WorkspaceFloatingToolbar::followWorkspace()
{
    const Workspace workspace = m_host.workspace();
    const bool calendar = isCalendarWorkspace(workspace);
    const bool notes = isNotesWorkspace(workspace);
    button(Button::Calendar)->setHighlighted(workspace == Workspace::Calendar);
    button(Button::Board)->setHighlighted(workspace == Workspace::Board);
    button(Button::Notes)->setHighlighted(workspace == Workspace::Notes);
    button(Button::People)->setHighlighted(workspace == Workspace::People);
    button(Button::Search)->setVisible(!notes);
    // The divider appears just when a group follows it; otherwise it would trail the row with
    // nothing to separate.
    m_divider->setVisible(calendar || notes);
    m_calendarGroup->setVisible(calendar);
    m_notesGroup->setVisible(notes);
}

// Disabling the sync button during a sync keeps a second one from being started here. Its context
// menu, and so the refresh action, is unavailable for that time too.
void WorkspaceFloatingToolbar::followNotes()
{
    button(Button::NoteSummary)->setEnabled(m_host.hasSelectedNote());
    button(Button::SyncNotes)->setEnabled(!m_host.notesSyncing());
}

// The painted shape without the shadow margin. The buttons begin 10 px inside it at the sides and
// verticalPadding inside it above and below.
QRect WorkspaceFloatingToolbar::capsuleRect() const
{
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void WorkspaceFloatingToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Painted in the inner rectangle, because painting is clipped to the widget and a capsule
    // filling it would lose its shadow.
    GlassSurface::paintCapsule(painter, QRectF(capsuleRect()), palette());
}

} // namespace talvor
