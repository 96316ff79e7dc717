#pragma once

#include "core/Clock.h"
#include "links/storage/LocalStoreIssue.h"
#include "people/graph/ContactGraphStore.h"
#include "people/graph/PeopleRecords.h"

#include <QHash>
#include <QObject>

#include <optional>
#include <utility>

namespace talvor {

class DiagnosticsCenter;

// The screen model of the people graph: a copy of the store's people, projects, categories
// and storage issue that views read synchronously, and the selection and familiarity filter
// the people views share. Every change goes to the store through one wrapper per operation,
// which records the store's answer and reloads the copies whether or not it was accepted;
// the model never edits its copies itself. The store writes in the background: a write that
// fails after its change was shown reloads the copies again, with the store's issue. Main
// thread only.
class PeopleViewModel : public QObject {
    Q_OBJECT

public:
    PeopleViewModel(ContactGraphStore &store, DiagnosticsCenter &diagnostics, const Clock &clock = Clock::system(),
                    QObject *parent = nullptr);

    const QList<PersonNode> &people() const { return m_people; }
    const QList<PeopleProject> &projects() const { return m_projects; }
    const QList<FamiliarityTag> &familiarityTags() const { return m_familiarityTags; }
    const std::optional<LocalStoreIssue> &storageIssue() const { return m_storageIssue; }
    bool lastMutationSucceeded() const { return m_lastMutationSucceeded; }
    const std::optional<QString> &selectedProjectID() const { return m_selectedProjectID; }
    const std::optional<QString> &selectedPersonID() const { return m_selectedPersonID; }
    const FamiliarityFilter &famFilter() const { return m_famFilter; }

    void setSelectedProjectID(const std::optional<QString> &id);
    void selectPerson(const std::optional<QString> &id);
    void setFamFilter(const FamiliarityFilter &filter);

    // Loads the store at its first call, then copies its state; drops a selection or a
    // category filter whose item is gone.
    void reload();

    // The first person with that id, found through an index of the copies.
    const PersonNode *person(const QString &id) const;
    // The emoji of the person's custom category when it exists, else of its familiarity.
    QString emoji(const PersonNode &person) const;
    static QString emoji(Familiarity familiarity);

    // A new project with a fresh id, selected when stored; the id comes back either way.
    std::pair<QString, bool> createProject(const QString &name, const QString &colorHex);

    // The store's operations of the same names.
    bool upsertFamiliarityTag(const FamiliarityTag &tag);
    bool deleteFamiliarityTag(const QString &tagID);
    bool setPersonCustomFamiliarity(const QString &personID, const std::optional<QString> &tagID);
    bool upsertPerson(const PersonNode &person);
    bool deletePerson(const QString &personID);
    bool setPersonFamiliarity(const QString &personID, Familiarity familiarity);
    bool deleteProject(const QString &projectID);
    bool updateProject(const QString &projectID, const QString &name, const QString &colorHex);
    bool setProjectLayoutTree(const QString &projectID, bool layoutTree);
    bool upsertCluster(const QString &projectID, const Cluster &cluster);
    bool updateCluster(const QString &projectID, const QString &clusterID, const QString &name,
                       const QString &colorHex);
    bool deleteCluster(const QString &projectID, const QString &clusterID);
    bool addPersonToProject(const PersonNode &person, const QString &projectID);
    bool addMember(const QString &projectID, const QString &personID);
    bool removeMember(const QString &projectID, const QString &personID);
    bool setStatus(const QString &personID, const QString &projectID, AgreeStatus status);
    bool setPosition(const QString &personID, const QString &projectID, double x, double y);
    bool addLink(const QString &projectID, const PersonLink &link);
    bool deleteLink(const QString &projectID, const QString &linkID);
    bool addClusterMember(const QString &projectID, const QString &clusterID, const QString &personID);
    bool addBarrier(const QString &projectID, const Barrier &barrier);
    bool setBarrierResolved(const QString &projectID, const QString &barrierID, bool resolved);
    bool deleteBarrier(const QString &projectID, const QString &barrierID);

Q_SIGNALS:
    // Every reload replaces people and projects.
    void peopleChanged();
    void projectsChanged();
    // Only when the value differs.
    void familiarityTagsChanged();
    void storageIssueChanged();
    void lastMutationSucceededChanged();
    void selectedProjectIDChanged();
    void selectedPersonIDChanged();
    void famFilterChanged();

private:
    // Records the store's answer, reloads and passes the answer on.
    bool finish(bool succeeded);
    void setLastMutationSucceeded(bool succeeded);

    ContactGraphStore &m_store;
    DiagnosticsCenter &m_diagnostics;
    const Clock &m_clock;
    QList<PersonNode> m_people;
    // The position of the first person of each id in m_people.
    QHash<QString, qsizetype> m_personIndex;
    QList<PeopleProject> m_projects;
    QList<FamiliarityTag> m_familiarityTags;
    std::optional<LocalStoreIssue> m_storageIssue;
    bool m_lastMutationSucceeded = true;
    std::optional<QString> m_selectedProjectID;
    std::optional<QString> m_selectedPersonID;
    FamiliarityFilter m_famFilter;
};

} // namespace talvor
