#pragma once

#include "people/graph/PeopleRecords.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace talvor {

class ContactsService;
class PeopleViewModel;

// The inspector of one person in a project: familiarity (a built-in level or a category),
// stance, the project's links touching the person, the system contact behind them, and removal
// from the project or from the map. Every choice is written at once through the people model;
// the person, the project and its links follow the model's reloads. Main thread only.
class PersonInspectorModel : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Hides the panel.
        std::function<void()> close;
        // Shows an error line (a toast).
        std::function<void(const QString &message)> showError;
    };

    // `people` and `contacts` (may be null) outlive the model.
    PersonInspectorModel(PeopleViewModel &people, ContactsService *contacts, PersonNode person, PeopleProject project,
                         Hooks hooks, QObject *parent = nullptr);

    const PersonNode &person() const { return m_person; }
    // The project as the people model holds it now, else the value the panel was given.
    const PeopleProject &currentProject() const;
    AgreeStatus status() const;
    QList<PersonLink> projectLinks() const;
    // "Manages · Ben", "Reports to · Ann", "neighbours · Dan" or "Link · Dan".
    QString linkText(const PersonLink &link) const;
    // The linked contact's phone numbers; none without a contact entry.
    QStringList phones() const;
    bool isFamiliaritySelected(Familiarity level) const;
    bool isCategorySelected(const QString &tagID) const;
    const QList<FamiliarityTag> &familiarityTags() const;
    bool isCreatingContact() const { return m_creatingContact; }

    // A built-in level; any category is cleared.
    void chooseFamiliarity(Familiarity level);
    // Sets the category, or clears it when it is the person's.
    void toggleCategory(const FamiliarityTag &tag);
    void setStance(AgreeStatus stance);
    void deleteLink(const QString &linkID);
    // A contact of the person's name and e-mail in the default address book, linked to the
    // person; a failure is told.
    QCoro::Task<> createContact();
    void removeFromProject();
    void deleteFromMap();

    static QString contactFailureText(const QString &reason);

Q_SIGNALS:
    // The person, the project, the categories or the contact entry.
    void changed();

private:
    void followPeople();
    void close();

    PeopleViewModel &m_people;
    ContactsService *m_contacts;
    PersonNode m_person;
    PeopleProject m_project;
    Hooks m_hooks;
    bool m_creatingContact = false;
};

} // namespace talvor
