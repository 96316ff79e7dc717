/*
 * Runs complete planning syncs between two independent homes over a real Apache WebDAV server and
 * checks that their stores end up with equal payloads. Each home has its own folder, store and
 * connection, so the server's folder is the only thing they share. Changes enter through import(),
 * travel with sync.start() and are compared through payloads(). Both tests are skipped when Apache
 * is not installed or does not start.
 */
#include "platform/webdav/WebDavCloudContainer.h"
#include "tests/planning/sync/PlanningSyncFixtures.h"
#include "tests/support/TestMain.h"
#include "tests/support/WebDavServers.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// One home: its planning store and its own connection to the WebDAV account.
class Home {
public:
    // The initialisers depend on the declaration order below: the folder first, then container and
    // store inside it, then the sync that refers to both.
    explicit Home(const QString &folderURL)
        : container(open(folderURL, m_folder.path() + u"/assets"_s)),
          store(m_folder.path() + u"/planning"_s),
          sync(store, *container, BundleInfo::main())
    {
        // An empty batch with the flag set that import() leaves false. It is applied once for each
        // home, before any records are imported or synced.
        PlanningImportBatch migrated{{}, {}, {}, newUuidText(), true, {}};
        if (!waitForTask(store.applyRecords(migrated)))
            qFatal("the migration was refused");
    }

    void import(const QList<PlanningStoreEntry> &records)
    {
        PlanningImportBatch batch{records, {}, {}, newUuidText(), false, {}};
        if (!waitForTask(store.applyRecords(batch)))
            qFatal("the import was refused");
    }
    // Names of the entries still waiting to be sent; an empty list means that the cloud has
    // confirmed everything.
    QStringList dirtyNames()
    {
        QStringList names;
        for (const PlanningStoreEntry &entry : waitForTask(store.load()).value().records) {
            if (entry.dirty)
                names.append(entry.name);
        }
        return names;
    }
    // Leaves out dirty marks and system fields, so two homes compare equal when their content
    // agrees, whatever their bookkeeping says.
    QMap<QString, QByteArray> payloads()
    {
        QMap<QString, QByteArray> byName;
        for (const PlanningStoreEntry &entry : waitForTask(store.load()).value().records)
            byName.insert(entry.name, entry.payload);
        return byName;
    }

private:
    // Static because it runs while the home is still being constructed. The user and password must
    // match those the tests give the server.
    static std::unique_ptr<WebDavCloudContainer> open(const QString &folderURL, const QString &assets)
    {
        WebDavCloudContainerOptions options;
        options.identifier = containerIdentifier;
        options.endpoint.folderURL = QUrl(folderURL);
        options.endpoint.user = u"anna"_s;
        options.endpoint.password = u"secret"_s;
        options.assetFolder = assets;
        return std::move(WebDavCloudContainer::open(options)).value();
    }

    // Must stay above the public members: they keep files in this folder, so it has to be created
    // before them and removed after them.
    QTemporaryDir m_folder;

public:
    std::unique_ptr<WebDavCloudContainer> container;
    PlanningStore store;
    PlanningCloudSync sync;
};

// Both homes run a sync at the same moment; the failures' texts, empty when both went through.
QStringList syncBothAtOnce(Home &one, Home &other)
{
    // Both tasks are created before either is waited for. Waiting for the first before starting
    // the second would turn this into two runs in a row.
    QCoro::Task<Result<void, PlanningSyncError>> first = one.sync.start();
    QCoro::Task<Result<void, PlanningSyncError>> second = other.sync.start();
    QStringList failures;
    // Tasks can only be moved, so the loop goes over pointers and moves each one into the wait.
    for (auto *task : {&first, &second}) {
        const Result<void, PlanningSyncError> result = waitForTask(std::move(*task));
        if (!result)
            failures.append(result.error().description());
    }
    return failures;
}

} // namespace

class PlanningSyncOverWebDavTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Links and schedules planned on two computers at once meet on both through one server.
    void twoHomesShareLinksAndSchedulesBothWays()
    {
        QTemporaryDir serverFolder;
        WebDavServer server(WebDavServer::Kind::Apache, serverFolder.path(), u"anna"_s, u"secret"_s);
        // Server and folder are declared before the homes and so outlive them.
        if (!WebDavServer::isInstalled(WebDavServer::Kind::Apache) || !server.start())
            QSKIP("apache2 is not installed or did not start");
        Home laptop(server.baseUrl() + u"Talvor"_s);
        Home desktop(server.baseUrl() + u"Talvor"_s);

        // Both computers plan a block for reminder-R1, with revisions 1 and 2, so they compete for
        // the record slot2-reminder-R1. The other entries don't collide.
        laptop.import({objectEntry(u"reminder-R1"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)}),
                       entryOf(link(u"L1"_s, u"reminder-R1"_s, u"note-N1"_s), PlanningRecordTypes::link)});
        desktop.import({objectEntry(u"reminder-R2"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(2)}),
                        entryOf(link(u"L2"_s, u"reminder-R2"_s, u"note-N2"_s), PlanningRecordTypes::link)});
        // A home may fetch before the other has sent, and a merged block has to be sent again, so
        // one round need not be enough. None of the three may report a failure.
        QCOMPARE(syncBothAtOnce(laptop, desktop), QStringList());
        QCOMPARE(syncBothAtOnce(laptop, desktop), QStringList());
        QCOMPARE(syncBothAtOnce(laptop, desktop), QStringList());

        // Three entries from each home make six, and the shared block brings them down to five.
        const QMap<QString, QByteArray> shared = laptop.payloads();
        QCOMPARE(desktop.payloads(), shared);
        // Both links, both objects and one block holding both computers' revisions.
        QCOMPARE(shared.size(), 5);
        const auto slot = decodeCanonical<PlanningSlotV2>(shared.value(u"slot2-reminder-R1"_s));
        QVERIFY(slot);
        QCOMPARE(revisionIDs(slot->revisions), uuids({1, 2}));
    }

    // While the server is away a home keeps working: its changes stay pending, the run fails
    // with a failure that waits, and the next run once the server is back sends them.
    void anOfflineHomeKeepsItsChangesAndSendsThemLater()
    {
        QTemporaryDir serverFolder;
        WebDavServer server(WebDavServer::Kind::Apache, serverFolder.path(), u"anna"_s, u"secret"_s);
        if (!WebDavServer::isInstalled(WebDavServer::Kind::Apache) || !server.start())
            QSKIP("apache2 is not installed or did not start");
        Home laptop(server.baseUrl() + u"Talvor"_s);
        Home desktop(server.baseUrl() + u"Talvor"_s);
        // Both homes sync once while the server is up, so the later failure can only come from its
        // absence.
        QVERIFY(waitForTask(laptop.sync.start()));
        QVERIFY(waitForTask(desktop.sync.start()));

        server.stop();
        laptop.import({objectEntry(u"reminder-R9"_s), timeBlockEntry(u"reminder-R9"_s, {revisionV2(9)})});
        const Result<void, PlanningSyncError> offline = waitForTask(laptop.sync.start());
        QVERIFY(!offline);
        // A cloud code must be present before the next line dereferences it. It also shows that
        // the cloud caused the failure and not a planning rule.
        QVERIFY(offline.error().cloudCode());
        QVERIFY(CloudError::make(*offline.error().cloudCode()).isRetryable());
        // The object and its block, both still waiting after the failed run.
        QCOMPARE(laptop.dirtyNames().size(), 2);

        // The homes keep the address they were opened with, so the server has to come back under
        // the same one with its folder intact.
        QVERIFY(server.start());
        // The same sync object is used again: a failure that can be retried must not outlast its
        // run.
        QVERIFY(waitForTask(laptop.sync.start()));
        QVERIFY(laptop.dirtyNames().isEmpty());
        // The desktop has to run after the laptop, or there would be nothing new to fetch.
        QVERIFY(waitForTask(desktop.sync.start()));
        QCOMPARE(desktop.payloads(), laptop.payloads());
    }
};

TALVOR_TEST_MAIN(PlanningSyncOverWebDavTest)
#include "tst_planningsyncoverwebdav.moc"
