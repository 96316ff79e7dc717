#pragma once

#include "core/Clock.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "people/graph/PeopleRecords.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

struct ContactGraphStoreOptions {
    // Instead of "contact-graph.json" in the data folder; the application never sets it.
    std::optional<QString> customFileURL;
    // How the file and its backup reach the disk.
    RecoverableJSONFile::DurableWrite write = RecoverableJSONFile::writeDurably;
    // Dates of read records that have none, and the stamps of changed projects.
    const Clock *clock = &Clock::system();
};

// The one owner of the people graph and its file "contact-graph.json". The file is read at
// the first call, and repaired; every change is made on a copy, repaired, written in full
// and only then adopted, so a failed write leaves the graph as it was. A file that another
// writer replaced since this store read or wrote it is read again before a change, and the
// change is made on what it holds, so that neither writer's work is lost; a file replaced
// between that look and the write is not overwritten, and the change is refused with the
// problem. A store that met a write-blocking problem (a newer or unreadable file, a file
// changed behind its back while it wrote) never writes again in this run. One call at a
// time, on its owner's thread.
class ContactGraphStore {
public:
    using Options = ContactGraphStoreOptions;

    explicit ContactGraphStore(Options options = {});

    const QList<PersonNode> &people() const { return m_people; }
    const QList<PeopleProject> &projects() const { return m_projects; }
    const QList<FamiliarityTag> &tags() const { return m_tags; }
    bool loadAttempted() const { return m_loadAttempted; }
    bool allowsWrites() const { return m_allowsWrites; }
    // The last storage problem. A save warning that did not block writes is cleared by the
    // next successful save; notices of the load (a restore from the backup) stay until
    // dismissed.
    const std::optional<LocalStoreIssue> &storageIssue() const { return m_storageIssue; }
    void dismissStorageIssue();

    // Reads the file at the first call only; answers whether the store may write.
    bool load();
    // Writes the graph (always as version 1) and adopts its lists when written.
    bool save(const GraphData &graph);

    // Each change answers whether the graph was written with it; false when refused (an
    // unknown project, person, group or blocker as noted), when the store may not write, or
    // when the save failed.
    bool upsertFamiliarityTag(const FamiliarityTag &tag);
    bool deleteFamiliarityTag(const QString &tagID);
    // Refused for an unknown person.
    bool setPersonCustomFamiliarity(const QString &personID, const std::optional<QString> &tagID);
    bool upsertPerson(const PersonNode &person);
    // Also takes the person out of every project, stamping each.
    bool deletePerson(const QString &personID);
    // Refused for an unknown person.
    bool setPersonFamiliarity(const QString &personID, Familiarity familiarity);
    bool upsertProject(PeopleProject project);
    bool deleteProject(const QString &projectID);
    // A name that is empty once trimmed keeps the old one; the colour always replaces.
    bool updateProject(const QString &projectID, const QString &name, const QString &colorHex);
    bool setProjectLayoutTree(const QString &projectID, bool layoutTree);
    // Refused when the project already has a group with the id: groups are never replaced.
    bool upsertCluster(const QString &projectID, const Cluster &cluster);
    bool updateCluster(const QString &projectID, const QString &clusterID, const QString &name,
                       const QString &colorHex);
    // Refused when no group has the id.
    bool deleteCluster(const QString &projectID, const QString &clusterID);
    // Stores the person and makes it a member; refused (nothing stored) for an unknown project.
    bool addPersonToProject(const PersonNode &person, const QString &projectID);
    bool setStatus(const QString &personID, const QString &projectID, AgreeStatus status);
    bool setPosition(const QString &personID, const QString &projectID, double x, double y);
    bool addLink(const QString &projectID, const PersonLink &link);
    bool deleteLink(const QString &projectID, const QString &linkID);
    bool addBarrier(const QString &projectID, const Barrier &barrier);
    // Refused for an unknown blocker.
    bool setBarrierResolved(const QString &projectID, const QString &barrierID, bool resolved);
    bool deleteBarrier(const QString &projectID, const QString &barrierID);
    bool addMember(const QString &projectID, const QString &personID);
    // The person stays in the graph; the repair takes it out of the project's groups.
    bool removeMember(const QString &projectID, const QString &personID);
    // Toggles: adds the person to the group when absent, removes it when present.
    bool addClusterMember(const QString &projectID, const QString &clusterID, const QString &personID);

private:
    // Loads, applies `change` to a copy and saves the repaired copy; `change` answers false
    // to refuse.
    bool mutate(const std::function<bool(GraphData &)> &change);
    // Applies `change` to the first project with the id and stamps it when `change` answers
    // true; refused for an unknown project.
    bool mutateProject(const QString &projectID, const std::function<bool(PeopleProject &)> &change);
    Result<QString, RecoverableJSONFile::SaveFailure> location() const;
    // Reads the file again when its bytes are not the ones this store last read or wrote.
    // False when the store may not write afterwards.
    bool catchUpWithTheFile();
    void adopt(const GraphData &graph);
    void stamp(PeopleProject &project) const;

    Options m_options;
    QList<PersonNode> m_people;
    QList<PeopleProject> m_projects;
    QList<FamiliarityTag> m_tags;
    // SHA-256 of the file's bytes as this store last read or wrote them; none while this
    // store has seen no file.
    std::optional<QByteArray> m_knownDigest;
    bool m_loadAttempted = false;
    bool m_allowsWrites = false;
    std::optional<LocalStoreIssue> m_storageIssue;
    // The issue is a save warning that a later successful save clears.
    bool m_issueFromSave = false;
};

} // namespace talvor
