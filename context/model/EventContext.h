#pragma once

#include "contacts/ContactEntry.h"
#include "links/store/ObjectLink.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace talvor {

class LinksViewModel;
struct PeopleProject;
struct PersonNode;

// What the event context footer lists for one event occurrence: the notes linked to it and
// the people of its tasks (contacts linked to the tasks, and the people of projects bound to
// the tasks' lists). Derived afresh from the models at each call; nothing is cached.
class EventContext {
public:
    struct Sources {
        const LinksViewModel &links;
        const QList<ContactEntry> &contacts;
        // The people map, when the program has one loaded; empty lists add nobody.
        const QList<PeopleProject> *projects = nullptr;
        const QList<PersonNode> *people = nullptr;
        // The list of the reminder with this external identifier; none when the store has no
        // such reminder or it has no list.
        std::function<std::optional<QString>(const QString &reminderID)> reminderListID = {};
    };

    // `identity` is the occurrence's link identity text; empty (no identity) matches nothing.
    EventContext(Sources sources, QString identity);

    // Note links of the event, newest first.
    QList<ObjectLink> linkedNoteLinks() const;
    // Reminder identifiers of the tasks linked to the event, in the links' order.
    QStringList linkedTaskIDs() const;
    // Contacts of the people of the projects bound to the list.
    QSet<QString> listPeopleContactIDs(const QString &listID) const;
    QSet<QString> peopleContactIDs() const;
    // The contacts of the event's people in the service's order; all contacts when the event
    // has none the service knows.
    QList<ContactEntry> eventPeople() const;
    // Whether the hint "People from the event's tasks…" shows: fewer people than contacts.
    bool narrowsPeople() const;

    // `people` whose lower-cased name or one of whose e-mails contains the query trimmed of
    // spaces and tabs and lower-cased; all of them for an empty query.
    static QList<ContactEntry> filtered(const QList<ContactEntry> &people, const QString &query);

private:
    Sources m_sources;
    QString m_identity;
};

} // namespace talvor
