/*
 * Holds the people graph in memory and keeps its JSON file in step through a worker queue. Every
 * public change runs through mutate, which loads, catches up with the file, edits a copy, repairs
 * it and passes it to save. From there startWrite hands a snapshot to the queue, and finishWrite
 * takes the answer back on the owner's thread. The known digest and stamp tie the memory to the
 * file's bytes, and m_onDisk is the graph to return to when a write fails.
 */
#include "people/graph/ContactGraphStore.h"

#include "people/graph/GraphFile.h"
#include "people/graph/GraphRepair.h"

#include "core/DurableFile.h"
#include "core/FileStamp.h"
#include "core/SpacesAndTabs.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cerrno>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Removes every entry with the id, not just the first, and tells whether there was one.
template <typename T>
bool removeByID(QList<T> &list, const QString &id)
{
    return list.removeIf([&id](const T &item) { return item.id == id; }) > 0;
}

// The answer tells the caller whether the list changed, which decides whether the project gets a
// new date.
bool appendOnce(QStringList &list, const QString &id)
{
    if (list.contains(id))
        return false;
    list.append(id);
    return true;
}

// Takes the person out of the members, links, positions and statuses, but not out of the clusters:
// deletePerson clears those itself, and removeMember leaves them to the repair in mutate.
void removeMemberFrom(PeopleProject &project, const QString &personID)
{
    project.members.removeAll(personID);
    project.links.removeIf([&personID](const PersonLink &link) { return link.a == personID || link.b == personID; });
    project.positions.remove(personID);
    project.statuses.remove(personID);
}

QByteArray digestOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The digest of the file's bytes; none when there is no file. A file that cannot be read this
// time answers an empty digest, which is never a known one.
std::optional<QByteArray> digestOfFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const auto bytes = readWholeFile(path);
    return bytes ? digestOf(bytes.value()) : QByteArray();
}

} // namespace

ContactGraphStore::ContactGraphStore(Options options) : m_options(std::move(options)) {}

ContactGraphStore::~ContactGraphStore()
{
    // A queued start is dropped together with the object, so without this flush the changes still
    // waiting would be lost.
    std::ignore = flush();
}

// Clears the message only. Writes that were blocked stay blocked, since m_allowsWrites is not
// touched.
void ContactGraphStore::dismissStorageIssue()
{
    m_storageIssue.reset();
    m_issueFromSave = false;
}

Result<QString, RecoverableJSONFile::SaveFailure> ContactGraphStore::location() const
{
    if (m_options.customFileURL)
        return *m_options.customFileURL;
    return RecoverableJSONFile::fileURL(GraphFile::fileName);
}

bool ContactGraphStore::load()
{
    if (m_loadAttempted)
        return m_allowsWrites;
    // Set before anything can fail, so a failed attempt is not repeated by the next call. Only
    // catchUpWithTheFile resets it to force another read.
    m_loadAttempted = true;
    const auto path = location();
    if (!path) {
        m_storageIssue = LocalStoreIssue{u"Cannot open people storage: "_s + path.error().description(), std::nullopt, true};
        m_allowsWrites = false;
        return false;
    }
    // Taken first: a file replaced while it is read shows as changed at the next look.
    m_knownStamp = FileStamp::of(path.value());
    auto loaded = RecoverableJSONFile::load(path.value(), GraphFile::codec(*m_options.clock), m_options.write);
    m_storageIssue = loaded.issue;
    m_issueFromSave = false;
    m_allowsWrites = loaded.allowsWrites;
    // What the load read, or restored from the backup, is what a later change builds on.
    m_knownDigest = digestOfFile(path.value());
    // Without a value the lists and m_onDisk keep what they held, which at the first load is
    // nothing.
    if (loaded.value) {
        GraphRepairResult repaired = repairGraph(std::move(loaded.value->graph));
        // This is the repaired graph, not the raw one, so going back to it after a failed write
        // never brings back a graph that still needs repair.
        m_onDisk = repaired.graph;
        adopt(repaired.graph);
        // Ids and dates invented while reading would change at the next read: fix them.
        if (!repaired.notes.isEmpty() || loaded.value->madeDefaults)
            std::ignore = save(repaired.graph);
    }
    return m_allowsWrites;
}

// True means that the change is adopted and will be written, not that it is on the disk. The
// refusal comes before adopt, so a refused graph leaves the memory as it was.
bool ContactGraphStore::save(const GraphData &graph)
{
    if (!m_allowsWrites)
        return false;
    adopt(graph);
    if (!m_writeQueued) {
        m_writeQueued = true;
        // Changes made before the event loop turns go out as one write.
        QMetaObject::invokeMethod(this, [this] {
            // By the time this runs, flush may have started the write already, or another write
            // may be running. In the second case the flag stays set and finishWrite starts the
            // next one.
            if (m_writeQueued && !m_writeInFlight)
                startWrite();
        }, Qt::QueuedConnection);
    }
    return true;
}

// Must run on the owner's thread with no write in flight, as it replaces the number, the snapshot
// and the future of the current write.
void ContactGraphStore::startWrite()
{
    // Cleared before the snapshot is taken, so a change made from now on queues a write of its
    // own.
    m_writeQueued = false;
    // Numbers start at 1, which leaves 0 free to mean that no write runs.
    m_writeInFlight = ++m_lastWrite;
    GraphData graph{GraphData::currentVersion, m_people, m_projects, m_tags};
    // The job captures copies and never the store itself, because the owner's thread goes on
    // changing the members while it runs. The clock is captured as a pointer and has to live as
    // long as the job.
    m_write = m_queue.submit([path = location(), graph, known = m_knownDigest, writeFile = m_options.write,
                              clock = m_options.clock]() {
        WriteOutcome outcome;
        // The file must still be the one this store knows: bytes another writer put there
        // since are never overwritten.
        const auto isKnown = [&known](const QByteArray &bytes) { return known && digestOf(bytes) == *known; };
        const auto write = [&](const QByteArray &bytes, const QString &target) -> Result<void, FileError> {
            // The save also uses this function for files other than the main one, such as the
            // backup. Those are written without the digest check.
            if (target != path.value())
                return writeFile(bytes, target);
            // Looked at again after the backup, just before the file is replaced.
            if (digestOfFile(target) != known)
                return Failure{FileError{EBUSY, u"another program changed the people file meanwhile; try the change again"_s}};
            Result<void, FileError> done = writeFile(bytes, target);
            // These are filled in whatever the write answered; finishWrite reads them only when
            // the outcome carries no failure.
            outcome.written = digestOf(bytes);
            outcome.stamp = FileStamp::of(target);
            return done;
        };
        Result<void, RecoverableJSONFile::SaveFailure> saved =
            path ? RecoverableJSONFile::save(GraphFile::Content{graph}, path.value(), GraphFile::codec(*clock), false,
                                             isKnown, write)
                 : Result<void, RecoverableJSONFile::SaveFailure>(Failure{path.error()});
        if (!saved)
            outcome.failure = saved.error();
        return outcome;
    });
    // With the store as context the answer arrives through its event loop, on its own thread. The
    // number travels along so that an answer flush has already taken can be recognised.
    m_write.then(this, [this, write = m_writeInFlight](const WriteOutcome &outcome) { finishWrite(write, outcome); });
    // The job has its own copy, so the local graph can be moved. It becomes m_onDisk if the write
    // succeeds.
    m_writing = std::move(graph);
}

void ContactGraphStore::finishWrite(quint64 write, const WriteOutcome &outcome)
{
    // Both the continuation and flush deliver the same answer. If flush took write 3, the number
    // is now 0 or 4, and the later call with 3 ends here.
    if (write != m_writeInFlight)
        return;
    m_writeInFlight = 0;
    if (outcome.failure) {
        // After a failed write the known bytes stay as they were: if the write got as far as
        // its rename, the next change finds the file changed and reads it again first. The
        // changes not yet written go with it: the store shows what the file holds.
        m_storageIssue = outcome.failure->issue;
        m_issueFromSave = true;
        if (outcome.failure->issue.blocksWrites)
            m_allowsWrites = false;
        m_writeQueued = false;
        adopt(m_onDisk);
        Q_EMIT writeFinished();
        return;
    }
    // The digest must be replaced before the next write starts below, because startWrite captures
    // it. With the old one the next write would take this store's own bytes for those of another
    // program.
    m_knownDigest = outcome.written;
    m_knownStamp = outcome.stamp;
    // The snapshot is used and not the current lists, which may already hold changes made while
    // the write ran.
    m_onDisk = m_writing;
    // Remembered here because dismissStorageIssue resets the flag, and the signal goes out only
    // after the next write has started.
    const bool clearsWarning = m_issueFromSave;
    if (clearsWarning)
        dismissStorageIssue();
    if (m_writeQueued)
        startWrite();
    if (clearsWarning)
        Q_EMIT writeFinished();
}

// Each round takes one write to its end. When changes were queued meanwhile, finishWrite starts
// their write itself and the loop waits for that one too. After a failure the queue is emptied, so
// a failing disk does not keep the loop going.
bool ContactGraphStore::flush()
{
    bool failed = false;
    while (writePending()) {
        if (!m_writeInFlight)
            startWrite();
        const quint64 write = m_writeInFlight;
        m_write.waitForFinished();
        // Copied out first, since finishWrite may start another write and so replace m_write.
        const WriteOutcome outcome = m_write.result();
        failed = failed || outcome.failure.has_value();
        finishWrite(write, outcome);
    }
    return !failed;
}

// The version is not kept: mutate and startWrite put the current one in whenever they build a
// graph.
void ContactGraphStore::adopt(const GraphData &graph)
{
    m_people = graph.people;
    m_projects = graph.projects;
    m_tags = graph.familiarityTags;
}

bool ContactGraphStore::catchUpWithTheFile()
{
    // While a write of this store is pending the file is about to become its own; that write
    // checks the file again just before replacing it.
    if (writePending())
        return m_allowsWrites;
    const auto path = location();
    if (!path)
        return m_allowsWrites;
    // The file's stamp is enough to see that nobody touched it; only a changed stamp costs a
    // read of the file.
    const FileStamp stamp = FileStamp::of(path.value());
    if (stamp == m_knownStamp)
        return m_allowsWrites;
    if (digestOfFile(path.value()) == m_knownDigest) {
        // The file was touched but holds the same bytes. Remembering the new stamp spares the next
        // change another read and hash.
        m_knownStamp = stamp;
        return m_allowsWrites;
    }
    // Makes load run in full again, which replaces the lists, the issue and the permission to
    // write with what the changed file gives.
    m_loadAttempted = false;
    return load();
}

// The callback gets a copy of the graph, and pointers into it are valid only during the call. When
// it answers false the copy is dropped and nothing changes. When it answers true a write is
// queued, even if the graph came out the same.
bool ContactGraphStore::mutate(const std::function<bool(GraphData &)> &change)
{
    // The load comes first: catching up compares the file with the stamp and digest that the load
    // records.
    if (!load() || !catchUpWithTheFile())
        return false;
    GraphData copy{GraphData::currentVersion, m_people, m_projects, m_tags};
    if (!change(copy))
        return false;
    return save(repairGraph(std::move(copy)).graph);
}

// A false answer from the callback here means only that there is nothing to date, not a refusal.
// Adding a person who is already a member answers true and leaves updatedAt alone. Changes that
// must refuse for a reason inside the project use mutate directly.
bool ContactGraphStore::mutateProject(const QString &projectID, const std::function<bool(PeopleProject &)> &change)
{
    return mutate([&](GraphData &graph) {
        PeopleProject *project = findByID(graph.projects, projectID);
        if (!project)
            return false;
        if (change(*project))
            stamp(*project);
        return true;
    });
}

void ContactGraphStore::stamp(PeopleProject &project) const
{
    project.updatedAt = m_options.clock->now();
}

// An existing tag is replaced in its place in the list; a new one goes to the end.
bool ContactGraphStore::upsertFamiliarityTag(const FamiliarityTag &tag)
{
    return mutate([&](GraphData &graph) {
        if (FamiliarityTag *existing = findByID(graph.familiarityTags, tag.id))
            *existing = tag;
        else
            graph.familiarityTags.append(tag);
        return true;
    });
}

bool ContactGraphStore::deleteFamiliarityTag(const QString &tagID)
{
    return mutate([&](GraphData &graph) {
        removeByID(graph.familiarityTags, tagID);
        // People who carried the tag lose it in the same change, so none is left pointing at a tag
        // that is gone.
        for (PersonNode &person : graph.people)
            if (person.customFamiliarityID == tagID)
                person.customFamiliarityID.reset();
        return true;
    });
}

// No tag id clears the choice. The id is stored as given, without looking it up among the tags
// here.
bool ContactGraphStore::setPersonCustomFamiliarity(const QString &personID, const std::optional<QString> &tagID)
{
    return mutate([&](GraphData &graph) {
        PersonNode *person = findByID(graph.people, personID);
        if (person)
            person->customFamiliarityID = tagID;
        return person != nullptr;
    });
}

bool ContactGraphStore::upsertPerson(const PersonNode &person)
{
    return mutate([&](GraphData &graph) {
        if (PersonNode *existing = findByID(graph.people, person.id))
            *existing = person;
        else
            graph.people.append(person);
        return true;
    });
}

// Every project gets a new date, also one the person was not in. An unknown id is not refused.
bool ContactGraphStore::deletePerson(const QString &personID)
{
    return mutate([&](GraphData &graph) {
        removeByID(graph.people, personID);
        for (PeopleProject &project : graph.projects) {
            removeMemberFrom(project, personID);
            for (Cluster &cluster : project.clusters)
                cluster.memberIDs.removeAll(personID);
            stamp(project);
        }
        return true;
    });
}

// Sets only the built-in level; a custom tag on the person stays as it is.
bool ContactGraphStore::setPersonFamiliarity(const QString &personID, Familiarity familiarity)
{
    return mutate([&](GraphData &graph) {
        PersonNode *person = findByID(graph.people, personID);
        if (person)
            person->familiarity = familiarity;
        return person != nullptr;
    });
}

bool ContactGraphStore::upsertProject(PeopleProject project)
{
    // The project is the function's own copy, so a date set by the caller is overwritten without
    // touching the caller's object.
    stamp(project);
    return mutate([&](GraphData &graph) {
        if (PeopleProject *existing = findByID(graph.projects, project.id))
            *existing = project;
        else
            graph.projects.append(project);
        return true;
    });
}

// The project's people stay in the graph. An unknown id answers true as well.
bool ContactGraphStore::deleteProject(const QString &projectID)
{
    return mutate([&](GraphData &graph) {
        removeByID(graph.projects, projectID);
        return true;
    });
}

bool ContactGraphStore::updateProject(const QString &projectID, const QString &name, const QString &colorHex)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        // A tab and spaces around "Team" are cut off before it is stored, while a name of three
        // spaces leaves the old name in place and still changes the colour and the date.
        const QString trimmed = trimmedOfSpacesAndTabs(name);
        if (!trimmed.isEmpty())
            project.name = trimmed;
        project.colorHex = colorHex;
        return true;
    });
}

bool ContactGraphStore::setProjectLayoutTree(const QString &projectID, bool layoutTree)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        project.layoutTree = layoutTree;
        return true;
    });
}

bool ContactGraphStore::upsertCluster(const QString &projectID, const Cluster &cluster)
{
    return mutate([&](GraphData &graph) {
        PeopleProject *project = findByID(graph.projects, projectID);
        // Both refusals need mutate, as mutateProject can refuse only for an unknown project.
        if (!project || findByID(project->clusters, cluster.id))
            return false;
        project->clusters.append(cluster);
        stamp(*project);
        return true;
    });
}

// Changes the name and colour in place and keeps the members. The name is stored untrimmed, unlike
// in updateProject.
bool ContactGraphStore::updateCluster(const QString &projectID, const QString &clusterID, const QString &name,
                                      const QString &colorHex)
{
    return mutate([&](GraphData &graph) {
        PeopleProject *project = findByID(graph.projects, projectID);
        Cluster *cluster = project ? findByID(project->clusters, clusterID) : nullptr;
        if (!cluster)
            return false;
        cluster->name = name;
        cluster->colorHex = colorHex;
        stamp(*project);
        return true;
    });
}

bool ContactGraphStore::deleteCluster(const QString &projectID, const QString &clusterID)
{
    return mutate([&](GraphData &graph) {
        PeopleProject *project = findByID(graph.projects, projectID);
        if (!project || !removeByID(project->clusters, clusterID))
            return false;
        stamp(*project);
        return true;
    });
}

bool ContactGraphStore::addPersonToProject(const PersonNode &person, const QString &projectID)
{
    return mutate([&](GraphData &graph) {
        // The project is looked up before the person is stored, so a refusal adds nobody. The
        // pointer stays valid while people are appended, since they are in a different list.
        PeopleProject *project = findByID(graph.projects, projectID);
        if (!project)
            return false;
        if (PersonNode *existing = findByID(graph.people, person.id))
            *existing = person;
        else
            graph.people.append(person);
        // Someone who is already a member gets the new record, but the project keeps its date.
        if (appendOnce(project->members, person.id))
            stamp(*project);
        return true;
    });
}

// Replaces an earlier status. Membership is not checked here.
bool ContactGraphStore::setStatus(const QString &personID, const QString &projectID, AgreeStatus status)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        project.statuses.insert(personID, status);
        return true;
    });
}

bool ContactGraphStore::setPosition(const QString &personID, const QString &projectID, double x, double y)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        project.positions.insert(personID, QPointF(x, y));
        return true;
    });
}

// The link goes to the end of the list as given; this function compares neither its id nor its two
// ends with the links already there.
bool ContactGraphStore::addLink(const QString &projectID, const PersonLink &link)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        project.links.append(link);
        return true;
    });
}

// An unknown link id is not refused, and the project is dated all the same. deleteBarrier works
// the same way.
bool ContactGraphStore::deleteLink(const QString &projectID, const QString &linkID)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        removeByID(project.links, linkID);
        return true;
    });
}

bool ContactGraphStore::addBarrier(const QString &projectID, const Barrier &barrier)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        project.barriers.append(barrier);
        return true;
    });
}

bool ContactGraphStore::setBarrierResolved(const QString &projectID, const QString &barrierID, bool resolved)
{
    return mutate([&](GraphData &graph) {
        PeopleProject *project = findByID(graph.projects, projectID);
        // The blocker is searched only within this project, so the right id with another project's
        // id is refused.
        Barrier *barrier = project ? findByID(project->barriers, barrierID) : nullptr;
        if (!barrier)
            return false;
        barrier->resolved = resolved;
        stamp(*project);
        return true;
    });
}

bool ContactGraphStore::deleteBarrier(const QString &projectID, const QString &barrierID)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        removeByID(project.barriers, barrierID);
        return true;
    });
}

bool ContactGraphStore::addMember(const QString &projectID, const QString &personID)
{
    return mutateProject(projectID,
                         [&](PeopleProject &project) { return appendOnce(project.members, personID); });
}

bool ContactGraphStore::removeMember(const QString &projectID, const QString &personID)
{
    return mutateProject(projectID, [&](PeopleProject &project) {
        removeMemberFrom(project, personID);
        return true;
    });
}

bool ContactGraphStore::addClusterMember(const QString &projectID, const QString &clusterID, const QString &personID)
{
    return mutate([&](GraphData &graph) {
        PeopleProject *project = findByID(graph.projects, projectID);
        Cluster *cluster = project ? findByID(project->clusters, clusterID) : nullptr;
        if (!cluster)
            return false;
        // A second call with the same person undoes the first. The project is dated both times,
        // and its member list is not touched here.
        if (const qsizetype at = cluster->memberIDs.indexOf(personID); at >= 0)
            cluster->memberIDs.removeAt(at);
        else
            cluster->memberIDs.append(personID);
        stamp(*project);
        return true;
    });
}

} // namespace talvor
