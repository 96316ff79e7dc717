/*
 * Shows one person within one project and turns the panel's choices into calls on the people
 * model. Writes go out by id, and the model's signals come back to refresh the panel. The person
 * is kept as a copy that followPeople() renews, while the project is looked up again at every
 * read. createContact() is the one coroutine here, so it carries what it needs across its wait.
 */
#include "people/model/PersonInspectorModel.h"

#include "contacts/ContactsService.h"
#include "core/LocalizedText.h"
#include "people/graph/PeopleViewModel.h"

#include <QPointer>

namespace talvor {

using namespace Qt::StringLiterals;

PersonInspectorModel::PersonInspectorModel(PeopleViewModel &people, ContactsService *contacts, PersonNode person,
                                           PeopleProject project, Hooks hooks, QObject *parent)
    : QObject(parent),
      m_people(people),
      m_contacts(contacts),
      m_person(std::move(person)),
      m_project(std::move(project)),
      m_hooks(std::move(hooks))
{
    connect(&m_people, &PeopleViewModel::peopleChanged, this, &PersonInspectorModel::followPeople);
    connect(&m_people, &PeopleViewModel::projectsChanged, this, &PersonInspectorModel::changed);
    connect(&m_people, &PeopleViewModel::familiarityTagsChanged, this, &PersonInspectorModel::changed);
    // Without a contacts service there is no sender to connect; phones() and createContact() check
    // for null as well.
    if (m_contacts)
        connect(m_contacts, &ContactsService::contactsChanged, this, &PersonInspectorModel::changed);
}

void PersonInspectorModel::followPeople()
{
    // A person no longer in the model keeps the last known copy, so the getters still have
    // something to show until the panel closes.
    if (const PersonNode *stored = m_people.person(m_person.id))
        m_person = *stored;
    Q_EMIT changed();
}

const PeopleProject &PersonInspectorModel::currentProject() const
{
    // The result refers into the model's list or to m_project, so use it at once and don't hold it
    // across a change of the projects.
    const PeopleProject *current = findByID(m_people.projects(), m_project.id);
    return current ? *current : m_project;
}

AgreeStatus PersonInspectorModel::status() const
{
    // A member without an entry in the map counts as Unknown.
    return currentProject().statuses.value(m_person.id, AgreeStatus::Unknown);
}

QList<PersonLink> PersonInspectorModel::projectLinks() const
{
    QList<PersonLink> links;
    for (const PersonLink &link : currentProject().links)
        if (link.a == m_person.id || link.b == m_person.id)
            links.append(link);
    return links;
}

QString PersonInspectorModel::linkText(const PersonLink &link) const
{
    // The wording depends on whose panel is open. For a non-custom link with a = Ann and b = Ben,
    // Ann's panel says "Manages · Ben" and Ben's says "Reports to · Ann". An end the model no
    // longer knows is shown by its id.
    const QString otherID = link.a == m_person.id ? link.b : link.a;
    const PersonNode *other = m_people.person(otherID);
    const QString name = other ? other->name : otherID;
    if (link.kind == LinkKind::Custom) {
        const QString label =
            link.label && !link.label->isEmpty() ? *link.label : localized(u"Связь", u"Link");
        return label + u" · "_s + name;
    }
    if (link.a == m_person.id)
        return localizedFormat(u"Руководит · %@", u"Manages · %@", {name});
    return localizedFormat(u"Подчинён · %@", u"Reports to · %@", {name});
}

QStringList PersonInspectorModel::phones() const
{
    if (!m_contacts || !m_person.contactID)
        return {};
    const std::optional<ContactEntry> entry = m_contacts->entry(*m_person.contactID);
    return entry ? entry->phones : QStringList();
}

const QList<FamiliarityTag> &PersonInspectorModel::familiarityTags() const
{
    return m_people.familiarityTags();
}

bool PersonInspectorModel::isFamiliaritySelected(Familiarity level) const
{
    // A category outranks the built-in level: while one is set, no level shows as selected, though
    // m_person.familiarity still holds a value.
    return m_person.familiarity == level && !m_person.customFamiliarityID;
}

bool PersonInspectorModel::isCategorySelected(const QString &tagID) const
{
    return m_person.customFamiliarityID == tagID;
}

void PersonInspectorModel::chooseFamiliarity(Familiarity level)
{
    // The id is copied because the first write may bring a reload that overwrites m_person before
    // the second. Both writes are needed: a category left in place would keep the level from
    // showing as selected.
    const QString id = m_person.id;
    m_people.setPersonFamiliarity(id, level);
    m_people.setPersonCustomFamiliarity(id, std::nullopt);
}

void PersonInspectorModel::toggleCategory(const FamiliarityTag &tag)
{
    const QString id = m_person.id;
    m_people.setPersonCustomFamiliarity(id, isCategorySelected(tag.id) ? std::nullopt : std::optional(tag.id));
}

void PersonInspectorModel::setStance(AgreeStatus stance)
{
    // The ids go as temporaries, so a reload during the call can't change the arguments under it.
    m_people.setStatus(QString(m_person.id), QString(m_project.id), stance);
}

void PersonInspectorModel::deleteLink(const QString &linkID)
{
    m_people.deleteLink(QString(m_project.id), linkID);
}

QString PersonInspectorModel::contactFailureText(const QString &reason)
{
    return localizedFormat(u"Не удалось создать контакт: %@", u"Couldn't create the contact: %@", {reason});
}

QCoro::Task<> PersonInspectorModel::createContact()
{
    // One contact per person: a call during a running creation, or for a person already linked,
    // does nothing.
    if (m_creatingContact || m_person.contactID)
        co_return;
    const QPointer<PersonInspectorModel> self(this);
    // Copies: the panel may go while the contact is written.
    PeopleViewModel &people = m_people;
    const std::function<void(const QString &)> showError = m_hooks.showError;
    const PersonNode person = m_person;
    if (!m_contacts) {
        if (showError)
            showError(contactFailureText(localized(u"нет доступа к контактам", u"no access to contacts")));
        co_return;
    }
    // Raised before the wait, so a second call made meanwhile stops at the check above.
    m_creatingContact = true;
    Q_EMIT changed();
    QCoro::Task<Result<QString, ContactStoreError>> creating =
        m_contacts->createContact(person.name, std::nullopt, person.email);
    const Result<QString, ContactStoreError> created = co_await creating;
    if (created) {
        // The person as it is now: chips chosen meanwhile stay, and a person deleted
        // meanwhile is not brought back.
        if (const PersonNode *current = people.person(person.id)) {
            PersonNode linked = *current;
            linked.contactID = *created;
            people.upsertPerson(linked);
        }
    } else if (showError) {
        showError(contactFailureText(created.error().description()));
    }
    // The link or the error is already delivered by now, even if the panel is gone; from here on
    // members are touched, which needs a living model.
    if (!self)
        co_return;
    m_creatingContact = false;
    Q_EMIT changed();
}

void PersonInspectorModel::removeFromProject()
{
    m_people.removeMember(QString(m_project.id), QString(m_person.id));
    close();
}

void PersonInspectorModel::deleteFromMap()
{
    m_people.deletePerson(QString(m_person.id));
    close();
}

void PersonInspectorModel::close()
{
    if (m_hooks.close)
        m_hooks.close();
}

} // namespace talvor
