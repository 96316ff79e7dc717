/*
 * Runs planning sync from end to end between simulated computers that share one local cloud
 * container in a temporary folder. A test imports local changes, runs a device's sync and then
 * inspects its store, the batches it sent or the cloud as a separate connection sees it. Races and
 * interruptions come from a hook that the interposed container calls before each cloud operation,
 * so another device can act, or the user can sign out, in the middle of a run. The cases fall into
 * normal convergence, stops that a later run recovers from, and blocks that stay in the store.
 * Outcomes are compared as English texts, which depends on the language set before each test.
 */
#include "localization/Localization.h"
#include "planning/preview/LivePlanningText.h"
#include "tests/planning/sync/PlanningSyncFixtures.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

// These types are used as columns of the data-driven tests below.
Q_DECLARE_METATYPE(talvor::test::RawRecordFlaws)
Q_DECLARE_METATYPE(talvor::PlanningStoreEntry)
Q_DECLARE_METATYPE(talvor::CloudZoneDeletion::Reason)

namespace {

// The name under which the fixture's time block for reminder-R1 is kept, both as key in the store
// and as record name in the cloud.
const QString timeBlockR1 = u"slot2-reminder-R1"_s;

// Gives one comparable text for success and failure, so a failed comparison shows the actual error
// message.
QString outcome(const Result<void, PlanningSyncError> &result)
{
    return result ? u"success"_s : result.error().description();
}

QString english(const LivePlanningText &text)
{
    return text.english.toString();
}

// Keeps just names and payloads, so two stores can be compared without their dirty marks and
// system fields.
QMap<QString, QByteArray> payloads(const PlanningStoreState &state)
{
    QMap<QString, QByteArray> byName;
    for (const PlanningStoreEntry &entry : state.records)
        byName.insert(entry.name, entry.payload);
    return byName;
}

// Decodes the kept time block, so the tests can compare which revisions survived a merge without
// depending on the encoded bytes.
QStringList revisionsOf(const PlanningStoreState &state, const QString &name)
{
    const auto slot = decodeCanonical<PlanningSlotV2>(state.records.value(name).payload);
    if (!slot)
        qFatal("not a time block");
    return revisionIDs(slot->revisions);
}

QList<PlanningStoreEntry> objectEntries(int count)
{
    QList<PlanningStoreEntry> entries;
    // Numbers are padded to four digits, as in reminder-R0007, so sorting the names as text gives
    // the same order as counting.
    for (int i = 0; i < count; ++i)
        entries.append(objectEntry(u"reminder-R%1"_s.arg(i, 4, 10, QLatin1Char('0'))));
    return entries;
}

QStringList namesOf(const QList<PlanningStoreEntry> &entries)
{
    QStringList names;
    for (const PlanningStoreEntry &entry : entries)
        names.append(entry.name);
    return names;
}

// The zones as a sync without a verification namespace uses them: objects are in the first,
// second-version time blocks in the second.
const CloudZoneID relationships{u"TalvorRelationshipsV1"_s};
const CloudZoneID timeBlocksV2{u"TalvorTimeBlocksV2"_s};

} // namespace

class PlanningCloudSyncTest : public QObject {
    Q_OBJECT

private:
    // The system's temporary folder for this test, where runs put their upload folders.
    QTemporaryDir m_temporary;
    // Optional so that init() can replace it: each test and each data row starts with an empty
    // cloud. The second folder takes the assets and payload files of the other program.
    std::optional<QTemporaryDir> m_cloud;
    std::optional<QTemporaryDir> m_raw;

    // Each call makes a new computer with an empty store on the same cloud, so two calls give two
    // devices that know nothing of each other until they sync.
    std::unique_ptr<SyncDevice> device(const BundleInfo &bundle = BundleInfo::main(), bool migrated = true)
    {
        return std::make_unique<SyncDevice>(m_cloud->path(), bundle, migrated);
    }
    // Another program's connection to the same cloud.
    std::unique_ptr<LocalCloudContainer> otherProgram() { return openCloud(m_cloud->path(), m_raw->path()); }

private Q_SLOTS:
    // Redirects QDir::temp() to a private folder before any run, so the upload folders counted
    // below can only come from this test program. The folder itself was made when the test object
    // was constructed, before the redirection.
    void initTestCase() { qputenv("TMPDIR", QFile::encodeName(m_temporary.path())); }

    void init()
    {
        m_cloud.emplace();
        m_raw.emplace();
        // Expected errors are compared with English texts, so the language must not depend on the
        // machine.
        Localization::shared().setLanguage(Localization::Language::English);
    }

    void firstRunBindsPreparesAndUploads()
    {
        auto a = device();
        a->import({objectEntry(u"reminder-R1"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)})});
        // What the upload folder holds while the records are sent.
        QStringList folders;
        QStringList files;
        QFileDevice::Permissions permissions;
        // The folder exists only while a run is under way, so it has to be examined from inside
        // the run, just before the records are sent.
        a->cloud.before = [&](CloudOperation operation) {
            if (operation != CloudOperation::ModifyRecords)
                return;
            folders = QDir::temp().entryList({u"planning-upload-*"_s}, QDir::Dirs);
            // With any other number of folders the details stay empty, and the count check after
            // the run reports the problem.
            if (folders.size() == 1) {
                files = QDir(QDir::temp().filePath(folders[0])).entryList(QDir::Files);
                permissions = QFileInfo(QDir::temp().filePath(folders[0])).permissions();
            }
        };
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(folders.size(), 1);
        // The prefix "planning-upload-" has 16 characters; what follows it must be a UUID.
        QVERIFY(isUuidText(folders[0].mid(16)));
        // 0700: everything for the owner (who is the user), nothing for others.
        QCOMPARE(int(permissions), 0x7700);
        QCOMPARE(files.size(), 2);
        // One payload file for each of the two records. Removing the 5 characters of ".json" must
        // leave a UUID.
        for (const QString &file : files)
            QVERIFY(file.endsWith(u".json") && isUuidText(file.chopped(5)));

        const PlanningStoreState state = a->state();
        const QString user = a->cloud.userRecordID().value().recordName;
        QCOMPARE(state.account, PlanningCloudRecords::accountID(user));
        QCOMPARE(state.knownZones, (QSet<QString>{u"TalvorRelationshipsV1"_s, u"TalvorTimeBlocksV1"_s,
                                                  u"TalvorTimeBlocksV2"_s, u"TalvorPlanningExtensionsV1"_s}));
        QVERIFY(state.engineState.has_value());
        QVERIFY(a->dirtyNames().isEmpty());
        // The system fields from the confirmed upload are kept, so a later change goes out as an
        // update and not as a new record.
        for (const PlanningStoreEntry &entry : state.records)
            QVERIFY(entry.systemFields.has_value());
        QVERIFY(!a->sync.isRunning());

        // What the other device sees is the payload as the store keeps it.
        const auto other = otherProgram();
        // Read through a separate connection, so this shows what reached the container and not
        // something held by the device's own.
        const CloudRecord uploaded =
            other->privateCloudDatabase().fetchRecord(CloudRecordID{timeBlockR1, timeBlocksV2}).value();
        QCOMPARE(uploaded.asset(u"payload"_s)->readUpTo(1000).value(), state.records.value(timeBlockR1).payload);
        QCOMPARE(uploaded.int64(u"schemaVersion"_s).value(), 2);

        // The upload folder is gone with the run.
        QCOMPARE(QDir::tempPath(), m_temporary.path());
        // An empty list proves the removal only because the check above shows that this is the
        // folder the runs use.
        QVERIFY(QDir::temp().entryList({u"planning-upload-*"_s}, QDir::Dirs).isEmpty());
    }

    void twoDevicesConverge()
    {
        auto a = device();
        auto b = device();
        // A uploads first. B then fetches A's records, merges its own revision of the block and
        // uploads the result, which A picks up in its second run.
        a->import({objectEntry(u"reminder-R1"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)}), objectEntry(u"reminder-R2"_s)});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        // B planned the same reminder on its own before it ever synced.
        b->import({objectEntry(u"reminder-R3"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(2)})});
        QCOMPARE(outcome(b->runSync()), u"success"_s);
        QCOMPARE(outcome(a->runSync()), u"success"_s);

        QCOMPARE(payloads(a->state()), payloads(b->state()));
        // The two revisions were made independently, so the merge keeps both instead of letting
        // one device win.
        QCOMPARE(revisionsOf(a->state(), timeBlockR1), uuids({1, 2}));

        // Edits on both: B moves the block, A adds a reminder.
        b->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1), revisionV2(2), revisionV2(3, {1, 2})})});
        a->import({objectEntry(u"reminder-R4"_s)});
        // Three runs are needed: A sends its new object, B fetches it and sends the block, and A
        // fetches the block.
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(outcome(b->runSync()), u"success"_s);
        QCOMPARE(outcome(a->runSync()), u"success"_s);

        QCOMPARE(payloads(a->state()), payloads(b->state()));
        QCOMPARE(revisionsOf(b->state(), timeBlockR1), uuids({1, 2, 3}));
        // Objects R1 to R4 and the one time block that both devices share.
        QCOMPARE(a->state().records.size(), 5);
        QVERIFY(a->dirtyNames().isEmpty());
        QVERIFY(b->dirtyNames().isEmpty());
    }

    void conflictOnSendTakesTheServerVersionThroughTheStore()
    {
        auto a = device();
        auto b = device();
        // Both devices start from the server's copy with revision 1, so each edit below builds on
        // the same change tag.
        a->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)})});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(outcome(b->runSync()), u"success"_s);

        a->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1), revisionV2(3, {1})})});
        b->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1), revisionV2(4, {1})})});
        // A uploads its edit after B fetched and before B sends.
        bool raced = false;
        b->cloud.before = [&](CloudOperation operation) {
            // Only the first send is raced. Without the flag, A would run again before B's second
            // attempt as well.
            if (operation != CloudOperation::ModifyRecords || raced)
                return;
            raced = true;
            // A check macro would merely return from this lambda, so a failure here ends the
            // program instead.
            if (!a->runSync())
                qFatal("the other device could not sync");
        };
        QCOMPARE(outcome(b->runSync()), u"success"_s);
        QVERIFY(raced);
        // Refused once, merged with the server's version, then sent again.
        QCOMPARE(b->cloud.sentBatches(), (QList<QStringList>{{timeBlockR1}, {timeBlockR1}}));
        // Revision 3 came from A through the refused send and revision 4 was B's own; neither is
        // lost, and the shared revision 1 appears once.
        QCOMPARE(revisionsOf(b->state(), timeBlockR1), uuids({1, 3, 4}));
        QVERIFY(b->dirtyNames().isEmpty());

        b->cloud.before = nullptr;
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(payloads(a->state()), payloads(b->state()));
        QVERIFY(a->dirtyNames().isEmpty());
    }

    void moreThanAHundredPendingGoInBatches()
    {
        auto a = device();
        const QList<PlanningStoreEntry> entries = objectEntries(250);
        a->import(entries);
        QCOMPARE(outcome(a->runSync()), u"success"_s);

        QStringList names = namesOf(entries);
        names.sort();
        // The 250 records go out sorted by name in requests of 100, 100 and 50, with none repeated
        // or left out.
        QCOMPARE(a->cloud.sentBatches(), (QList<QStringList>{names.mid(0, 100), names.mid(100, 100), names.mid(200)}));
        QVERIFY(a->dirtyNames().isEmpty());

        auto b = device();
        QCOMPARE(outcome(b->runSync()), u"success"_s);
        QCOMPARE(payloads(b->state()), payloads(a->state()));
    }

    void pendingLeftAfterThreeRoundsWaitsForTheNextRun()
    {
        auto a = device();
        a->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)})});
        // The block changes again while each upload of it is under way.
        int edits = 0;
        // The first round sends revision 1 while 101 is being added, the second sends 101 while
        // 102 arrives, and the third sends 102 while 103 arrives. Each import adds to the stored
        // block and marks it dirty again.
        a->cloud.before = [&](CloudOperation operation) {
            if (operation != CloudOperation::ModifyRecords)
                return;
            ++edits;
            a->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1), revisionV2(100 + edits, {1})})});
        };
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        // The run gives up after three rounds and still counts as a success. The limit keeps a
        // record that changes constantly from holding the run forever.
        QCOMPARE(edits, 3);
        QCOMPARE(a->dirtyNames(), QStringList{timeBlockR1});
        // An edit made during an upload must not discard the system fields of the confirmed
        // version. The next run relies on them to send an update that goes through in a single
        // batch.
        QVERIFY(a->state().records.value(timeBlockR1).systemFields.has_value());

        a->cloud.before = nullptr;
        a->cloud.clearSentBatches();
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(a->cloud.sentBatches(), QList<QStringList>{{timeBlockR1}});
        QVERIFY(a->dirtyNames().isEmpty());

        auto b = device();
        QCOMPARE(outcome(b->runSync()), u"success"_s);
        // Another device gets every edit, including the one that had to wait for the second run.
        QCOMPARE(revisionsOf(b->state(), timeBlockR1), uuids({1, 101, 102, 103}));
    }

    void signOutAndAccountSwitchStopWithoutBlocking()
    {
        auto a = device();
        a->import({objectEntry(u"reminder-R1"_s)});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        const QString user = a->cloud.userRecordID().value().recordName;
        // The account the store is bound to. It must survive both the sign-out and the visit of
        // another user.
        const std::optional<QString> bound = a->state().account;

        QVERIFY(a->cloud.local().signOut());
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::signInRequired));

        QVERIFY(a->cloud.local().signIn(u"someone-else"_s));
        // A change made while the wrong user is signed in stays in the store and goes up once the
        // bound user is back.
        a->import({objectEntry(u"reminder-R2"_s)});
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::accountChanged));
        QCOMPARE(a->state().account, bound);
        // These stops are not recorded in the store: signing in again is enough for sync to
        // continue, unlike the removals tested further down.
        QVERIFY(!a->state().blockedReason);
        // Nothing went to the other account.
        QVERIFY(!a->cloud.local().privateCloudDatabase().fetchZone(relationships));

        QVERIFY(a->cloud.local().signIn(user));
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QVERIFY(a->dirtyNames().isEmpty());

        // Signed out while an upload is under way.
        a->import({objectEntry(u"reminder-R3"_s)});
        // Signing out from the hook makes the account vanish after the run has passed its account
        // check and before the records are saved.
        a->cloud.before = [&](CloudOperation operation) {
            if (operation == CloudOperation::ModifyRecords)
                QVERIFY(a->cloud.local().signOut().hasValue());
        };
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::signInRequired));
        QVERIFY(!a->state().blockedReason);
        // R3 was not confirmed, so it must stay marked for sending. The earlier records are
        // already settled.
        QCOMPARE(a->dirtyNames(), QStringList{u"object-reminder-R3"_s});

        a->cloud.before = nullptr;
        QVERIFY(a->cloud.local().signIn(user));
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QVERIFY(a->dirtyNames().isEmpty());
    }

    void withoutEntitlementsSignInIsRequired()
    {
        // A bundle description without any entries, and therefore without the entitlements that
        // sync looks for.
        const BundleInfo unentitled{QJsonObject{}};
        auto a = device(unentitled);
        a->import({objectEntry(u"reminder-R1"_s)});
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::signInRequired));
        const Result<QString, PlanningSyncError> account = waitForTask(a->sync.accountID());
        QVERIFY(!account);
        QVERIFY(account.error().is(PlanningError::SignInRequired));
        // The refusal comes before any account is bound to the store.
        QVERIFY(!a->state().account);
    }

    void migrationMustFinishFirst()
    {
        // This store has not been told that the migration of legacy data is complete, so the
        // import is accepted but sync has to hold back.
        auto a = device(BundleInfo::main(), false);
        a->import({objectEntry(u"reminder-R1"_s)});
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::migrationPending));
        // The account is already bound when the run stops, but no zone has been made in the cloud
        // yet.
        QVERIFY(a->state().account.has_value());
        const Result<CloudRecordZone, CloudError> zone = otherProgram()->privateCloudDatabase().fetchZone(relationships);
        QVERIFY(!zone);
        // The exact code matters: any other error would not prove that the zone is missing.
        QCOMPARE(zone.error().code, CloudErrorCode::ZoneNotFound);
    }

    void aRunInProgressIsLeftAlone()
    {
        auto a = device();
        a->import({objectEntry(u"reminder-R1"_s)});
        QCoro::Task<Result<void, PlanningSyncError>> first = a->sync.start();
        // The first call has run up to its first wait and is suspended there. The second finds it
        // in progress and finishes at once with success, without waiting for it.
        QCoro::Task<Result<void, PlanningSyncError>> second = a->sync.start();
        QVERIFY(second.isReady());
        QVERIFY(a->sync.isRunning());
        QCOMPARE(outcome(waitForTask(std::move(second))), u"success"_s);
        QCOMPARE(outcome(waitForTask(std::move(first))), u"success"_s);
        // One batch in total shows that the second call sent nothing of its own.
        QCOMPARE(a->cloud.sentBatches().size(), 1);
    }

    void cancellationEndsTheRun()
    {
        auto a = device();
        a->import({objectEntry(u"reminder-R1"_s)});
        a->cloud.before = [&](CloudOperation operation) {
            // Cancelling during zone preparation stops the run before it has sent the record.
            if (operation == CloudOperation::FetchZone)
                a->sync.cancel();
        };
        const Result<void, PlanningSyncError> cancelled = a->runSync();
        QVERIFY(!cancelled);
        QCOMPARE(cancelled.error().cloudCode(), CloudErrorCode::OperationCancelled);
        // The running mark must be cleared on this path too. Otherwise the next start would take
        // the run for one still in progress and return success without doing anything.
        QVERIFY(!a->sync.isRunning());

        a->cloud.before = nullptr;
        QCOMPARE(outcome(a->runSync()), u"success"_s);
    }

    // A failure before the engine's first call keeps the engine; one from there on drops it, and
    // the next run builds a new one from the engine state the store holds. A state that cannot
    // be read shows which of the two happened.
    void aLateFailureRebuildsTheEngineFromTheStore_data()
    {
        QTest::addColumn<CloudOperation>("failing");
        QTest::addColumn<bool>("rebuilt");
        // Zone preparation comes before the engine's first call, so this failure leaves the engine
        // in place; the other two operations are made by the engine itself.
        QTest::newRow("zone preparation") << CloudOperation::FetchZone << false;
        QTest::newRow("fetch of changes") << CloudOperation::FetchDatabaseChanges << true;
        QTest::newRow("send") << CloudOperation::ModifyRecords << true;
    }

    void aLateFailureRebuildsTheEngineFromTheStore()
    {
        QFETCH(CloudOperation, failing);
        QFETCH(bool, rebuilt);
        auto a = device();
        // A complete run first, so that an engine is already in memory when the failure comes.
        QCOMPARE(outcome(a->runSync()), u"success"_s);

        a->import({objectEntry(u"reminder-R1"_s)});
        a->cloud.local().faults().add(CloudFault{failing, CloudErrorCode::NetworkFailure});
        const Result<void, PlanningSyncError> failed = a->runSync();
        QVERIFY(!failed);
        QCOMPARE(failed.error().cloudCode(), CloudErrorCode::NetworkFailure);

        // Plants an engine state that cannot be decoded. An engine still in memory does not read
        // it, whereas a newly built one must.
        QVERIFY(waitForTask(a->store.modify([](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
            state.engineState = QByteArray("not an engine state");
            return true;
        })));
        const Result<void, PlanningSyncError> next = a->runSync();
        // The run succeeds with the kept engine and uploads the pending object. With a rebuilt
        // engine it fails, and the decoding error below proves that the stored state was read.
        QCOMPARE(bool(next), !rebuilt);
        if (rebuilt)
            QVERIFY(std::holds_alternative<CloudDecodingError>(next.error().cause));
        else
            QVERIFY(a->dirtyNames().isEmpty());
    }

    // What a crash loses of the confirmations and the engine's state kept back: the next
    // program sends or fetches those records again and settles them with the server's version.
    void lostConfirmationsAreSettledByTheNextRun()
    {
        auto a = device();
        a->import({objectEntry(u"reminder-R1"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)})});
        // A copy from before the upload: the entries are still dirty and have no system fields.
        const PlanningStoreState beforeUpload = a->state();
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        // Putting the copy back leaves the cloud ahead of the store, which now believes that
        // nothing has been sent.
        QVERIFY(waitForTask(a->store.save(beforeUpload)));

        // A second sync object on the same store and container stands for the restarted program.
        // It has no engine in memory and must start from what the store holds.
        PlanningCloudSync restarted(a->store, a->cloud, BundleInfo::main());
        QVERIFY(waitForTask(restarted.start()));
        QVERIFY(a->dirtyNames().isEmpty());

        // The system fields kept now are the server's: a change goes up without a conflict.
        const PlanningStoreEntry changed = timeBlockEntry(u"reminder-R1"_s, {revisionV2(1), revisionV2(2, {1})});
        a->import({changed});
        a->cloud.clearSentBatches();
        QVERIFY(waitForTask(restarted.start()));
        // A single batch means the server accepted the change at the first attempt. A conflict
        // would have shown the same name in two batches.
        QCOMPARE(a->cloud.sentBatches(), QList<QStringList>{{changed.name}});
        QVERIFY(a->dirtyNames().isEmpty());
        const CloudRecord uploaded = otherProgram()
                                         ->privateCloudDatabase()
                                         .fetchRecord(CloudRecordID{changed.name, CloudZoneID{u"TalvorTimeBlocksV2"_s}})
                                         .value();
        QCOMPARE(uploaded.asset(u"payload"_s)->readUpTo(1000).value(), changed.payload);
    }

    void verificationNamespaceKeepsZonesOfItsOwn()
    {
        // The namespace becomes part of the zone names, so these records live beside the normal
        // zones in the same account.
        const QUuid verification = QUuid::createUuid();
        SyncDevice checking(m_cloud->path(), BundleInfo::main(), true, verification);
        checking.import({objectEntry(u"reminder-R1"_s)});
        QCOMPARE(outcome(checking.runSync()), u"success"_s);
        const QString zone = u"TalvorPlanningVerification-"_s + uuidText(verification) + u"-TalvorRelationshipsV1"_s;
        QVERIFY(checking.state().knownZones.contains(zone));
        QVERIFY(otherProgram()->privateCloudDatabase().fetchRecord(CloudRecordID{u"object-reminder-R1"_s, CloudZoneID{zone}}));

        // A normal sync neither sees nor touches them.
        auto normal = device();
        QCOMPARE(outcome(normal->runSync()), u"success"_s);
        // Empty although both syncs use the same account and the same cloud folder, because the
        // normal one looks just at its own zones.
        QVERIFY(normal->state().records.isEmpty());
    }

    void zoneRemovedByTheOtherDevice_data()
    {
        QTest::addColumn<CloudZoneDeletion::Reason>("reason");
        QTest::newRow("deleted by a program") << CloudZoneDeletion::Reason::Deleted;
        QTest::newRow("removed by the user") << CloudZoneDeletion::Reason::Purged;
    }

    void zoneRemovedByTheOtherDevice()
    {
        QFETCH(CloudZoneDeletion::Reason, reason);
        auto a = device();
        auto b = device();
        a->import({objectEntry(u"reminder-R1"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)})});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(outcome(b->runSync()), u"success"_s);

        const auto other = otherProgram();
        // The user's removal goes through the container, a program's through the database. Both
        // must stop the other device in the same way.
        if (reason == CloudZoneDeletion::Reason::Purged)
            QVERIFY(other->purgeZone(timeBlocksV2));
        else
            QVERIFY(other->privateCloudDatabase().deleteZone(timeBlocksV2));
        // B has a change waiting for the removed zone, so a sync that simply prepared its zones
        // again would recreate it and upload.
        b->import({timeBlockEntry(u"reminder-R1"_s, {revisionV2(1), revisionV2(2, {1})})});
        // The second run must stop as well; one that recreated the zone after the first refusal
        // would pass a single check.
        for (int run = 0; run < 2; ++run)
            QCOMPARE(outcome(b->runSync()), english(LivePlanningTexts::cloudRecordsRemoved));
        // Not made again over the removal, and the local data is all there.
        QVERIFY(!other->privateCloudDatabase().fetchZone(timeBlocksV2));
        // The refused run takes nothing away: both the revision from the cloud and the unsent one
        // are still in the store.
        QCOMPARE(revisionsOf(b->state(), timeBlockR1), uuids({1, 2}));
    }

    void zoneRemovedDuringTheFetchBlocksSync()
    {
        auto a = device();
        a->import({objectEntry(u"reminder-R1"_s), timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)})});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        const auto other = otherProgram();
        // Zone preparation has already succeeded when the zone disappears, so it is the fetch that
        // has to notice the removal.
        a->cloud.before = [&](CloudOperation operation) {
            if (operation == CloudOperation::FetchDatabaseChanges)
                QVERIFY(other->privateCloudDatabase().deleteZone(timeBlocksV2).hasValue());
        };
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::cloudRecordsRemoved));
        // The reason is written to the store, so the next run stops with the same text and sends
        // nothing.
        QCOMPARE(a->state().blockedReason, english(LivePlanningTexts::cloudRecordsRemoved));

        a->cloud.before = nullptr;
        a->cloud.clearSentBatches();
        QCOMPARE(outcome(a->runSync()), english(LivePlanningTexts::cloudRecordsRemoved));
        QVERIFY(a->cloud.sentBatches().isEmpty());
    }

    void recordDeletedOnTheServerBlocksSync()
    {
        auto a = device();
        auto b = device();
        a->import({objectEntry(u"reminder-R1"_s), objectEntry(u"reminder-R2"_s)});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        QCOMPARE(outcome(b->runSync()), u"success"_s);

        // In one zone: a record added and another deleted.
        a->import({objectEntry(u"reminder-R3"_s)});
        QCOMPARE(outcome(a->runSync()), u"success"_s);
        const auto other = otherProgram();
        // Deleted behind both devices' backs. Planning sync does not take this as a wish to delete
        // the local copy; it stops instead.
        QVERIFY(other->privateCloudDatabase().modifyRecords({}, {CloudRecordID{u"object-reminder-R1"_s, relationships}},
                                                            CloudSavePolicy::AllKeys, false));

        const QString removed = english(LivePlanningTexts::cloudRecordsRemoved);
        QCOMPARE(outcome(b->runSync()), removed);
        const PlanningStoreState state = b->state();
        QCOMPARE(state.blockedReason, removed);
        // The deleted record stays in B's store. The record added to the same zone is not taken
        // over either, so the changes fetched with a deletion are not applied in part.
        QVERIFY(state.records.contains(u"object-reminder-R1"_s));
        QVERIFY(!state.records.contains(u"object-reminder-R3"_s));
        // The block holds until the store lifts it.
        QCOMPARE(outcome(b->runSync()), removed);
    }

    void fetchedRecordsThatDoNotFit_data()
    {
        QTest::addColumn<QList<PlanningStoreEntry>>("records");
        QTest::addColumn<RawRecordFlaws>("flaws");
        QTest::addColumn<QString>("outcome");

        // Three records each, with the flaw applied to the second, so every row also shows what
        // happens to the records before and after it.
        const QList<PlanningStoreEntry> objects{objectEntry(u"reminder-R1"_s), objectEntry(u"reminder-R2"_s),
                                                objectEntry(u"reminder-R3"_s)};
        const QList<PlanningStoreEntry> blocks{timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)}),
                                               timeBlockEntry(u"reminder-R2"_s, {revisionV2(2)}),
                                               timeBlockEntry(u"reminder-R3"_s, {revisionV2(3)})};
        const QString success = u"success"_s;
        const QString unsupported = english(LivePlanningTexts::unsupportedRecord);
        RawRecordFlaws wrongDigest;
        wrongDigest.digest = sha256Hex("something else");
        RawRecordFlaws upperCaseDigest;
        // Taken from the second object, the one that receives the flaw: the digest is correct
        // except for its case.
        upperCaseDigest.digest = sha256Hex(objects[1].payload).toUpper();
        RawRecordFlaws versionOne;
        // Each version is valid for the other kind of record, so the check has to depend on the
        // type and not on a range of known versions.
        versionOne.schemaVersion = 1;
        RawRecordFlaws versionTwo;
        versionTwo.schemaVersion = 2;
        RawRecordFlaws noVersion;
        noVersion.withoutSchemaVersion = true;
        QTest::newRow("wrong digest") << objects << wrongDigest << success;
        QTest::newRow("digest in upper case") << objects << upperCaseDigest << success;
        QTest::newRow("second-version time block of version 1") << blocks << versionOne << success;
        QTest::newRow("object of version 2") << objects << versionTwo << success;
        QTest::newRow("no schema version") << blocks << noVersion << success;

        // The link is placed in the extensions zone instead of the relationships zone where links
        // belong. This is refused as unsupported, while the flaws above lead to quarantine.
        const QList<PlanningStoreEntry> extensions{entryOf(edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), Types::identityAlias),
                                                   entryOf(link(u"L1"_s, u"reminder-A"_s, u"reminder-C"_s), Types::link),
                                                   entryOf(edge(2, u"sameObject"_s, u"reminder-C"_s, u"reminder-D"_s), Types::identityAlias)};
        RawRecordFlaws extensionsZone;
        extensionsZone.zoneBaseName = u"TalvorPlanningExtensionsV1"_s;
        QTest::newRow("link in the extensions zone") << extensions << extensionsZone << unsupported;
    }

    void fetchedRecordsThatDoNotFit()
    {
        QFETCH(QList<PlanningStoreEntry>, records);
        QFETCH(RawRecordFlaws, flaws);
        // Hides the helper function of the same name, which is why the calls below are written as
        // ::outcome.
        QFETCH(QString, outcome);
        auto a = device();
        // The first run also creates the zones, which must exist before the other program can save
        // into them.
        a->import({objectEntry(u"reminder-R0"_s)});
        QCOMPARE(::outcome(a->runSync()), u"success"_s);
        // Written by another program; the second one does not fit.
        const auto other = otherProgram();
        saveInCloud(other->privateCloudDatabase(),
                    {rawRecord(m_raw->path(), records[0]), rawRecord(m_raw->path(), records[1], flaws),
                     rawRecord(m_raw->path(), records[2])});

        QCOMPARE(::outcome(a->runSync()), outcome);
        const PlanningStoreState state = a->state();
        QVERIFY(state.records.contains(records[0].name));
        QVERIFY(!state.records.contains(records[1].name));
        // A record that fails its digest or version check is kept byte for byte under its name in
        // the quarantine and does not stop the run. Here records one and three arrive in the store
        // and the next run succeeds as well.
        if (outcome == u"success") {
            // Set aside untouched; the records around it are taken over and sync goes on.
            QCOMPARE(state.quarantine.value(records[1].name), QList<QByteArray>{records[1].payload});
            QVERIFY(state.records.contains(records[2].name));
            QVERIFY(!state.blockedReason);
            QCOMPARE(::outcome(a->runSync()), u"success"_s);
        } else {
            // An unsupported record stops the run where it stands: the first record is already
            // stored, the third is not taken over, and the reason is kept as a block.
            QVERIFY(state.quarantine.isEmpty());
            QVERIFY(!state.records.contains(records[2].name));
            QCOMPARE(state.blockedReason, outcome);
        }
    }
};

// As with every test class declared in a source file, the generated moc code is included after the
// class.
TALVOR_TEST_MAIN(PlanningCloudSyncTest)
#include "tst_planningcloudsync.moc"
