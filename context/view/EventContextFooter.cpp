/*
 * Shows either the notes linked to one event occurrence or the people of its tasks, in one list
 * shared by two tabs. The event is reduced to an encoded identity once, at construction, and links
 * and people are looked up through an EventContext built afresh from that identity and the current
 * models. Tab clicks, typing in the search field and the models' change signals all lead to
 * refresh, which empties the list and fills it for the chosen tab. Clicks on rows change nothing
 * in the list themselves; it is redrawn when a signal calls refresh again.
 */
#include "context/view/EventContextFooter.h"

#include "contacts/ContactsService.h"
#include "contacts/view/ContactMiniAvatar.h"
#include "context/model/EventContext.h"
#include "context/model/LinkedNotes.h"
#include "context/view/ContextRows.h"
#include "context/view/ContextServices.h"
#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "notes/model/NotesViewModel.h"
#include "people/graph/PeopleViewModel.h"
#include "platform/eventstore/Reminder.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolButton.h"
#include "toolkit/SymbolView.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Answers an empty string for a null event and for an event that has no link identity; the footer
// is built in these cases too.
QString identityOf(const EventPtr &event)
{
    if (!event)
        return {};
    const auto identity = EventLinkIdentity::of(*event);
    return identity ? identity->encoded() : QString();
}

} // namespace

// The services are held by reference, here and in the rows' lambdas, so the struct itself has to
// outlive the footer. The identity is taken from m_event and not from the parameter, which has
// been moved from by then; this relies on m_event being declared before m_identity.
EventContextFooter::EventContextFooter(const ContextServices &services, EventPtr event,
                                       std::function<void(const QString &)> onOpenContact, Tab tab, QWidget *parent)
    : QWidget(parent), m_services(services), m_event(std::move(event)), m_identity(identityOf(m_event)),
      m_onOpenContact(std::move(onOpenContact)), m_tab(tab)
{
    setObjectName(u"context.footer"_s);
    setFixedHeight(footerHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *tabs = new QHBoxLayout;
    tabs->setContentsMargins(12, 8, 12, 8);
    tabs->setSpacing(6);
    // Made without a title, because refresh writes it together with the number of links.
    m_notesChip = tabChip(u"note.text"_s, QString(), this);
    m_notesChip->setObjectName(u"context.footer.notesTab"_s);
    m_peopleChip = tabChip(u"person.2"_s, localized(u"Контакты", u"Contacts"), this);
    m_peopleChip->setObjectName(u"context.footer.peopleTab"_s);
    // A click toggles a checkable chip by itself, so clicking the active one would leave it
    // unchecked. setTab therefore refreshes even when the tab stays the same, and refresh sets
    // both chips right.
    connect(m_notesChip, &QPushButton::clicked, this, [this] { setTab(Tab::Notes); });
    connect(m_peopleChip, &QPushButton::clicked, this, [this] { setTab(Tab::People); });
    tabs->addWidget(m_notesChip);
    tabs->addWidget(m_peopleChip);
    tabs->addStretch(1);
    column->addLayout(tabs);

    m_searchBar = new QWidget(this);
    auto *barOuter = new QHBoxLayout(m_searchBar);
    barOuter->setContentsMargins(12, 0, 12, 6);
    const SearchField search = makeSearchField(m_searchBar, u"context.footer.search"_s,
                                               localized(u"Поиск контактов", u"Search contacts"), 12, 11, 7,
                                               QMargins(8, 5, 8, 5), false);
    m_search = search.field;
    // Rebuilds the rows on each edit. The field lies outside the rows' layout, so it keeps its
    // text and focus meanwhile.
    connect(m_search, &QLineEdit::textChanged, this, &EventContextFooter::refresh);
    barOuter->addWidget(search.frame);
    column->addWidget(m_searchBar);

    m_hint = new ShellLabel(localized(u"Люди задач события и их списков", u"People from the event’s tasks and their lists"),
                            11, QFont::Normal, 0.4, this);
    m_hint->setObjectName(u"context.footer.hint"_s);
    m_hint->setContentsMargins(14, 0, 14, 4);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    const RowList list = makeRowList(this, QMargins(8, 0, 8, 10), 2);
    m_list = list.list;
    m_rows = list.rows;
    column->addWidget(list.scroll, 1);

    // Covers the models the rows are drawn from, so no row has to update itself. The people map is
    // optional and is connected only when there is one.
    connect(&m_services.links, &LinksViewModel::linksChanged, this, &EventContextFooter::refresh);
    connect(&m_services.links, &LinksViewModel::transcriptNoteIDsChanged, this, &EventContextFooter::refresh);
    connect(&m_services.notes, &NotesViewModel::listsChanged, this, &EventContextFooter::refresh);
    connect(&m_services.contacts, &ContactsService::contactsChanged, this, &EventContextFooter::refresh);
    if (m_services.people) {
        connect(m_services.people, &PeopleViewModel::peopleChanged, this, &EventContextFooter::refresh);
        connect(m_services.people, &PeopleViewModel::projectsChanged, this, &EventContextFooter::refresh);
    }
    // Has to come last: it uses the chips, the search bar, the hint and the rows' layout made
    // above without checking them.
    refresh();
}

void EventContextFooter::setTab(Tab tab)
{
    m_tab = tab;
    refresh();
}

QList<HoverRow *> EventContextFooter::rows() const
{
    // Finds the current rows only, as clearRows detaches the old ones. The message for an event
    // without notes is no HoverRow, so in that case the answer is an empty list.
    return m_list->findChildren<HoverRow *>(QString(), Qt::FindDirectChildrenOnly);
}

void EventContextFooter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads the contacts store once per run; later footers find them loaded. The people map is
    // read while it holds nobody.
    QCoro::Task<> loading = m_services.contacts.load();
    // The task is not awaited: the load goes on after the handle is dropped, and showing the
    // footer does not wait for it.
    Q_UNUSED(loading);
    if (m_services.people && m_services.people->people().isEmpty())
        m_services.people->reload();
}

void EventContextFooter::refresh()
{
    // Looked up on either tab, because the notes chip shows its number while the people are listed
    // too.
    const QList<ObjectLink> noteLinks =
        EventContext({m_services.links, m_services.contacts.contacts()}, m_identity).linkedNoteLinks();
    // Three links give the word followed by 3; with no links the word stands alone, without a
    // zero.
    m_notesChip->setText(noteLinks.isEmpty() ? localized(u"Заметки", u"Notes")
                                             : localized(u"Заметки", u"Notes") + u"  "_s + QString::number(noteLinks.size()));
    // setChecked sends toggled but not clicked, so the chips change their look and icon without
    // calling setTab again.
    m_notesChip->setChecked(m_tab == Tab::Notes);
    m_peopleChip->setChecked(m_tab == Tab::People);
    m_searchBar->setVisible(m_tab == Tab::People);
    clearRows(*m_rows);
    if (m_tab == Tab::Notes) {
        // The hint speaks of people only; fillPeople decides for its own tab whether it is seen.
        m_hint->hide();
        fillNotes();
    } else {
        fillPeople();
    }
}

void EventContextFooter::fillNotes()
{
    const QList<LinkedNote> notes = linkedNotes(
        EventContext({m_services.links, m_services.contacts.contacts()}, m_identity).linkedNoteLinks(),
        m_services.notes.allNotes(), m_services.links.transcriptNoteIDs());
    if (notes.isEmpty()) {
        auto *empty = new ShellLabel(localized(u"Перетащите заметку из вкладки «Заметки» на блок события",
                                               u"Drag a note from the Notes tab onto the event block"),
                                     12, QFont::Normal, ShellLabel::secondary, m_list);
        empty->setObjectName(u"context.footer.empty"_s);
        empty->setWordWrap(true);
        empty->setContentsMargins(10, 10, 10, 0);
        m_rows->addWidget(empty);
        return;
    }
    // The lambdas below capture the struct this refers to, not the local name, so they stay valid
    // after the method returns.
    const ContextServices &services = m_services;
    for (const LinkedNote &note : notes) {
        auto *row = new HoverRow(m_list);
        row->setObjectName(u"context.footer.note."_s + note.link.targetID);
        row->content()->setAlignment(Qt::AlignTop);
        auto *icon = new SymbolView(note.transcript ? u"waveform"_s : u"note.text"_s, 13, row);
        icon->setTone(SymbolView::Tone::Secondary);
        icon->setFixedWidth(17);
        row->content()->addWidget(icon, 0, Qt::AlignTop);
        auto *title = new ShellLabel(ContextNoteText::rowTitle(note.title), 14, QFont::Normal, 1.0, row);
        // Note names are free text, and a name that happens to contain markup is to be shown as it
        // was typed.
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        row->content()->addWidget(title, 1);
        SymbolButton *remove = symbolButton(u"xmark.circle.fill"_s, 12,
                                           localized(u"Убрать связь (заметка останется)", u"Remove link (the note stays)"), row);
        remove->setObjectName(u"context.footer.note.remove"_s);
        row->content()->addWidget(remove, 0, Qt::AlignTop);
        // This is the id of the link, not of the note, so only the connection to the event is
        // removed. It is copied because the loop's note is gone by the time of the click.
        const QString linkID = note.link.id;
        connect(remove, &QAbstractButton::clicked, this, [&services, linkID] {
            QCoro::Task<bool> removing = services.links.removeLink(linkID);
            Q_UNUSED(removing);
        });
        const QString noteID = note.link.targetID;
        // A linked note without a folder still gets a row and can be unlinked, but a click on the
        // row does nothing.
        const bool opens = note.folderID.has_value();
        connect(row, &HoverRow::clicked, this, [&services, noteID, opens] {
            if (!opens)
                return;
            // The workspace is brought forward first, so that it is the visible one when the note
            // opens in it. Each of the two functions may be empty and is then skipped.
            if (services.showNotesWorkspace)
                services.showNotesWorkspace();
            if (services.openNote) {
                QCoro::Task<std::optional<QString>> opening = services.openNote(noteID);
                Q_UNUSED(opening);
            }
        });
        m_rows->addWidget(row);
    }
}

void EventContextFooter::fillPeople()
{
    StoreGateway &storeGateway = m_services.storeGateway;
    // The context gets null projects and people when there is no people map. Its last member finds
    // the list of a reminder: it answers nothing when the id leads to no reminder, when the
    // reminder has no list, or when that list's identifier is empty.
    EventContext context({m_services.links, m_services.contacts.contacts(),
                          m_services.people ? &m_services.people->projects() : nullptr,
                          m_services.people ? &m_services.people->people() : nullptr,
                          [&storeGateway](const QString &reminderID) -> std::optional<QString> {
                              const auto reminder = std::dynamic_pointer_cast<Reminder>(storeGateway.calendarItem(reminderID));
                              if (!reminder || !reminder->calendar() || reminder->calendar()->identifier.isEmpty())
                                  return std::nullopt;
                              return reminder->calendar()->identifier;
                          }},
                         m_identity);
    const QList<ContactEntry> people = context.eventPeople();
    // Compared before the search filter, so typing does not make the hint come and go. With 3
    // people out of 40 contacts it shows; with 40 out of 40, or with no contacts at all, it is
    // hidden.
    m_hint->setVisible(people.size() < m_services.contacts.contacts().size());
    for (const ContactEntry &contact : EventContext::filtered(people, m_search->text())) {
        auto *row = new HoverRow(m_list);
        row->setObjectName(u"context.footer.person."_s + contact.id);
        row->content()->addWidget(new ContactMiniAvatar(m_services.contacts, contact, 22, row));
        auto *name = new ShellLabel(contact.name, 13, QFont::Normal, 1.0, row);
        name->setTextFormat(Qt::PlainText);
        name->setElideMode(Qt::ElideRight);
        row->content()->addWidget(name, 1);
        // The payload carries the contact's id along with the name, while the preview chip needs
        // the name alone.
        row->setDrag(ContextDrag{ContextDrag::Contact{contact.id, contact.name}}, u"person.crop.circle"_s, contact.name);
        const QString id = contact.id;
        connect(row, &HoverRow::clicked, this, [this, id] {
            if (m_onOpenContact)
                m_onOpenContact(id);
        });
        m_rows->addWidget(row);
    }
}

} // namespace talvor
