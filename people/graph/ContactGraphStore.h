#pragma once

#include "core/Clock.h"
#include "core/FileStamp.h"
#include "core/async/SerialQueue.h"
#include "links/storage/LocalStoreIssue.h"
#include "links/storage/RecoverableJSONFile.h"
#include "people/graph/PeopleRecords.h"

#include <QFuture>
#include <QList>
#include <QObject>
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
// the first call, and repaired; every change is made on a copy, repaired and adopted at once,
// and the file is written in full by the store's own thread, so the caller never waits for
// the disk. Writes are coalesced: changes made while a write is queued or running go out
// together as one write of the newest graph. A write that fails leaves the file as it was;
// the store then goes back to the graph the file holds and reports the problem, which its
// caller learns through `writeFinished`. A file that another writer replaced since this store
// read or wrote it is read again before a change, when no write of this store is pending,
// and the change is made on what it holds, so that neither writer's work is lost; a file
// replaced before a pending write reaches it is not overwritten, and the write is refused
// with the problem. A store that met a write-blocking problem (a newer or unreadable file, a
// file changed behind its back while it wrote) never writes again in this run. Its calls are
// made on its owner's thread, which needs an event loop for the writes to start.
class ContactGraphStore : public QObject {
    Q_OBJECT

public:
    using Options = ContactGraphStoreOptions;

    explicit ContactGraphStore(Options options = {});
    // Writes what is still pending before it goes.
    ~ContactGraphStore() override;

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
    // Adopts the graph's lists and queues their write (always as version 1); false when the
    // store may not write.
    bool save(const GraphData &graph);
    // Waits for the write in flight and writes what is still pending, on the caller's
    // thread: for the quit, and for code that must know the file holds every change. True
    // when it does.
    bool flush();
    // Whether a write is queued or running.
    bool writePending() const { return m_writeQueued || m_writeInFlight != 0; }

    // Each change answers whether it was made and its write queued; false when refused (an
    // unknown project, person, group or blocker as noted) or when the store may not write.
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

Q_SIGNALS:
    // A write ended and changed what the store shows: its lists went back to the file's
    // after a failure, or its storage issue changed.
    void writeFinished();

private:
    // What a write on the store's thread answers.
    struct WriteOutcome {
        std::optional<RecoverableJSONFile::SaveFailure> failure;
        // The digest of the written bytes.
        std::optional<QByteArray> written;
        // The written file's stamp.
        FileStamp stamp;
    };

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
    // Hands the current graph to the store's thread.
    void startWrite();
    // Takes the answer of the write numbered `write`; ignores one already taken.
    void finishWrite(quint64 write, const WriteOutcome &outcome);

    Options m_options;
    QList<PersonNode> m_people;
    QList<PeopleProject> m_projects;
    QList<FamiliarityTag> m_tags;
    // SHA-256 of the file's bytes as this store last read or wrote them; none while this
    // store has seen no file.
    std::optional<QByteArray> m_knownDigest;
    // The file's stamp as this store last read or wrote it.
    FileStamp m_knownStamp;
    // The graph as the file holds it: as read, or as last written.
    GraphData m_onDisk;
    // A change waits for its write to start.
    bool m_writeQueued = false;
    // The number of the write running on the store's thread; 0 when none runs.
    quint64 m_writeInFlight = 0;
    quint64 m_lastWrite = 0;
    // The graph of the write in flight.
    GraphData m_writing;
    QFuture<WriteOutcome> m_write;
    bool m_loadAttempted = false;
    bool m_allowsWrites = false;
    std::optional<LocalStoreIssue> m_storageIssue;
    // The issue is a save warning that a later successful save clears.
    bool m_issueFromSave = false;
    // Declared last: it waits for the write in flight before the state goes.
    SerialQueue m_queue;
};

} // namespace talvor
