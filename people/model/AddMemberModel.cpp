/*
 * Matches one query against system contacts and the people on the map, and adds at most one person
 * to a project. Each of the three ways to add passes begin(), which lets only the first through,
 * makes its change through the people model and ends in finish(), whether or not the change was
 * accepted. The match lists are computed at each call, so a change in either source is simply
 * passed on as changed().
 */
#include "people/model/AddMemberModel.h"

#include "contacts/ContactsService.h"
#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "core/UuidText.h"
#include "people/graph/PeopleViewModel.h"

namespace talvor {

AddMemberModel::AddMemberModel(PeopleViewModel &people, ContactsService *contacts, PeopleProject project,
                               std::function<void()> close, QObject *parent)
    : QObject(parent), m_people(people), m_contacts(contacts), m_project(std::move(project)), m_close(std::move(close))
{
    connect(&m_people, &PeopleViewModel::peopleChanged, this, &AddMemberModel::changed);
    if (m_contacts)
        connect(m_contacts, &ContactsService::contactsChanged, this, &AddMemberModel::changed);
}

void AddMemberModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
}

QList<ContactEntry> AddMemberModel::contactMatches() const
{
    return m_contacts ? m_contacts->search(m_query, suggestionLimit) : QList<ContactEntry>();
}

QList<PersonNode> AddMemberModel::mapMatches() const
{
    // Trimming first makes a query of blanks match nobody; an empty string would otherwise be
    // contained in every name.
    const QString query = trimmedOfSpacesAndTabs(m_query).toLower();
    QList<PersonNode> matches;
    if (query.isEmpty())
        return matches;
    for (const PersonNode &person : m_people.people()) {
        if (matches.size() == suggestionLimit)
            break;
        if (!m_project.members.contains(person.id) && person.name.toLower().contains(query))
            matches.append(person);
    }
    return matches;
}

QString AddMemberModel::hint() const
{
    if (m_query.isEmpty() || !contactMatches().isEmpty() || !mapMatches().isEmpty())
        return QString();
    return localizedFormat(u"Enter — добавить «%@» вручную", u"Press Enter to add “%@” manually", {m_query});
}

PersonNode AddMemberModel::personFrom(const ContactEntry &contact)
{
    PersonNode person;
    person.id = newUuidText();
    // The contact id is what lets addContact() find this person again instead of creating a second
    // one.
    person.contactID = contact.id;
    person.name = contact.name;
    if (!contact.emails.isEmpty())
        person.email = contact.emails.constFirst();
    return person;
}

PersonNode AddMemberModel::personNamed(const QString &name)
{
    PersonNode person;
    person.id = newUuidText();
    person.name = name;
    return person;
}

bool AddMemberModel::begin()
{
    if (m_added)
        return false;
    m_added = true;
    return true;
}

void AddMemberModel::finish()
{
    if (m_close)
        m_close();
}

void AddMemberModel::addContact(const ContactEntry &contact)
{
    if (!begin())
        return;
    const PersonNode *known = nullptr;
    for (const PersonNode &person : m_people.people())
        if (person.contactID && *person.contactID == contact.id) {
            known = &person;
            break;
        }
    // The id is copied because the write reloads the people list that `known` points into; a
    // reference to it could dangle during the call.
    if (known)
        m_people.addMember(m_project.id, QString(known->id));
    else
        m_people.addPersonToProject(personFrom(contact), m_project.id);
    finish();
}

void AddMemberModel::addMapPerson(const QString &personID)
{
    if (!begin())
        return;
    m_people.addMember(m_project.id, personID);
    finish();
}

void AddMemberModel::addTypedName()
{
    const QString name = trimmedOfSpacesAndTabs(m_query);
    // The name is tested before begin(), so Return on a blank field does not use up the single
    // addition.
    if (name.isEmpty() || !begin())
        return;
    m_people.addPersonToProject(personNamed(name), m_project.id);
    finish();
}

} // namespace talvor
