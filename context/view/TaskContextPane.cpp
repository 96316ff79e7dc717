/*
 * Builds the list of notes, contacts and calendar events linked to one reminder. The constructor
 * lays out the header and the scrolling list, then subscribes to the links, notes and contacts
 * services; their signals and a section toggle all end in refresh, which throws the rows away and
 * asks m_context again. Rows come from linkRow, which joins an open action with a link removal, so
 * no row state survives a rebuild. What must survive lives in members: the collapsed sections, the
 * "Add contact" button and the popover anchored to it.
 */
#include "context/view/TaskContextPane.h"

#include "contacts/ContactsService.h"
#include "contacts/view/ContactMiniAvatar.h"
#include "contacts/view/TaskContactPicker.h"
#include "context/view/ContextRows.h"
#include "context/view/ContextServices.h"
#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "notes/model/NotesViewModel.h"
#include "planning/item/ItemColors.h"
#include "platform/eventstore/CalendarQColor.h"
#include "platform/eventstore/Reminder.h"
#include "platform/symbols/SymbolIcon.h"
#include "shell/model/ToastCenter.h"
#include "toolkit/Divider.h"
#include "toolkit/Popover.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"
#include "store/gateway/StoreGateway.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The colour bar of an event row.
class EventBar : public QWidget {
public:
    EventBar(QColor color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        setObjectName(u"context.task.eventBar"_s);
        setFixedSize(3, 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor m_color;
};

// A row with a context menu of "Open" and "Remove link".
class LinkRow : public HoverRow {
public:
    // Both actions are stored for the menu only. The row's plain click is connected separately in
    // linkRow, with the same open action.
    LinkRow(std::function<void()> open, std::function<void()> remove, QWidget *parent)
        : HoverRow(parent), m_open(std::move(open)), m_remove(std::move(remove))
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        connect(menu.addAction(localized(u"Открыть", u"Open")), &QAction::triggered, this, [this] { m_open(); });
        QAction *remove = menu.addAction(SymbolIcon::icon(u"link.badge.minus"_s, palette().color(QPalette::WindowText)),
                                         localized(u"Убрать связь", u"Remove link"));
        connect(remove, &QAction::triggered, this, [this] { m_remove(); });
        menu.exec(event->globalPos());
    }

private:
    std::function<void()> m_open;
    std::function<void()> m_remove;
};

// The result ends the object name of a section header, as in "context.task.section.notes". The
// switch has no default, so a compiler can warn when a new Section lacks a case; the final return
// serves only values outside the enum.
QString sectionKeyName(TaskContextPane::Section section)
{
    switch (section) {
    case TaskContextPane::Section::Notes:
        return u"notes"_s;
    case TaskContextPane::Section::Contacts:
        return u"contacts"_s;
    case TaskContextPane::Section::Events:
        return u"events"_s;
    }
    return {};
}

} // namespace

// The context is moved in and owned by the pane, while services is kept as a reference and must
// outlive it.
TaskContextPane::TaskContextPane(const ContextServices &services, TaskContext context,
                                 std::function<void(const QString &)> onOpenContact, QWidget *parent)
    : QWidget(parent), m_services(services), m_context(std::move(context)), m_onOpenContact(std::move(onOpenContact))
{
    setObjectName(u"context.task"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new Divider(Qt::Horizontal, 0.12, this));
    // m_list is the parent for every row widget, m_rows the layout that places them; refresh and
    // the add methods work on these two, and the scroll area is needed only here.
    const RowList list = makeRowList(this, QMargins(14, 12, 14, 12), 6);
    m_list = list.list;
    m_rows = list.rows;
    column->addWidget(list.scroll, 1);

    // Any of these signals rebuilds the whole list, not just the section concerned. With the pane
    // as receiver, Qt drops the connections when it is destroyed.
    connect(&m_services.links, &LinksViewModel::linksChanged, this, &TaskContextPane::refresh);
    connect(&m_services.links, &LinksViewModel::transcriptNoteIDsChanged, this, &TaskContextPane::refresh);
    connect(&m_services.notes, &NotesViewModel::listsChanged, this, &TaskContextPane::refresh);
    connect(&m_services.contacts, &ContactsService::contactsChanged, this, &TaskContextPane::refresh);
    // Kept across refreshes: the contact popover points at it.
    m_addContact = new QPushButton(SymbolIcon::icon(u"person.badge.plus"_s, ShellColors::accent(palette())),
                                   localized(u"Добавить контакт", u"Add contact"), m_list);
    m_addContact->setObjectName(u"context.task.addContact"_s);
    m_addContact->setFlat(true);
    m_addContact->setStyleSheet(u"QPushButton { text-align: left; padding: 4px 6px; color: %1; }"_s.arg(
        ShellColors::readableOn(ShellColors::accent(palette()), palette().color(QPalette::Window)).name()));
    connect(m_addContact, &QPushButton::clicked, this, &TaskContextPane::toggleContactPicker);
    // Order matters: loadTitle writes to the label made by buildHeader, and refresh needs m_rows
    // and m_addContact, so both run after everything is built.
    loadTitle();
    refresh();
}

QWidget *TaskContextPane::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(u"shell.panelHeading"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    SymbolButton *hide = hidePanelButton(m_services.hidePanel, header);
    row->addWidget(hide, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *caption = new ShellLabel(localized(u"Контекст задачи", u"Task context").toUpper(), 10, QFont::DemiBold, 0.4, header);
    texts->addWidget(caption);
    m_title = new ShellLabel(QString(), 13, QFont::DemiBold, 1.0, header);
    m_title->setObjectName(u"context.task.title"_s);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    // Caps the wrapped title at two lines plus 2 pixels: with a line spacing of 16 the label is at
    // most 34 high, and a longer title is cut off.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(m_title);
    row->addLayout(texts, 1);
    SymbolButton *back = symbolButton(u"xmark.circle.fill"_s, 14,
                                     localized(u"Вернуться к заметкам и контактам", u"Back to notes and contacts"), header);
    back->setObjectName(u"context.task.back"_s);
    // The callback is optional; without it a click on the button does nothing.
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_services.closeTaskContext)
            m_services.closeTaskContext();
    });
    row->addWidget(back, 0, Qt::AlignTop);
    return header;
}

// The cast yields null when the gateway returns nothing for the id or an item that is not a
// Reminder. Then, as with an empty title, m_taskTitle keeps its value and the label falls back to
// the generic word; taskTitle() never returns that fallback.
void TaskContextPane::loadTitle()
{
    const auto reminder = std::dynamic_pointer_cast<Reminder>(m_services.storeGateway.calendarItem(reminderID()));
    if (reminder && !reminder->title().isEmpty())
        m_taskTitle = reminder->title();
    m_title->setText(m_taskTitle.isEmpty() ? localized(u"Задача", u"Task") : m_taskTitle);
}

void TaskContextPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked for on every show, without waiting. Dropping the QCoro task does not cancel the
    // coroutine, and a contactsChanged signal will refresh the rows.
    QCoro::Task<> loading = m_services.contacts.load();
    Q_UNUSED(loading);
}

void TaskContextPane::toggleSection(Section section)
{
    // QSet::remove returns true only if the number was in the set, so one call both tests and
    // expands. With an empty set, the first toggle of Notes removes nothing and inserts 0
    // (collapsed); the second removes it (expanded).
    if (!m_collapsed.remove(int(section)))
        m_collapsed.insert(int(section));
    refresh();
}

// Made anew at each refresh, so the chevron only needs to match the collapsed state at that
// moment. The caller passes the count, which stays visible while the section is collapsed.
QWidget *TaskContextPane::sectionHeader(Section section, const QString &symbol, const QString &title, qsizetype count)
{
    auto *header = new HoverRow(m_list);
    header->setObjectName(u"context.task.section."_s + sectionKeyName(section));
    header->content()->setSpacing(6);
    const bool collapsed = isCollapsed(section);
    auto *chevron = new SymbolView(collapsed ? u"chevron.right"_s : u"chevron.down"_s, 9, header);
    chevron->setTone(SymbolView::Tone::Secondary);
    chevron->setFixedWidth(12);
    header->content()->addWidget(chevron);
    auto *icon = new SymbolView(symbol, 16, header);
    icon->setFixedWidth(22);
    header->content()->addWidget(icon);
    auto *label = new ShellLabel(title, 13, QFont::DemiBold, 1.0, header);
    label->setElideMode(Qt::ElideRight);
    header->content()->addWidget(label);
    auto *number = new ShellLabel(QString::number(count), 12, QFont::Normal, ShellLabel::secondary, header);
    number->setObjectName(u"context.task.section.count"_s);
    header->content()->addWidget(number);
    header->content()->addStretch(1);
    connect(header, &HoverRow::clicked, this, [this, section] { toggleSection(section); });
    return header;
}

void TaskContextPane::addHint(const QString &text)
{
    auto *hint = new ShellLabel(text, 12, QFont::Normal, ShellLabel::secondary, m_list);
    hint->setObjectName(u"context.task.hint"_s);
    hint->setWordWrap(true);
    // The left indent of 24 is the same as in addSubheading, so hints and subheadings line up;
    // change both together.
    hint->setContentsMargins(18 + 6, 2, 6, 0);
    m_rows->addWidget(hint);
}

void TaskContextPane::addSubheading(const QString &text)
{
    auto *label = new ShellLabel(text.toUpper(), 10, QFont::DemiBold, 0.4, m_list);
    label->setObjectName(u"context.task.subheading"_s);
    label->setContentsMargins(18 + 6, 2, 6, 0);
    m_rows->addWidget(label);
}

// Gives a row its two actions: open runs on a click and from the menu, remove from the menu only.
// The row is not yet in the layout and has no content; the caller fills it and adds it to m_rows.
HoverRow *TaskContextPane::linkRow(const ObjectLink &link, std::function<void()> open)
{
    LinksViewModel &links = m_services.links;
    const QString linkID = link.id;
    // Captures the links service and the id, not the pane or the row, so the removal depends on
    // neither. It does not take the row away itself; that happens at the next refresh.
    const auto remove = [&links, linkID] {
        QCoro::Task<bool> removing = links.removeLink(linkID);
        Q_UNUSED(removing);
    };
    auto *row = new LinkRow(open, remove, m_list);
    row->setObjectName(u"context.task.link."_s + link.id);
    connect(row, &HoverRow::clicked, this, open);
    return row;
}

void TaskContextPane::refresh()
{
    // The button must leave the layout before clearRows empties it, or it would be cleared with
    // the rows. addContactRows puts it back, so that call has to follow in every refresh.
    m_rows->removeWidget(m_addContact);
    clearRows(*m_rows);
    addNoteRows();
    addContactRows();
    addEventRows();
}

void TaskContextPane::addNoteRows()
{
    // Read from the context at each refresh, so the header's count and the rows below come from
    // the same list.
    const QList<LinkedNote> notes = m_context.notes();
    m_rows->addWidget(sectionHeader(Section::Notes, u"note.text"_s, localized(u"Заметки", u"Notes"), notes.size()));
    if (isCollapsed(Section::Notes))
        return;
    if (notes.isEmpty())
        addHint(localized(u"Перетащите заметку на задачу в сайдбаре", u"Drag a note onto the task in the sidebar"));
    for (const LinkedNote &note : notes) {
        // The note is captured by value because the click comes long after this loop and its list
        // are gone.
        HoverRow *row = linkRow(note.link, [this, note] {
            QCoro::Task<> opening = openNote(note);
            Q_UNUSED(opening);
        });
        row->content()->setAlignment(Qt::AlignTop);
        auto *icon = new SymbolView(note.transcript ? u"waveform"_s : u"note.text"_s, 16, row);
        icon->setFixedWidth(22);
        row->content()->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new ShellLabel(ContextNoteText::rowTitle(note.title), 14, QFont::Normal, 1.0, row);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        texts->addWidget(title);
        if (note.transcript)
            texts->addWidget(new ShellLabel(localized(u"Транскрипция встречи", u"Meeting transcript"), 11, QFont::Normal, 0.4, row));
        row->content()->addLayout(texts, 1);
        m_rows->addWidget(row);
    }
}

void TaskContextPane::addContactRows()
{
    const QList<TaskContext::ContactRow> contacts = m_context.contacts();
    m_rows->addWidget(sectionHeader(Section::Contacts, u"person.crop.circle"_s, localized(u"Контакты", u"Contacts"),
                                    contacts.size()));
    // No early return here, unlike the other two sections: the button after this block has to be
    // added even when the section is collapsed.
    if (!isCollapsed(Section::Contacts)) {
        if (contacts.isEmpty())
            addHint(localized(u"Перетащите контакт на задачу в сайдбаре", u"Drag a contact onto the task in the sidebar"));
        for (const TaskContext::ContactRow &contact : contacts) {
            const QString id = contact.link.targetID;
            const bool resolved = contact.contact.has_value();
            // The row of a deleted contact still takes clicks but ignores them; its menu can still
            // remove the link.
            HoverRow *row = linkRow(contact.link, [this, id, resolved] {
                if (resolved && m_onOpenContact)
                    m_onOpenContact(id);
            });
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            if (resolved) {
                // contact.contact may be dereferenced only in this branch, where resolved has
                // shown that it holds a value.
                row->content()->addWidget(new ContactMiniAvatar(m_services.contacts, *contact.contact, 26, row));
                auto *name = new ShellLabel(contact.name, 14, QFont::Normal, 1.0, row);
                name->setTextFormat(Qt::PlainText);
                name->setElideMode(Qt::ElideRight);
                texts->addWidget(name);
                if (const QString subtitle = contact.contact->subtitle(); !subtitle.isEmpty()) {
                    auto *detail = new ShellLabel(subtitle, 12, QFont::Normal, ShellLabel::secondary, row);
                    detail->setTextFormat(Qt::PlainText);
                    detail->setElideMode(Qt::ElideRight);
                    texts->addWidget(detail);
                }
                texts->addWidget(new ShellLabel(TaskContext::linkedDateText(contact.link.createdAt), 11, QFont::Normal, 0.4, row));
            } else {
                auto *icon = new SymbolView(u"person.crop.circle.badge.questionmark"_s, 16, row);
                icon->setTone(SymbolView::Tone::Secondary);
                // The icon gets the same 26 as the avatar size passed above, which keeps the names
                // of deleted and existing contacts in line.
                icon->setFixedWidth(26);
                row->content()->addWidget(icon);
                auto *name = new ShellLabel(contact.name, 14, QFont::Normal, 0.4, row);
                name->setTextFormat(Qt::PlainText);
                name->setElideMode(Qt::ElideRight);
                texts->addWidget(name);
                texts->addWidget(new ShellLabel(localized(u"Контакт удалён", u"Contact deleted"), 11, QFont::Normal, 0.4, row));
            }
            row->content()->addLayout(texts, 1);
            m_rows->addWidget(row);
        }
    }
    m_rows->addWidget(m_addContact, 0, Qt::AlignLeft);
}

void TaskContextPane::addEventRows()
{
    const TaskContext::EventSections sections = m_context.events();
    // The header counts both groups together: 2 upcoming and 3 past events show 5.
    const qsizetype count = sections.upcoming.size() + sections.past.size();
    m_rows->addWidget(sectionHeader(Section::Events, u"calendar"_s, localized(u"События календаря", u"Calendar events"), count));
    if (isCollapsed(Section::Events))
        return;
    if (count == 0) {
        addHint(localized(u"Перетащите событие календаря на задачу", u"Drag a calendar event onto the task"));
        return;
    }
    // Shared by both groups; past only dims the title, everything else depends on the event
    // itself.
    const auto addRows = [this](const QList<TaskContext::EventRow> &rows, bool past) {
        for (const TaskContext::EventRow &event : rows) {
            EventPtr shown = event.event;
            // The lambda holds its own copy of the event pointer. A click does nothing when the
            // pointer is null or no calendar callback is set.
            HoverRow *row = linkRow(event.link, [this, shown] {
                if (shown && m_services.showInCalendar)
                    m_services.showInCalendar(shown);
            });
            row->content()->setAlignment(Qt::AlignTop);
            // Three cases: a missing event keeps this faint secondary colour, an event whose
            // calendar has a valid colour takes that one, and any other event takes the secondary
            // text colour at full strength. The last two also pass through withMinimumBrightness.
            QColor bar = ShellColors::withOpacity(ShellColors::secondaryText(palette()), 0.4);
            if (!event.missing()) {
                const auto &calendar = event.event->calendar();
                bar = withMinimumBrightness(calendar && calendar->color.isValid() ? qColor(calendar->color) : ShellColors::secondaryText(palette()));
            }
            row->content()->addWidget(new EventBar(bar, row), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // Missing and past events share the dimmed title; the strike-out below is what sets
            // the missing ones apart.
            auto *title = new ShellLabel(event.title, 14, QFont::Normal,
                                         event.missing() || past ? ShellLabel::secondary : 1.0, row);
            title->setTextFormat(Qt::PlainText);
            title->setWordWrap(true);
            if (event.missing()) {
                QFont struck = title->font();
                struck.setStrikeOut(true);
                title->setFont(struck);
            }
            texts->addWidget(title);
            // A missing event has no date to read, so it gets the explanation instead. An existing
            // event without a start date gets no second line.
            if (event.missing()) {
                texts->addWidget(new ShellLabel(localized(u"Событие удалено из календаря", u"Event deleted from the calendar"), 11,
                                                QFont::Normal, 0.4, row));
            } else if (event.event->startDate()) {
                texts->addWidget(new ShellLabel(TaskContext::eventStartText(*event.event->startDate()), 12, QFont::Normal,
                                                ShellLabel::secondary, row));
            }
            row->content()->addLayout(texts, 1);
            m_rows->addWidget(row);
        }
    };
    // An empty group leaves out its subheading too, so a task with only past events starts
    // directly with "Past".
    if (!sections.upcoming.isEmpty()) {
        addSubheading(localized(u"Предстоящие", u"Upcoming"));
        addRows(sections.upcoming, false);
    }
    if (!sections.past.isEmpty()) {
        addSubheading(localized(u"Прошедшие", u"Past"));
        addRows(sections.past, true);
    }
}

// The parameter is taken by value so that the coroutine keeps its own copy: the row that started
// it may be rebuilt away during the wait.
QCoro::Task<> TaskContextPane::openNote(LinkedNote note)
{
    if (!note.folderID)
        co_return;
    // The workspace is shown before the note is requested, so it stays in front even when opening
    // then fails.
    if (m_services.showNotesWorkspace)
        m_services.showNotesWorkspace();
    if (!m_services.openNote)
        co_return;
    // Fetched through the pane before the wait. Code after co_await should use only locals like
    // this one, not members.
    ToastCenter &toasts = m_services.toasts;
    // The toast does not need the pane, which may be gone by then.
    const std::optional<QString> failure = co_await m_services.openNote(note.link.targetID);
    // An empty optional means the note opened; otherwise the value is the text to show.
    if (failure)
        toasts.show(*failure, true, QString());
}

void TaskContextPane::toggleContactPicker()
{
    if (m_popover && m_popover->isOpen()) {
        m_popover->close();
        return;
    }
    // The popover is a child of the window rather than of the pane, so it can cover the whole
    // window. It is created at the first use and reused afterwards.
    QWidget *host = window();
    if (!m_popover) {
        m_popover = new Popover(host);
        m_popover->setObjectName(u"context.task.contactPopover"_s);
        // Goes with the pane: another reminder starts with the picker closed.
        connect(this, &QObject::destroyed, m_popover, &QObject::deleteLater);
    }
    // Set at each opening, because the window may have been resized since the last one.
    m_popover->setGeometry(host->rect());
    // Each opening gets a new picker, so nothing typed or chosen in the previous one carries over.
    m_popover->setContent(new TaskContactPicker(m_services.contacts, m_services.links, reminderID(), m_services.linkToReminder));
    m_popover->raise();
    m_popover->open(m_addContact, Qt::LeftEdge);
}

} // namespace talvor
