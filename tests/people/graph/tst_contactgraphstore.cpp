/*
 * Tests the contact graph store against real files: what loading accepts, repairs or refuses, and
 * how changes reach the disk. A change shows in the store at once and leaves a write pending,
 * which starts from the event loop, from flush() or when the store is destroyed; if that write
 * fails, the change is taken back. Tests therefore look at both sides, the store's own lists and a
 * fresh decode of the file through onDisk(). They steer time with a fake clock and failures
 * through the write function given in the options.
 */
#include "core/DurableFile.h"
#include "people/graph/ContactGraphStore.h"
#include "people/graph/GraphFile.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace talvor;
using namespace Qt::StringLiterals;
using namespace talvor::test;

namespace {

// Differs from the Date(100) that the fixture projects carry, so a project stamped by a change can
// be told from an untouched one.
const Date start(790000000);

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Truncates first, so no tail of a longer old file remains. A failed or short write ends the whole
// run, since the checks after it would mean nothing.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The name is the ID in capitals, so "a" is called "A". An empty ID gives a person with an empty
// name too, which one test uses to provoke the repair.
PersonNode person(const QString &id)
{
    PersonNode node;
    node.id = id;
    node.name = id.toUpper();
    return node;
}

// Project u"P"_s with members a and b, link u"l"_s from a to b, group u"g"_s holding a, blocker u"r"_s;
// project u"Q"_s with no members.
GraphData fixtureGraph()
{
    GraphData graph;
    // Person c is known but belongs to no project, which lets tests tell an unknown person from
    // one who is merely not a member.
    graph.people = {person(u"a"_s), person(u"b"_s), person(u"c"_s)};
    PeopleProject p;
    p.id = u"P"_s;
    p.name = u"Launch"_s;
    p.members = {u"a"_s, u"b"_s};
    p.links = {PersonLink{u"l"_s, u"a"_s, u"b"_s, LinkKind::Reports, std::nullopt}};
    p.clusters = {Cluster{u"g"_s, u"Team"_s, u"#000000"_s, QRectF(0, 0, 100, 100), {u"a"_s}}};
    p.statuses = {{u"a"_s, AgreeStatus::Agree}};
    p.positions = {{u"b"_s, QPointF(5, 6)}};
    p.barriers = {Barrier{u"r"_s, u"Budget"_s, std::nullopt, std::nullopt, Date(1), false}};
    // An old fixed stamp on both projects: a test sets the clock to another time and sees from
    // updatedAt whether a change stamped the project.
    p.createdAt = p.updatedAt = Date(100);
    PeopleProject q;
    q.id = u"Q"_s;
    q.createdAt = q.updatedAt = Date(100);
    graph.projects = {p, q};
    return graph;
}

QByteArray fixtureBytes()
{
    return GraphFile::encode(fixtureGraph()).value();
}

// Decodes the file anew instead of asking a store, so it shows what was really saved. Call it
// after flush() or once no write is pending, or it may show the state before the change.
GraphData onDisk(const QString &path)
{
    auto decoded = GraphFile::decode(readBytes(path), Date(0));
    if (!decoded)
        qFatal("the file does not decode");
    return decoded.value().graph;
}

} // namespace

class ContactGraphStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    FakeClock m_clock{start};
    // Fails every write while set.
    std::atomic<bool> m_failWrites = false;

    // Returns a store that has not loaded yet, so a test can prepare the file first and check the
    // result of load() itself. The store uses the clock and the failure flag of this object.
    std::unique_ptr<ContactGraphStore> makeStore()
    {
        ContactGraphStore::Options options;
        options.customFileURL = m_path;
        options.clock = &m_clock;
        // Stands in for the disk. Writes can run while the calling thread goes on, as the burst
        // test shows, which is why the flag read here is atomic.
        options.write = [this](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            if (m_failWrites)
                return Failure{FileError{28, u"disk full"_s}};
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
        return std::make_unique<ContactGraphStore>(options);
    }

    // Replaces whatever is at the path with the fixture and loads it. It returns a value, so it
    // cannot use QVERIFY and ends the run if loading fails.
    std::unique_ptr<ContactGraphStore> storeOverFixture()
    {
        writeBytes(m_path, fixtureBytes());
        auto store = makeStore();
        if (!store->load())
            qFatal("fixture did not load");
        return store;
    }

private Q_SLOTS:
    void init()
    {
        // One test object serves all test functions, so the folder, clock and flag are set anew
        // here. Assigning the new folder also deletes the previous one.
        m_folder = std::make_unique<QTemporaryDir>();
        m_path = m_folder->filePath(u"contact-graph.json"_s);
        m_clock.set(start);
        m_failWrites = false;
    }

    void missingFileGivesAWritableEmptyGraphAndThePrivateFile()
    {
        // The standard location, inside the test's temporary home.
        ContactGraphStore store(ContactGraphStore::Options{std::nullopt, RecoverableJSONFile::writeDurably, &m_clock});
        QVERIFY(store.load());
        QVERIFY(store.people().isEmpty());
        QCOMPARE(store.storageIssue(), std::nullopt);
        QVERIFY(store.upsertPerson(person(u"a"_s)));
        QVERIFY(store.flush());
        const QString path = RecoverableJSONFile::fileURL(GraphFile::fileName).value();
        // Read and write for the owner and nobody else. On Unix, Qt reports the rights of the
        // current user next to those of the owner, so both sets of flags appear.
        QCOMPARE(QFileInfo(path).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The containing folder has to be private as well; the execute right is what lets the
        // owner enter it.
        QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(onDisk(path).people.at(0).id, u"a"_s);
    }

    void newerFileBlocksEveryWriteAndStaysUntouched()
    {
        const QByteArray newer = R"({"version":2,"people":[{"id":"x"}]})";
        writeBytes(m_path, newer);
        auto store = makeStore();
        // A version that the store does not know makes load() fail and blocks writes, so the
        // changes below are refused by the calls themselves and not later by flush().
        QVERIFY(!store->load());
        QVERIFY(store->storageIssue());
        QVERIFY(store->storageIssue()->blocksWrites);
        QVERIFY(store->storageIssue()->message.contains(u"unsupported contact-graph format version 2"_s));
        QVERIFY(!store->upsertPerson(person(u"a"_s)));
        QVERIFY(!store->deleteProject(u"P"_s));
        QCOMPARE(readBytes(m_path), newer);
    }

    void damagedLoadIsRepairedAndWrittenBackAtOnce()
    {
        GraphData graph = fixtureGraph();
        // A second person with the ID "a" makes four entries in the file. Loading keeps three.
        graph.people.append(person(u"a"_s));
        writeBytes(m_path, GraphFile::encode(graph).value());
        auto store = makeStore();
        QVERIFY(store->load());
        QCOMPARE(store->people().size(), 3);
        // The test made no change of its own, so the three people found on disk afterwards come
        // from a write that the load asked for.
        QVERIFY(store->flush());
        QCOMPARE(onDisk(m_path).people.size(), 3);
    }

    void cleanFileIsNotRewrittenAtLoad()
    {
        const QByteArray bytes = fixtureBytes();
        writeBytes(m_path, bytes);
        auto store = makeStore();
        QVERIFY(store->load());
        // The projects must compare equal, stamps included: loading a file that needs no repair
        // does not count as a change.
        QCOMPARE(store->projects(), fixtureGraph().projects);
        QCOMPARE(readBytes(m_path), bytes);
        QVERIFY(!QFile::exists(RecoverableJSONFile::backupPath(m_path)));
    }

    void idsInventedAtReadAreWrittenBackSoLinksSurvive()
    {
        // Ann has no ID in the file, so loading has to give her one.
        writeBytes(m_path, R"({"people":[{"name":"Ann"}],"projects":[{"id":"P","createdAt":1,"updatedAt":1}]})");
        auto first = makeStore();
        QVERIFY(first->load());
        const QString id = first->people().at(0).id;
        // The project now refers to the invented ID. If only the membership were saved, the next
        // load would invent another ID and the member would point at nobody.
        QVERIFY(first->addMember(u"P"_s, id));
        QVERIFY(first->flush());

        auto second = makeStore();
        QVERIFY(second->load());
        QCOMPARE(second->people().at(0).id, id);
        QCOMPARE(second->projects().at(0).members, QStringList{id});
    }

    void refusalsWriteNothing()
    {
        auto store = storeOverFixture();
        const QByteArray before = readBytes(m_path);
        // Each row pairs a description with a call that must return false. The description is
        // printed when a call is accepted, since the loop alone would not tell which row failed.
        const QList<std::pair<QString, std::function<bool()>>> refused{
            {u"custom familiarity of unknown person"_s, [&] { return store->setPersonCustomFamiliarity(u"zz"_s, {}); }},
            {u"familiarity of unknown person"_s, [&] { return store->setPersonFamiliarity(u"zz"_s, Familiarity::Friend); }},
            {u"update unknown project"_s, [&] { return store->updateProject(u"zz"_s, u"n"_s, u"#000000"_s); }},
            {u"layout of unknown project"_s, [&] { return store->setProjectLayoutTree(u"zz"_s, false); }},
            {u"existing group id"_s, [&] { return store->upsertCluster(u"P"_s, Cluster{u"g"_s, u"Other"_s, u""_s, {}, {}}); }},
            {u"update unknown group"_s, [&] { return store->updateCluster(u"P"_s, u"zz"_s, u"n"_s, u"#000000"_s); }},
            {u"delete unknown group"_s, [&] { return store->deleteCluster(u"P"_s, u"zz"_s); }},
            {u"person into unknown project"_s, [&] { return store->addPersonToProject(person(u"new"_s), u"zz"_s); }},
            {u"status in unknown project"_s, [&] { return store->setStatus(u"a"_s, u"zz"_s, AgreeStatus::Agree); }},
            {u"position in unknown project"_s, [&] { return store->setPosition(u"a"_s, u"zz"_s, 1, 2); }},
            {u"link in unknown project"_s, [&] { return store->addLink(u"zz"_s, PersonLink{}); }},
            {u"resolve unknown blocker"_s, [&] { return store->setBarrierResolved(u"P"_s, u"zz"_s, true); }},
            {u"member of unknown project"_s, [&] { return store->addMember(u"zz"_s, u"a"_s); }},
            {u"group member of unknown group"_s, [&] { return store->addClusterMember(u"P"_s, u"zz"_s, u"a"_s); }},
        };
        for (const auto &row : refused)
            QVERIFY2(!row.second(), qPrintable(row.first));
        // The file must match byte for byte and the lists in memory must equal the fixture, so a
        // refused call may not leave half a change behind.
        QCOMPARE(readBytes(m_path), before);
        QCOMPARE(store->people(), fixtureGraph().people);
        QCOMPARE(store->projects(), fixtureGraph().projects);
    }

    void acceptedChangesThatTheRepairUndoes()
    {
        auto store = storeOverFixture();
        // Person c exists but is not a member of P. The store accepts a status, a link and a group
        // place for c, and the repair drops all three before the file is written.
        QVERIFY(store->setStatus(u"c"_s, u"P"_s, AgreeStatus::Hostile));
        QVERIFY(store->addLink(u"P"_s, PersonLink{u"l2"_s, u"a"_s, u"c"_s, LinkKind::Custom, std::nullopt}));
        QVERIFY(store->addClusterMember(u"P"_s, u"g"_s, u"c"_s));
        // The person with an empty ID is dropped in the same way, and the unknown tag is cleared
        // while person a stays.
        QVERIFY(store->upsertPerson(person(u""_s)));
        QVERIFY(store->setPersonCustomFamiliarity(u"a"_s, u"no-such-tag"_s));
        QVERIFY(store->flush());
        const GraphData written = onDisk(m_path);
        const PeopleProject &p = written.projects.at(0);
        QVERIFY(!p.statuses.contains(u"c"_s));
        QCOMPARE(p.links.size(), 1);
        QCOMPARE(p.clusters.at(0).memberIDs, QStringList{u"a"_s});
        QCOMPARE(written.people.size(), 3);
        QCOMPARE(written.people.at(0).customFamiliarityID, std::nullopt);
        // The repaired state also replaces the one in memory, so the store does not go on showing
        // what the file lacks.
        QCOMPARE(store->projects().at(0), p);
    }

    void groupMembershipToggles()
    {
        auto store = storeOverFixture();
        m_clock.set(Date(1000));
        QVERIFY(store->addClusterMember(u"P"_s, u"g"_s, u"b"_s));
        QCOMPARE(store->projects().at(0).clusters.at(0).memberIDs, (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(store->projects().at(0).updatedAt, Date(1000));
        m_clock.set(Date(2000));
        // The same call again takes b out, so callers must not repeat it to make sure that someone
        // is in the group. Both directions stamp the project, with 1000 and then 2000.
        QVERIFY(store->addClusterMember(u"P"_s, u"g"_s, u"b"_s));
        QCOMPARE(store->projects().at(0).clusters.at(0).memberIDs, QStringList{u"a"_s});
        QCOMPARE(store->projects().at(0).updatedAt, Date(2000));
    }

    void deletingAPersonCleansAndStampsEveryProject()
    {
        auto store = storeOverFixture();
        m_clock.set(Date(5000));
        QVERIFY(store->deletePerson(u"a"_s));
        const PeopleProject &p = store->projects().at(0);
        QCOMPARE(p.members, QStringList{u"b"_s});
        // The link ran from a to b, so it goes although b stays.
        QVERIFY(p.links.isEmpty());
        QVERIFY(p.statuses.isEmpty());
        QVERIFY(p.clusters.at(0).memberIDs.isEmpty());
        QCOMPARE(store->people().size(), 2);
        // Q is stamped too, although a was never a member of it.
        for (const PeopleProject &project : store->projects())
            QCOMPARE(project.updatedAt, Date(5000));
        m_clock.set(Date(6000));
        // Deleting a person nobody knows is accepted, and it still stamps the projects: Q moves
        // from 5000 to 6000.
        QVERIFY(store->deletePerson(u"nobody"_s));
        QCOMPARE(store->projects().at(1).updatedAt, Date(6000));
    }

    void removingAMemberKeepsThePerson()
    {
        auto store = storeOverFixture();
        QVERIFY(store->removeMember(u"P"_s, u"a"_s));
        // Leaving a project clears the group place and the link there, but all three people stay
        // in the graph.
        QCOMPARE(store->people().size(), 3);
        QCOMPARE(store->projects().at(0).members, QStringList{u"b"_s});
        QVERIFY(store->projects().at(0).clusters.at(0).memberIDs.isEmpty());
        QVERIFY(store->projects().at(0).links.isEmpty());
    }

    void membershipAddsOnlyStampWhenAppended()
    {
        auto store = storeOverFixture();
        m_clock.set(Date(7000));
        // Adding someone who is already a member succeeds without a change, so the stamp stays at
        // 100.
        QVERIFY(store->addMember(u"P"_s, u"a"_s));
        QCOMPARE(store->projects().at(0).updatedAt, Date(100));
        // One call does both: d is new, so the person joins the list of people as well as the
        // members of P.
        QVERIFY(store->addPersonToProject(person(u"d"_s), u"P"_s));
        QCOMPARE(store->projects().at(0).members.last(), u"d"_s);
        QCOMPARE(store->projects().at(0).updatedAt, Date(7000));
        QCOMPARE(store->people().last().id, u"d"_s);
    }

    void projectEdits()
    {
        auto store = storeOverFixture();
        m_clock.set(Date(8000));
        // A name of nothing but blanks, the no-break space U+00A0 included, keeps the old name.
        // The colour and the stamp change all the same.
        QVERIFY(store->updateProject(u"P"_s, u" \t\u00A0 "_s, u"#FF0000"_s));
        QCOMPARE(store->projects().at(0).name, u"Launch"_s);
        QCOMPARE(store->projects().at(0).colorHex, u"#FF0000"_s);
        QCOMPARE(store->projects().at(0).updatedAt, Date(8000));
        // Spaces at the ends are cut but a line break is not, so the name keeps its "\n" and loses
        // the space after it.
        QVERIFY(store->updateProject(u"P"_s, u"  Relaunch\n "_s, u"#00FF00"_s));
        QCOMPARE(store->projects().at(0).name, u"Relaunch\n"_s);
        // Deleting an unknown link or blocker counts as done, unlike deleting an unknown group,
        // which is refused.
        QVERIFY(store->deleteLink(u"P"_s, u"nothing"_s));
        QVERIFY(store->deleteBarrier(u"P"_s, u"nothing"_s));
        QVERIFY(store->setBarrierResolved(u"P"_s, u"r"_s, true));
        QVERIFY(store->projects().at(0).barriers.at(0).resolved);
        QVERIFY(store->deleteCluster(u"P"_s, u"g"_s));
        QCOMPARE(store->projects().at(0).members.size(), 2);
    }

    void tagsUpsertAndDeleteClearsPeople()
    {
        auto store = storeOverFixture();
        QVERIFY(store->upsertFamiliarityTag(FamiliarityTag{u"t"_s, u"Coach"_s, u"x"_s}));
        // The same ID replaces the tag, so one remains, named Mentor. upsertCluster() differs
        // here: it refuses an ID that is already in the project.
        QVERIFY(store->upsertFamiliarityTag(FamiliarityTag{u"t"_s, u"Mentor"_s, u"y"_s}));
        QCOMPARE(store->tags(), (QList<FamiliarityTag>{FamiliarityTag{u"t"_s, u"Mentor"_s, u"y"_s}}));
        QVERIFY(store->setPersonCustomFamiliarity(u"b"_s, u"t"_s));
        QCOMPARE(store->people().at(1).customFamiliarityID, u"t"_s);
        // Deleting the tag also clears it from b, so no person is left with an ID that leads
        // nowhere.
        QVERIFY(store->deleteFamiliarityTag(u"t"_s));
        QVERIFY(store->tags().isEmpty());
        QCOMPARE(store->people().at(1).customFamiliarityID, std::nullopt);
    }

    void failedWriteKeepsStateAndItsWarningClearsOnSuccess()
    {
        auto store = storeOverFixture();
        m_failWrites = true;
        // The change is shown at once; its failed write takes it back and says why.
        QVERIFY(store->setStatus(u"b"_s, u"P"_s, AgreeStatus::Against));
        QVERIFY(store->projects().at(0).statuses.contains(u"b"_s));
        // The spy has to be connected before flush(), or it would miss the signal.
        QSignalSpy finished(store.get(), &ContactGraphStore::writeFinished);
        QVERIFY(!store->flush());
        QCOMPARE(finished.size(), 1);
        QVERIFY(store->storageIssue());
        // A failed write is a warning and not a lock: further changes stay allowed, so a later
        // save can succeed.
        QVERIFY(!store->storageIssue()->blocksWrites);
        QVERIFY(store->allowsWrites());
        QVERIFY(!store->projects().at(0).statuses.contains(u"b"_s));
        m_failWrites = false;
        // The failed write took the status back, so it has to be set again. Another flush() alone
        // would not bring it back.
        QVERIFY(store->setStatus(u"b"_s, u"P"_s, AgreeStatus::Against));
        QVERIFY(store->flush());
        QCOMPARE(store->storageIssue(), std::nullopt);
        QCOMPARE(onDisk(m_path).projects.at(0).statuses.value(u"b"_s), AgreeStatus::Against);
    }

    void restoreNoticeStaysAfterSuccessfulSaves()
    {
        // There is a backup but no main file, so the load takes the graph from the backup and
        // succeeds, with a notice.
        writeBytes(RecoverableJSONFile::backupPath(m_path), fixtureBytes());
        auto store = makeStore();
        QVERIFY(store->load());
        QVERIFY(store->storageIssue());
        const LocalStoreIssue notice = *store->storageIssue();
        QVERIFY(store->addMember(u"Q"_s, u"a"_s));
        QVERIFY(store->flush());
        // Unlike the warning about a failed write, this notice outlives a good save and goes when
        // it is dismissed.
        QCOMPARE(store->storageIssue(), notice);
        store->dismissStorageIssue();
        QCOMPARE(store->storageIssue(), std::nullopt);
    }

    // Two writers of one file (two stores, or another program): each change is made on what
    // the file holds, so neither writer's change is lost.
    void aChangeBuildsOnWhatAnotherWriterSaved()
    {
        auto first = storeOverFixture();
        auto second = makeStore();
        QVERIFY(second->load());
        QVERIFY(first->addMember(u"Q"_s, u"a"_s));
        QVERIFY(first->flush());
        // The second store loaded before a was saved. Writing its own memory would lose a, so the
        // result with both members shows that the change was made on the file's present content.
        QVERIFY(second->addMember(u"Q"_s, u"b"_s));
        QVERIFY(second->flush());
        QCOMPARE(onDisk(m_path).projects.at(1).members, (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(second->projects().at(1).members, (QStringList{u"a"_s, u"b"_s}));
        // And back: the first store builds on the second's change in turn.
        QVERIFY(first->upsertPerson(person(u"d"_s)));
        QVERIFY(first->flush());
        const GraphData both = onDisk(m_path);
        QCOMPARE(both.projects.at(1).members, (QStringList{u"a"_s, u"b"_s}));
        // Three people from the fixture and the new d.
        QCOMPARE(both.people.size(), 4);
        QVERIFY(first->allowsWrites() && second->allowsWrites());
        QCOMPARE(first->storageIssue(), std::nullopt);
    }

    // A file replaced while the store writes is not overwritten: the change is refused and
    // says why, and the next one builds on what the other writer saved.
    void aFileReplacedWhileTheStoreWritesIsKept()
    {
        writeBytes(m_path, fixtureBytes());
        GraphData theirs = fixtureGraph();
        theirs.people.append(person(u"z"_s));
        const QByteArray theirBytes = GraphFile::encode(theirs).value();
        ContactGraphStore::Options options;
        options.customFileURL = m_path;
        options.clock = &m_clock;
        // The other writer's bytes go in while the main file does not hold them yet. During the
        // second save they are already there, so nothing interferes and it goes through.
        options.write = [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            // The other writer gets in just before the backup is written.
            if (path == RecoverableJSONFile::backupPath(m_path) && readBytes(m_path) != theirBytes)
                writeBytes(m_path, theirBytes);
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
        ContactGraphStore racing(options);
        QVERIFY(racing.load());
        QVERIFY(racing.addMember(u"Q"_s, u"a"_s));
        QVERIFY(!racing.flush());
        QVERIFY(racing.storageIssue());
        QVERIFY(racing.storageIssue()->message.contains(u"another program changed the people file"_s));
        QCOMPARE(readBytes(m_path), theirBytes);
        // The refused change is gone from memory too, which is why the test makes it a second
        // time.
        QVERIFY(racing.projects().at(1).members.isEmpty());
        QVERIFY(racing.addMember(u"Q"_s, u"a"_s));
        QVERIFY(racing.flush());
        const GraphData both = onDisk(m_path);
        QCOMPARE(both.projects.at(1).members, QStringList{u"a"_s});
        // The fixture's three people and z, whom the other writer added: the second save kept both
        // changes.
        QCOMPARE(both.people.size(), 4);
    }

    // Changes made before the event loop turns go out as one write of the last state, and
    // changes made while a write runs as one more: the caller never waits for the disk.
    void aBurstOfChangesIsOneWriteAndTheCallerNeverWaits()
    {
        writeBytes(m_path, fixtureBytes());
        std::atomic<int> writes = 0;
        // The writer releases "entered" once it is inside a write and then waits on "release", so
        // the test knows for certain that a write is under way.
        QSemaphore entered;
        QSemaphore release;
        std::atomic<bool> holdWrites = false;
        ContactGraphStore::Options options;
        options.customFileURL = m_path;
        options.clock = &m_clock;
        options.write = [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            // Counts writes of the main file only, because the backup goes through this function
            // as well.
            if (path == m_path) {
                ++writes;
                if (holdWrites) {
                    entered.release();
                    release.acquire();
                }
            }
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
        ContactGraphStore store(options);
        QVERIFY(store.load());
        // The loop does not return to the event loop, so the twenty positions leave as a single
        // write holding the last one, 20.
        for (int x = 1; x <= 20; ++x)
            QVERIFY(store.setPosition(u"b"_s, u"P"_s, x, 0));
        QCOMPARE(store.projects().at(0).positions.value(u"b"_s), QPointF(20, 0));
        QTRY_VERIFY(!store.writePending());
        QCOMPARE(writes.load(), 1);
        QCOMPARE(onDisk(m_path).projects.at(0).positions.value(u"b"_s), QPointF(20, 0));

        // The disk hangs in the middle of a write; the caller goes on changing the graph.
        holdWrites = true;
        QVERIFY(store.setPosition(u"b"_s, u"P"_s, 21, 0));
        // Waiting must keep the event loop running, since that is what starts the write. A
        // blocking acquire() here would stop the loop and wait forever.
        QVERIFY(QTest::qWaitFor([&] { return entered.tryAcquire(); }));
        for (int x = 22; x <= 30; ++x)
            QVERIFY(store.setPosition(u"b"_s, u"P"_s, x, 0));
        QCOMPARE(store.projects().at(0).positions.value(u"b"_s), QPointF(30, 0));
        QVERIFY(store.writePending());
        // Cleared before the writer is let go. Otherwise the follow-up write would stop at the
        // semaphore as well, with nobody left to release it.
        holdWrites = false;
        release.release();
        QTRY_VERIFY(!store.writePending());
        // One write for the first burst, one for position 21 that was held, and one for the nine
        // changes from 22 to 30 made meanwhile.
        QCOMPARE(writes.load(), 3);
        QCOMPARE(onDisk(m_path).projects.at(0).positions.value(u"b"_s), QPointF(30, 0));
        QCOMPARE(store.storageIssue(), std::nullopt);
    }

    // A quit that comes before the write started, or while it runs, loses nothing.
    void quitWritesWhatIsPending()
    {
        auto store = storeOverFixture();
        QVERIFY(store->addMember(u"Q"_s, u"a"_s));
        QVERIFY(store->writePending());
        // Destroying the store stands for the quit. The event loop has not run since the change,
        // so the destructor has to see to the write.
        store.reset();
        QCOMPARE(onDisk(m_path).projects.at(1).members, QStringList{u"a"_s});

        store = makeStore();
        QVERIFY(store->load());
        QVERIFY(store->addMember(u"Q"_s, u"b"_s));
        QVERIFY(store->flush());
        QVERIFY(!store->writePending());
        QCOMPARE(onDisk(m_path).projects.at(1).members, (QStringList{u"a"_s, u"b"_s}));
    }

    // The failure of a write that started from the event loop reaches the caller later, with
    // the changes it could not write taken back.
    void aWriteThatFailsLaterIsReported()
    {
        auto store = storeOverFixture();
        const QByteArray before = readBytes(m_path);
        QSignalSpy finished(store.get(), &ContactGraphStore::writeFinished);
        m_failWrites = true;
        QVERIFY(store->addMember(u"Q"_s, u"a"_s));
        // Two changes wait for the same write, so there is one failure signal below and both
        // members are taken back together.
        QVERIFY(store->addMember(u"Q"_s, u"b"_s));
        QCOMPARE(store->projects().at(1).members, (QStringList{u"a"_s, u"b"_s}));
        // Keeps the event loop turning until the write has started and reported back; no flush()
        // is called here.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(store->storageIssue());
        QVERIFY(!store->storageIssue()->blocksWrites);
        QVERIFY(store->projects().at(1).members.isEmpty());
        QVERIFY(!store->writePending());
        QCOMPARE(readBytes(m_path), before);
    }

    void fileDamagedBehindTheStoreBlocksForGood()
    {
        auto store = storeOverFixture();
        writeBytes(m_path, "garbage");
        // The change is refused at once and not at flush(), because the store checks the file
        // before it accepts a change.
        QVERIFY(!store->addMember(u"Q"_s, u"a"_s));
        QVERIFY(store->storageIssue()->blocksWrites);
        QVERIFY(!store->allowsWrites());
        // The block stays for later changes, and the unreadable bytes are left as they are and not
        // overwritten with the graph in memory.
        QVERIFY(!store->addMember(u"Q"_s, u"b"_s));
        QCOMPARE(readBytes(m_path), QByteArray("garbage"));
        QVERIFY(store->projects().at(1).members.isEmpty());
    }
};

TALVOR_TEST_MAIN(ContactGraphStoreTest)
#include "tst_contactgraphstore.moc"
