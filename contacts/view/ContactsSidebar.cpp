/*
 * Shows the model's contact sections as one flat list and sends the user's input back to the
 * model. Typing goes to setQuery(), and sectionsChanged then rebuilds the list through
 * showSections(). Selection runs both ways: a new current row is written to the model, and a
 * change in the model is shown by showSelection(). Both methods block the list's signals while
 * they work, so that only the user's own moves reach the model. Creating a contact is a coroutine
 * that may outlast the sidebar.
 */
#include "contacts/view/ContactsSidebar.h"

#include "core/LocalizedText.h"
#include "platform/desktop/PlainToolTip.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"
#include "toolkit/ShellLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Set on contact rows only; a section header has no value here, which is how the two kinds of item
// are told apart.
constexpr int contactIDRole = Qt::UserRole + 1;

} // namespace

ContactsSidebar::ContactsSidebar(ContactsService &service, QWidget *parent)
    : QWidget(parent), m_service(service), m_model(service)
{
    setObjectName(u"contacts.sidebar"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"contacts.sidebar.search"_s);
    m_search->setPlaceholderText(localized(u"Поиск", u"Search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(SymbolIcon::icon(u"magnifyingglass"_s, ShellColors::secondaryText(palette())),
                        QLineEdit::LeadingPosition);
    top->addWidget(m_search, 1);
    m_add = new QToolButton(this);
    m_add->setObjectName(u"contacts.sidebar.add"_s);
    m_add->setAutoRaise(true);
    m_add->setIcon(SymbolIcon::icon(u"plus.circle"_s, ShellColors::accent(palette())));
    m_add->setIconSize(QSize(18, 18));
    m_add->setToolTip(localized(u"Новый контакт", u"New contact"));
    m_add->setAccessibleName(m_add->toolTip());
    top->addWidget(m_add);
    layout->addLayout(top);

    m_newName = new QLineEdit(this);
    m_newName->setObjectName(u"contacts.sidebar.newName"_s);
    m_newName->setPlaceholderText(localized(u"Имя и фамилия нового контакта", u"Name of the new contact"));
    m_newName->hide();
    layout->addWidget(m_newName);
    m_error = new ShellLabel({}, 12, QFont::Normal, ShellLabel::secondary, this);
    m_error->setObjectName(u"contacts.sidebar.error"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    m_list = new QListWidget(this);
    m_list->setObjectName(u"contacts.sidebar.list"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(false);
    m_list->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_list, 1);

    connect(m_search, &QLineEdit::textChanged, &m_model, &ContactsSidebarModel::setQuery);
    connect(&m_model, &ContactsSidebarModel::sectionsChanged, this, &ContactsSidebar::showSections);
    connect(&m_model, &ContactsSidebarModel::selectedContactIDChanged, this, &ContactsSidebar::showSelection);
    // An empty error hides the label, so clearing the error in the model is enough to close it.
    connect(&m_model, &ContactsSidebarModel::createErrorChanged, this, [this] {
        m_error->setText(m_model.createError());
        m_error->setVisible(!m_model.createError().isEmpty());
    });
    // A null item or a header leaves the model's selection as it was.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item && item->data(contactIDRole).isValid())
            m_model.setSelectedContactID(item->data(contactIDRole).toString());
    });
    connect(m_add, &QToolButton::clicked, this, [this] {
        // The button toggles the field. Closing it this way keeps the typed text, which is there
        // again when it reopens.
        m_newName->setVisible(!m_newName->isVisible());
        if (m_newName->isVisible())
            m_newName->setFocus();
    });
    connect(m_newName, &QLineEdit::returnPressed, this, [this] { createFromField(); });
    // The signal reports later changes only, so the sections the model already has are shown here.
    showSections();
}

void ContactsSidebar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the sidebar again brings another show event; the flag keeps that from
    // starting a second load.
    if (m_started)
        return;
    m_started = true;
    std::ignore = m_service.load();
}

void ContactsSidebar::showSections()
{
    // Clearing and refilling can move the current row. Without the blocker, currentItemChanged
    // would write that passing row into the model as the selection.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    QFont headerFont = font();
    headerFont.setPixelSize(11);
    headerFont.setWeight(QFont::DemiBold);
    QFont rowFont = font();
    rowFont.setPixelSize(13);
    for (const ContactSection &section : m_model.sections()) {
        auto *header = new QListWidgetItem(section.title, m_list);
        // With no flags a header can be neither selected nor made current, by mouse or keyboard.
        header->setFlags(Qt::NoItemFlags);
        header->setFont(headerFont);
        header->setForeground(ShellColors::secondaryText(palette()));
        for (const ContactEntry &contact : section.contacts) {
            // A contact without a name goes by its first e-mail address; value(0) yields an empty
            // string when there is none, where indexing would be out of range.
            const QString shown = contact.name.isEmpty() ? contact.emails.value(0) : contact.name;
            auto *row = new QListWidgetItem(shown, m_list);
            row->setData(contactIDRole, contact.id);
            row->setFont(rowFont);
            row->setToolTip(plainToolTip(contact.subtitle()));
        }
    }
    showSelection();
}

void ContactsSidebar::showSelection()
{
    // Also called from showSections() under its own blocker. QSignalBlocker restores the state it
    // found, so the list stays blocked until the outer one ends.
    const QSignalBlocker blocker(m_list);
    const std::optional<QString> &selected = m_model.selectedContactID();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (selected && item->data(contactIDRole).toString() == *selected) {
            m_list->setCurrentItem(item);
            return;
        }
    }
    // Reached when nothing is selected or the selected contact is not among the rows, for example
    // filtered out by the search. The model keeps its selection, and a later rebuild that lists
    // the contact marks it again.
    m_list->setCurrentItem(nullptr);
}

QCoro::Task<> ContactsSidebar::createFromField()
{
    // The sidebar may be destroyed while the save is awaited. The guard lives in the coroutine's
    // frame and turns null then, so the members are not touched after the wait.
    const QPointer<ContactsSidebar> self(this);
    // The name is read before the wait. If creation fails, the field stays open with its text,
    // ready for another try.
    QCoro::Task<bool> creating = m_model.createContact(m_newName->text());
    const bool created = co_await creating;
    // The field empties and closes once the contact is saved.
    if (self && created) {
        m_newName->clear();
        m_newName->hide();
    }
}

} // namespace talvor
