/*
 * Works out which notes and people belong to one calendar event by following links in both
 * directions: notes are targets of the event's outgoing links, tasks are sources of its incoming
 * ones. Contact identifiers are gathered from each task's own contact links and, through the
 * task's list, from the projects linked to that list. The resulting set only filters the contacts
 * list, so the order of the people comes from that list. The sources are references and pointers
 * read anew at each call, so what they refer to must outlive the object.
 */
#include "context/model/EventContext.h"

#include "context/model/LinkedNotes.h"
#include "core/SpacesAndTabs.h"
#include "links/model/LinksViewModel.h"
#include "people/graph/PeopleRecords.h"

#include <algorithm>

namespace talvor {

EventContext::EventContext(Sources sources, QString identity) : m_sources(std::move(sources)), m_identity(std::move(identity)) {}

QList<ObjectLink> EventContext::linkedNoteLinks() const
{
    QList<ObjectLink> notes;
    if (m_identity.isEmpty())
        return notes;
    for (const ObjectLink &link : m_sources.links.outgoingLinks(LinkObjectType::Event, m_identity)) {
        if (link.targetType == LinkObjectType::Note)
            notes.append(link);
    }
    return newestFirst(std::move(notes));
}

QStringList EventContext::linkedTaskIDs() const
{
    QStringList tasks;
    if (m_identity.isEmpty())
        return tasks;
    for (const ObjectLink &link : m_sources.links.incomingLinks(LinkObjectType::Event, m_identity)) {
        if (link.sourceType == LinkObjectType::Reminder)
            tasks.append(link.sourceID);
    }
    return tasks;
}

QSet<QString> EventContext::listPeopleContactIDs(const QString &listID) const
{
    QSet<QString> contacts;
    // Both lists are needed: projects give member identifiers, and only the people list turns
    // those into contact identifiers.
    if (!m_sources.projects || !m_sources.people)
        return contacts;
    for (const ObjectLink &link : m_sources.links.incomingLinks(LinkObjectType::ReminderList, listID)) {
        if (link.sourceType != LinkObjectType::Project)
            continue;
        const auto project = std::find_if(m_sources.projects->cbegin(), m_sources.projects->cend(),
                                          [&](const PeopleProject &p) { return p.id == link.sourceID; });
        if (project == m_sources.projects->cend())
            continue;
        for (const QString &member : project->members) {
            const auto person = std::find_if(m_sources.people->cbegin(), m_sources.people->cend(),
                                             [&](const PersonNode &p) { return p.id == member; });
            // A member without a person record, or whose person has no contact, adds nothing; the
            // set merges someone who belongs to several projects.
            if (person != m_sources.people->cend() && person->contactID)
                contacts.insert(*person->contactID);
        }
    }
    return contacts;
}

QSet<QString> EventContext::peopleContactIDs() const
{
    QSet<QString> contacts;
    for (const QString &task : linkedTaskIDs()) {
        for (const ObjectLink &link : m_sources.links.outgoingLinks(LinkObjectType::Reminder, task)) {
            if (link.targetType == LinkObjectType::Contact)
                contacts.insert(link.targetID);
        }
        // Calling an empty std::function throws, so without a list lookup only the task's direct
        // contact links count.
        if (!m_sources.reminderListID)
            continue;
        if (const std::optional<QString> list = m_sources.reminderListID(task))
            contacts.unite(listPeopleContactIDs(*list));
    }
    return contacts;
}

QList<ContactEntry> EventContext::eventPeople() const
{
    const QSet<QString> wanted = peopleContactIDs();
    if (wanted.isEmpty())
        return m_sources.contacts;
    QList<ContactEntry> people;
    for (const ContactEntry &contact : m_sources.contacts) {
        if (wanted.contains(contact.id))
            people.append(contact);
    }
    // With wanted {c9} and contacts c1 and c2 nothing matches, so both are returned rather than an
    // empty list.
    return people.isEmpty() ? m_sources.contacts : people;
}

bool EventContext::narrowsPeople() const
{
    // Two matches among five contacts give 2 < 5, true; when eventPeople falls back to all five,
    // or all five match, 5 < 5 is false.
    return eventPeople().size() < m_sources.contacts.size();
}

QList<ContactEntry> EventContext::filtered(const QList<ContactEntry> &people, const QString &query)
{
    // The query " ANN " becomes "ann" and matches "Joanna"; a query of blanks alone becomes empty
    // and filters nothing.
    const QString needle = trimmedOfSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return people;
    QList<ContactEntry> found;
    for (const ContactEntry &contact : people) {
        const bool matches = contact.name.toLower().contains(needle)
            || std::any_of(contact.emails.cbegin(), contact.emails.cend(),
                           [&](const QString &email) { return email.toLower().contains(needle); });
        if (matches)
            found.append(contact);
    }
    return found;
}

} // namespace talvor
