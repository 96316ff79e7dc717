/*
 * Keeps the picker's rows in step with the contacts, the search text and the links. Whichever of
 * them changes, the rows are built anew from the service's list and replaced only when they
 * differ. Picking a row hands the contact to the link function given at construction. The row's
 * linked mark is not set there: it follows when the links report their change.
 */
#include "contacts/TaskContactPickerModel.h"

#include "links/model/LinksViewModel.h"

#include <QPointer>

#include <algorithm>

namespace talvor {

TaskContactPickerModel::TaskContactPickerModel(ContactsService &service, const LinksViewModel &links,
                                               QString reminderID, LinkToReminder linkToReminder, QObject *parent)
    : QObject(parent),
      m_service(service),
      m_links(links),
      m_reminderID(std::move(reminderID)),
      m_linkToReminder(std::move(linkToReminder))
{
    connect(&m_service, &ContactsService::contactsChanged, this, &TaskContactPickerModel::rebuild);
    // Both flags feed showsNoAccess, which can change while the rows stay equal, so these signals
    // are passed on without the comparison in rebuild.
    connect(&m_service, &ContactsService::loadedChanged, this, &TaskContactPickerModel::rowsChanged);
    connect(&m_service, &ContactsService::authorizedChanged, this, &TaskContactPickerModel::rowsChanged);
    connect(&m_links, &LinksViewModel::linksChanged, this, &TaskContactPickerModel::rebuild);
    rebuild();
}

QList<ContactEntry> TaskContactPickerModel::filteredContacts(const QList<ContactEntry> &contacts,
                                                            const QString &searchText)
{
    if (searchText.isEmpty())
        return contacts;
    QList<ContactEntry> kept;
    for (const ContactEntry &contact : contacts) {
        const auto inEmail = [&searchText](const QString &email) { return email.contains(searchText, Qt::CaseInsensitive); };
        if (contact.name.contains(searchText, Qt::CaseInsensitive)
            || std::any_of(contact.emails.cbegin(), contact.emails.cend(), inEmail))
            kept.append(contact);
    }
    return kept;
}

bool TaskContactPickerModel::isLinked(const LinksViewModel &links, const QString &reminderID,
                                      const QString &contactID)
{
    const QList<ObjectLink> outgoing = links.outgoingLinks(LinkObjectType::Reminder, reminderID);
    return std::any_of(outgoing.cbegin(), outgoing.cend(), [&contactID](const ObjectLink &link) {
        return link.targetType == LinkObjectType::Contact && link.targetID == contactID;
    });
}

void TaskContactPickerModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    rebuild();
}

QCoro::Task<> TaskContactPickerModel::load()
{
    QCoro::Task<> loading = m_service.load();
    co_await loading;
}

QCoro::Task<bool> TaskContactPickerModel::pick(QString contactID)
{
    const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(),
                                  [&contactID](const Row &candidate) { return candidate.contact.id == contactID; });
    if (row == m_rows.cend() || row->linked || !m_linkToReminder || m_picking.contains(contactID))
        co_return false;
    // The name and identifier are copied into the drag before the wait, because a rebuild
    // meanwhile can replace m_rows and leave the iterator dangling. The identifier is marked as
    // being picked before the wait too, so a second click finds it.
    const QPointer<TaskContactPickerModel> self(this);
    m_picking.insert(contactID);
    const ContextDrag drag{ContextDrag::Contact{row->contact.id, row->contact.name}};
    QCoro::Task<bool> linking = m_linkToReminder(drag, m_reminderID);
    const bool linked = co_await linking;
    // Removed after success and failure alike, so a contact whose linking failed can be picked
    // again.
    if (self)
        m_picking.remove(contactID);
    co_return linked;
}

void TaskContactPickerModel::rebuild()
{
    QList<Row> rows;
    // The list is a temporary of its own. With an empty search text it shares its data with the
    // service's list, but iterating it by non-const reference detaches it first, so moving entries
    // out leaves the service's contacts whole. The linked mark is worked out before the move,
    // while the identifier is still there.
    for (ContactEntry &contact : filteredContacts(m_service.contacts(), m_searchText)) {
        const bool linked = isLinked(m_links, m_reminderID, contact.id);
        rows.append({std::move(contact), linked});
    }
    if (rows == m_rows)
        return;
    m_rows = std::move(rows);
    Q_EMIT rowsChanged();
}

} // namespace talvor
