/*
 * Runs the notes cloud sync of two homes against a real Apache WebDAV server and checks that both
 * end with the same notes. Each home has its own temporary folder, notes store and connection, and
 * the homes share nothing but the server folder and the fake clock. A test writes through the
 * stores, runs sync passes, one home at a time or both together, and then compares the note
 * bodies. The server and its folder are made anew for each test.
 */
#include "core/Sha256.h"
#include "core/async/BlockingWait.h"
#include "notes/sync/NotesCloudRecord.h"
#include "notes/sync/NotesCloudSync.h"
#include "platform/webdav/WebDavCloudContainer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"
#include "tests/support/WebDavServers.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// One home: its notes store and its own connection to the WebDAV account.
class Home {
public:
    Home(const QString &folderURL, test::FakeClock &clock)
        : store(m_folder.path() + u"/notes"_s, u"Notes"_s, clock)
    {
        // A local of the constructor, so the lambda below takes a copy: sync keeps the lambda and
        // may call it after the constructor has returned.
        WebDavCloudContainerOptions options;
        options.identifier = u"iCloud.com.ostrelvandrik.Talvor"_s;
        options.endpoint.folderURL = QUrl(folderURL);
        options.endpoint.user = u"anna"_s;
        options.endpoint.password = u"secret"_s;
        options.assetFolder = m_folder.path() + u"/assets"_s;
        sync.emplace(NotesCloudSync::Options{
            true,
            [options]() -> Result<std::unique_ptr<CloudContainer>, CloudError> {
                // A Result of the derived pointer is a different type from a Result of the base
                // pointer, so the error and the value are each passed on by hand.
                Result<std::unique_ptr<WebDavCloudContainer>, CloudError> opened = WebDavCloudContainer::open(options);
                if (!opened)
                    return Failure{opened.error()};
                return std::unique_ptr<CloudContainer>(std::move(opened).value());
            },
            std::nullopt, &clock});
    }

    QStringList bodies()
    {
        QStringList list;
        for (const LocalNoteDocument &note : waitForTask(store.allNotes()).value())
            list.append(note.bodyHTML);
        // Sorted, so that two homes can be compared whatever order their stores list the notes in.
        list.sort();
        return list;
    }
    void create(const QString &id, const QString &body)
    {
        QVERIFY(waitForTask(store.createNote(id, u"talvor-inbox"_s, body, std::nullopt)));
    }
    void edit(const QString &id, const QString &body)
    {
        // The update names the revision it is based on, so the current one is read just before.
        // With an older one the store would see an edit of a text that has since changed.
        const quint64 revision = waitForTask(store.note(id))->revision;
        QVERIFY(waitForTask(store.updateNote(id, body, revision)));
    }

private:
    // Must stay above store: members are built in the order they are declared, and the store's
    // path comes from this folder. It is also removed last, after sync and store are gone.
    QTemporaryDir m_folder;

public:
    LocalNotesStore store;
    std::optional<NotesCloudSync> sync;
};

// Both homes sync at the same moment; true when both passes went through.
bool syncBothAtOnce(Home &one, Home &other)
{
    // Both passes are created before either is waited for. Waiting for the first before making the
    // second would run them one after the other, and they would no longer race.
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> first = one.sync->sync(one.store);
    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> second = other.sync->sync(other.store);
    bool passed = true;
    for (auto *task : {&first, &second}) {
        Result<NotesCloudPassResult, NotesSyncFailure> result = waitForTask(std::move(*task));
        // A failed pass does not end the loop: the other task still has to finish, and its failure
        // is logged too.
        if (!result) {
            const NotesSyncFailure &failure = result.error();
            QString detail;
            // The last branch uses std::get, which throws for a type it does not name, so a new
            // kind of failure needs a branch of its own before it.
            if (const CloudError *cloud = std::get_if<CloudError>(&failure))
                detail = u"cloud %1: %2"_s.arg(cloud->codeNumber()).arg(cloud->detail);
            else if (const LocalNotesStoreError *store = std::get_if<LocalNotesStoreError>(&failure))
                detail = u"store %1: %2"_s.arg(int(store->kind)).arg(store->message);
            else if (const FileError *file = std::get_if<FileError>(&failure))
                detail = file->description;
            else
                detail = u"sync %1"_s.arg(int(std::get<NotesSyncError>(failure)));
            qWarning("a pass failed: %s (%s)", qPrintable(cloudSyncErrorMessage(failure)), qPrintable(detail));
            passed = false;
        }
    }
    return passed;
}

} // namespace

class NotesSyncOverWebDavTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new folder for each test, so no records from an earlier test are on the server.
        m_serverFolder.emplace();
        m_server.emplace(test::WebDavServer::Kind::Apache, m_serverFolder->path(), u"anna"_s, u"secret"_s);
        if (!test::WebDavServer::isInstalled(test::WebDavServer::Kind::Apache) || !m_server->start())
            QSKIP("apache2 is not installed or did not start");
    }
    // The server goes first because it serves files out of the folder.
    void cleanup()
    {
        m_server.reset();
        m_serverFolder.reset();
    }

    void twoHomesShareNotesBothWays()
    {
        test::FakeClock clock(Date(700'000'000));
        const QString folder = m_server->baseUrl() + u"Talvor"_s;
        Home laptop(folder, clock);
        Home desktop(folder, clock);

        // Notes written on both sides before either synced, then both sync at once.
        laptop.create(u"a"_s, u"<div>From the laptop</div>"_s);
        desktop.create(u"b"_s, u"<div>From the desktop</div>"_s);
        QVERIFY(syncBothAtOnce(laptop, desktop));
        // In the first round a home may look at the server before the other's note has arrived.
        // The second round fetches what was missed.
        QVERIFY(syncBothAtOnce(laptop, desktop));
        QCOMPARE(laptop.bodies(), (QStringList{u"<div>From the desktop</div>"_s, u"<div>From the laptop</div>"_s}));
        QCOMPARE(desktop.bodies(), laptop.bodies());

        // Edits of the same note on both sides at once: one wins, the other stays as a copy,
        // and both homes end with the same notes. Which pass reaches the server first, and so
        // which edit wins, is up to the two passes' race.
        const QString laptopEdit = u"<div>Laptop edit</div>"_s;
        const QString desktopEdit = u"<div>Desktop edit</div>"_s;
        laptop.edit(u"a"_s, laptopEdit);
        desktop.edit(u"a"_s, desktopEdit);
        desktop.edit(u"b"_s, u"<div>Desktop only</div>"_s);
        // Three rounds leave time for the edits to collide, for the copy of the losing edit to go
        // up and for the other home to fetch it.
        QVERIFY(syncBothAtOnce(laptop, desktop));
        QVERIFY(syncBothAtOnce(laptop, desktop));
        QVERIFY(syncBothAtOnce(laptop, desktop));
        const QStringList bodies = laptop.bodies();
        QCOMPARE(desktop.bodies(), bodies);
        // The winning edit of "a", the copy that holds the losing edit, and "b".
        QCOMPARE(bodies.size(), 3);
        QVERIFY(bodies.contains(u"<div>Desktop only</div>"_s));
        const bool laptopWon = bodies.contains(laptopEdit);
        const QString lost = laptopWon ? desktopEdit : laptopEdit;
        QVERIFY(bodies.contains(laptopWon ? laptopEdit : desktopEdit));
        // The copy's body contains the losing text but is not equal to it. If the laptop wins, no
        // entry equals the desktop's edit, yet the joined bodies contain it.
        QVERIFY(!bodies.contains(lost));
        QVERIFY(bodies.join(QString()).contains(lost));
    }

    // A note whose payload file is gone from the server is set aside on the home that has not
    // got it yet; the other notes still reach that home, and its own changes still go out.
    void aNoteWhosePayloadIsGoneFromTheServerIsSetAside()
    {
        test::FakeClock clock(Date(700'000'000));
        const QString folder = m_server->baseUrl() + u"Talvor"_s;
        Home laptop(folder, clock);
        laptop.create(u"lost"_s, u"<div>Its payload goes missing</div>"_s);
        laptop.create(u"kept"_s, u"<div>Still here</div>"_s);
        QVERIFY(waitForTask(laptop.sync->sync(laptop.store)));

        NotesSyncRecord lost;
        for (const NotesSyncRecord &record : waitForTask(laptop.store.loadEnvelope())->syncRecords()) {
            if (record.id == u"lost"_s)
                lost = record;
        }
        // The payload file on the server is found by its content: its name is the SHA-256 of the
        // record's payload, taken here from the laptop's own record. The search covers the
        // subfolders, so the test need not know the folder layout.
        const QString digest = sha256Hex(NotesCloudRecord::payload(lost));
        QDirIterator assets(m_serverFolder->path(), {digest}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(assets.hasNext());
        QVERIFY(QFile::remove(assets.next()));

        // Made only after the file is gone, so this home starts empty and has to ask the server
        // for both of the laptop's notes.
        Home desktop(folder, clock);
        desktop.create(u"mine"_s, u"<div>From the desktop</div>"_s);
        auto pass = waitForTask(desktop.sync->sync(desktop.store));
        QVERIFY2(pass, pass ? "" : qPrintable(cloudSyncErrorMessage(pass.error())));
        // One missing payload does not fail the pass; the status text is what reports it.
        QVERIFY(pass->statusText && pass->statusText->contains(u"need attention"_s));
        QCOMPARE(desktop.bodies(), (QStringList{u"<div>From the desktop</div>"_s, u"<div>Still here</div>"_s}));
        QVERIFY(waitForTask(laptop.sync->sync(laptop.store)));
        // The laptop still has its own "lost", besides "kept" and the desktop's "mine", which
        // shows that the desktop's note went out in the same pass that set "lost" aside.
        QCOMPARE(laptop.bodies().size(), 3);
    }

private:
    std::optional<QTemporaryDir> m_serverFolder;
    std::optional<test::WebDavServer> m_server;
};

TALVOR_TEST_MAIN(NotesSyncOverWebDavTest)
#include "tst_notessyncoverwebdav.moc"
