#pragma once

#include "contacts/ContactEntry.h"
#include "people/graph/PeopleRecords.h"

#include <QObject>

#include <functional>
#include <optional>

namespace talvor {

class ContactsService;
class PeopleViewModel;

// The add-member panel of a project: one query that lists matching system contacts and people
// already on the map who are not members yet, and three ways to add: a contact (the person of
// that contact when the map has one), a map person, or the typed text as a new person's name.
// The first addition closes the panel; any further one before it is gone is ignored, so a
// double Return or a double click adds one person. Main thread only.
class AddMemberModel : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype suggestionLimit = 6;

    // `people` and `contacts` (may be null) outlive the model.
    AddMemberModel(PeopleViewModel &people, ContactsService *contacts, PeopleProject project,
                   std::function<void()> close, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);

    QList<ContactEntry> contactMatches() const;
    // People whose name contains the trimmed, lower-cased query, members of the project left out.
    QList<PersonNode> mapMatches() const;
    // The hint under an unmatched query, quoting it as typed; empty otherwise.
    QString hint() const;
    bool hasAdded() const { return m_added; }

    void addContact(const ContactEntry &contact);
    void addMapPerson(const QString &personID);
    // Return in the field: the typed text trimmed of spaces and tabs as a new person's name.
    void addTypedName();

    // A new person made from a contact or a typed name, with a fresh id.
    static PersonNode personFrom(const ContactEntry &contact);
    static PersonNode personNamed(const QString &name);

Q_SIGNALS:
    // The query or the lists it shows.
    void changed();

private:
    // Whether this is the first addition; marks it.
    bool begin();
    void finish();

    PeopleViewModel &m_people;
    ContactsService *m_contacts;
    PeopleProject m_project;
    std::function<void()> m_close;
    QString m_query;
    bool m_added = false;
};

} // namespace talvor
