/*
 * Feeds hand-built cloud reports and batch requests straight to the sync delegate and checks what
 * reaches the planning store, the failure held by the session and the names in flight. QTest runs
 * init() and cleanup() around every table row, so each row gets a fresh folder, cloud, store and
 * session. Two outcomes are told apart throughout: a latched failure lives in the session, while a
 * blockedReason is written to the store. Tests fill the store through import(), act through
 * deliver() or nextRecordZoneChangeBatch(), then read back through state(), which flushes first.
 */
#include "localization/Localization.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/sync/PlanningSyncDelegate.h"
#include "planning/sync/PlanningSyncSession.h"
#include "platform/cloud/CloudSyncEngine.h"
#include "tests/planning/sync/PlanningSyncFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Lets the kind of account change travel as a table column from accountChanges_data() to the
// QFETCH in accountChanges().
Q_DECLARE_METATYPE(talvor::CloudAccountChangeEvent::Kind)

namespace {

// The relationships and time block zones stand for zones that planning sync owns. The notes zone
// stands for one it doesn't own, whose deletions must leave planning sync untouched.
const CloudZoneID relationshipsZone{u"TalvorRelationshipsV1"_s};
const CloudZoneID timeBlocksV2Zone{u"TalvorTimeBlocksV2"_s};
const CloudZoneID notes{u"TalvorDocumentsV1"_s};

// Expected texts are taken in English, which matches the failure descriptions only because init()
// switches the shared localization to English.
QString englishOf(const LivePlanningText &text)
{
    return text.english.toString();
}

// Pads the number to three digits, so 7 gives object-reminder-R007. With padding, name order
// equals number order up to 999, and the batch test relies on that when it expects the first
// hundred names.
QString nameOfObject(int number)
{
    return u"object-reminder-R%1"_s.arg(number, 3, 10, QLatin1Char('0'));
}

// Takes the bare reference without the "object-" prefix. The tests look the resulting entry up
// under nameOfObject() with the same number, so both must pad alike.
PlanningStoreEntry numberedObject(int number)
{
    return objectEntry(u"reminder-R%1"_s.arg(number, 3, 10, QLatin1Char('0')));
}

} // namespace

// The engine's reports and batch requests handed to planning sync one at a time, over a real
// store and a real cloud, with the account already proven.
class PlanningSyncEventsTest : public QObject {
    Q_OBJECT

private:
    // Optional so that init() can replace it for each row. It is declared first and therefore
    // destroyed last, after everything that keeps files inside it.
    std::optional<QTemporaryDir> m_folder;
    std::unique_ptr<LocalCloudContainer> m_cloud;
    std::unique_ptr<PlanningStore> m_store;
    // Session, delegate and engine each refer to the one before. Keep the declarations in this
    // order, so that destruction in reverse never leaves a reference to a dead object.
    std::unique_ptr<PlanningSyncSession> m_session;
    std::unique_ptr<PlanningSyncDelegate> m_delegate;
    std::unique_ptr<CloudSyncEngine> m_engine;

    QString path(const QString &name) const { return m_folder->path() + u'/' + name; }
    // The store as the engine call under test leaves it, with what sync kept back written.
    PlanningStoreState state()
    {
        // Loading without this flush could show the store as it was before the event, because the
        // session may still hold writes back.
        if (!m_session->store().flush())
            qFatal("what sync kept back was not written");
        return waitForTask(m_store->load()).value();
    }
    void save(const PlanningStoreState &state) { QVERIFY(waitForTask(m_store->save(state))); }
    void import(const QList<PlanningStoreEntry> &records)
    {
        // Every import goes under a new UUID, so repeated imports within one test, as in
        // failedSaves(), are separate batches. Imported entries start out dirty, which the
        // confirmation and batch tests depend on.
        QVERIFY(waitForTask(m_store->applyRecords(PlanningImportBatch{records, {}, {}, newUuidText(), false, {}})));
    }
    // The report goes directly to the delegate, and the engine is only the argument it expects.
    // Tests can look at the results as soon as this returns.
    void deliver(const CloudSyncEvent &event) { m_delegate->handleEvent(event, *m_engine); }
    // An empty string means that no failure is held, which is why the tables use QString() for
    // rows that must go through.
    QString latched() const { return m_session->failure() ? m_session->failure()->description() : QString(); }
    // Asks the cloud on each call, so after a signIn() it gives the new user and not the one the
    // session was started with.
    QString signedInUser() const { return m_cloud->userRecordID().value().recordName; }
    void startSession(bool accountKnown)
    {
        // With accountKnown false the session is left without an account, the state that one row
        // of accountChanges() needs. Otherwise it is bound to the user signed in at this moment.
        m_session = std::make_unique<PlanningSyncSession>(*m_store, *m_cloud, BundleInfo::main(), std::nullopt);
        if (accountKnown)
            m_session->setAccount(PlanningCloudRecords::accountID(signedInUser()));
        m_delegate = std::make_unique<PlanningSyncDelegate>(*m_session);
        m_engine = std::make_unique<CloudSyncEngine>(
            CloudSyncEngineConfiguration{.database = m_cloud->privateCloudDatabase(), .delegate = *m_delegate});
    }
    void endSession()
    {
        // The reverse of startSession(): the engine refers to the delegate, and the delegate to
        // the session.
        m_engine.reset();
        m_delegate.reset();
        m_session.reset();
    }
    // A record as the cloud returns it, in a file of the test.
    CloudRecord fromCloud(const PlanningStoreEntry &entry) { return rawRecord(path(u"raw"_s), entry); }

private Q_SLOTS:
    // The order matters: the folder must exist before the paths in it are used, and the session
    // comes last because it takes references to both store and cloud.
    void init()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        m_folder.emplace();
        QDir().mkpath(path(u"raw"_s));
        m_cloud = openCloud(path(u"cloud"_s), path(u"assets"_s));
        m_store = std::make_unique<PlanningStore>(path(u"planning"_s));
        startSession(true);
    }

    void cleanup()
    {
        // The session goes before the store and the cloud it refers to. The folder stays until the
        // next init() replaces it or the test object is destroyed.
        endSession();
        m_store.reset();
        m_cloud.reset();
    }

    void recordChanges_data()
    {
        // An empty optional means that the report carries no deletion at all.
        QTest::addColumn<std::optional<CloudZoneID>>("deletedIn");
        QTest::addColumn<bool>("failedBefore");
        QTest::addColumn<bool>("otherAccount");
        QTest::addColumn<int>("applied");
        QTest::addColumn<QString>("latched");
        QTest::addColumn<bool>("blocked");
        const QString removed = englishOf(LivePlanningTexts::cloudRecordsRemoved);
        const std::optional<CloudZoneID> none;
        QTest::newRow("modifications only") << none << false << false << 10 << QString() << false;
        // One deletion in a planning zone refuses the whole report: none of the ten modifications
        // beside it is applied, and the reason is also kept in the store.
        QTest::newRow("a deletion in a planning zone") << std::optional(relationshipsZone) << false << false << 0 << removed << true;
        QTest::newRow("a deletion in another zone") << std::optional(notes) << false << false << 10 << QString() << false;
        // The earlier failure stays as it was and the report is ignored. A failure set this way
        // does not block the store.
        QTest::newRow("after a failure") << none << true << false << 0 << englishOf(LivePlanningTexts::signInRequired) << false;
        QTest::newRow("another account signed in")
            << none << false << true << 0 << englishOf(LivePlanningTexts::accountChanged) << false;
    }

    void recordChanges()
    {
        QFETCH(std::optional<CloudZoneID>, deletedIn);
        QFETCH(bool, failedBefore);
        QFETCH(bool, otherAccount);
        QFETCH(int, applied);
        QFETCH(QString, latched);
        QFETCH(bool, blocked);
        if (failedBefore)
            m_session->setFailure(PlanningSyncError{PlanningError::SignInRequired});
        // Signing in after init() has bound the session makes the cloud's user differ from the
        // session's account, though no account event has been delivered.
        if (otherAccount)
            QVERIFY(m_cloud->signIn(u"someone-else"_s));

        CloudFetchedRecordZoneChangesEvent report;
        for (int i = 0; i < 10; ++i)
            report.modifications.append(fromCloud(numberedObject(i)));
        // The deletion is added to the same report as the modifications, so the test also shows
        // that they aren't applied before the deletion is noticed.
        if (deletedIn)
            report.deletions.append(CloudRecordDeletion{CloudRecordID{u"object-gone"_s, *deletedIn}, u"TalvorObjectV1"_s});
        deliver(report);

        QCOMPARE(state().records.size(), applied);
        QCOMPARE(this->latched(), latched);
        QCOMPARE(state().blockedReason.has_value(), blocked);
        // The store must keep the same wording that the session reports.
        if (blocked)
            QCOMPARE(*state().blockedReason, latched);
    }

    void savedRecordsAreConfirmedInOrder()
    {
        import({numberedObject(1), numberedObject(2), numberedObject(3)});
        // Objects 1 and 3 are marked as sent by this run, and 2 is left out on purpose. The value
        // 1 is what a batch records for a freshly imported entry, as
        // batchesHoldTheFirstHundredInScope() checks.
        m_session->inFlight().insert(nameOfObject(1), 1);
        m_session->inFlight().insert(nameOfObject(3), 1);
        CloudSentRecordZoneChangesEvent report;
        for (int i = 1; i <= 3; ++i)
            report.savedRecords.append(fromCloud(numberedObject(i)));
        deliver(report);

        const PlanningStoreState after = state();
        QVERIFY(!after.records.value(nameOfObject(1)).dirty);
        // Confirmation stores the system fields of the record that came back, besides clearing the
        // dirty mark.
        QCOMPARE(after.records.value(nameOfObject(1)).systemFields, report.savedRecords[0].encodedSystemFields());
        // The second was never sent by this run; the third comes after it.
        QVERIFY(after.records.value(nameOfObject(2)).dirty);
        // Object 3 was in flight and saved too, yet it stays dirty because handling stops at the
        // refused second record.
        QVERIFY(after.records.value(nameOfObject(3)).dirty);
        QCOMPARE(latched(), englishOf(LivePlanningTexts::unsupportedRecord));
        QCOMPARE(after.blockedReason, englishOf(LivePlanningTexts::unsupportedRecord));
        // Only the confirmed object has left the in-flight map, so the one after the refusal is
        // still listed.
        QCOMPARE(m_session->inFlight().keys(), QStringList{nameOfObject(3)});
    }

    void failedSaves_data()
    {
        // The codes are cast to CloudErrorCode in failedSaves(). Both lists run in parallel:
        // position i describes one failed save and whether its error brings the server's record,
        // so they need equal lengths.
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QList<bool>>("carryServerRecord");
        QTest::addColumn<int>("merged");
        QTest::addColumn<QString>("latched");
        QTest::addColumn<bool>("blocked");
        const QString removed = englishOf(LivePlanningTexts::cloudRecordsRemoved);
        const QString conflict = CloudError::make(CloudErrorCode::ServerRecordChanged).description();
        const QString network = CloudError::make(CloudErrorCode::NetworkFailure).description();
        QTest::newRow("two conflicts with the server's records") << QList<int>{14, 14} << QList<bool>{true, true} << 2 << QString() << false;
        // There is nothing to merge with, so the conflict itself becomes the failure. It ends the
        // run but does not block the store.
        QTest::newRow("conflict without the server's record") << QList<int>{14} << QList<bool>{false} << 0 << conflict << false;
        // A missing zone or item counts as records removed from the cloud, and that blocks the
        // store, unlike the network failure below.
        QTest::newRow("zone not found") << QList<int>{26} << QList<bool>{false} << 0 << removed << true;
        QTest::newRow("unknown item") << QList<int>{11} << QList<bool>{false} << 0 << removed << true;
        QTest::newRow("user deleted zone") << QList<int>{28} << QList<bool>{false} << 0 << removed << true;
        QTest::newRow("network failure") << QList<int>{4} << QList<bool>{false} << 0 << network << false;
        // The first conflict is merged before the missing zone stops the handling. The third could
        // be merged as well but is no longer reached, hence 1 and not 2.
        QTest::newRow("conflict, zone not found, conflict")
            << QList<int>{14, 26, 14} << QList<bool>{true, false, true} << 1 << removed << true;
    }

    void failedSaves()
    {
        QFETCH(QList<int>, codes);
        QFETCH(QList<bool>, carryServerRecord);
        QFETCH(int, merged);
        QFETCH(QString, latched);
        QFETCH(bool, blocked);
        CloudSentRecordZoneChangesEvent report;
        for (int i = 0; i < codes.size(); ++i) {
            const QString reference = u"reminder-R%1"_s.arg(i);
            // Here and on the server the block has grown from one revision in different ways.
            const PlanningStoreEntry local = timeBlockEntry(reference, {revisionV2(1), revisionV2(10 + i, {1})});
            import({local});
            // Marks the block as sent by this run, since the report claims to answer a save that
            // no batch request has prepared here.
            m_session->inFlight().insert(local.name, 1);
            CloudError error = CloudError::make(CloudErrorCode(codes[i]));
            if (carryServerRecord[i])
                error.serverRecord = std::make_shared<const CloudRecord>(
                    fromCloud(timeBlockEntry(reference, {revisionV2(1), revisionV2(20 + i, {1})})));
            report.failedRecordSaves.append(CloudFailedRecordSave{fromCloud(local), error});
        }
        deliver(report);

        int mergedBlocks = 0;
        for (const PlanningStoreEntry &entry : state().records) {
            const auto slot = decodeCanonical<PlanningSlotV2>(entry.payload).value();
            // A merge is recognised by its count. For i = 0 the local block holds revisions 1 and
            // 10 and the server's holds 1 and 20, so the union has three, while an unmerged block
            // keeps its two.
            if (slot.revisions.size() == 3) {
                // Both sides' revisions, still to be sent, with the server's system fields.
                QVERIFY(entry.dirty);
                QVERIFY(entry.systemFields.has_value());
                ++mergedBlocks;
            }
        }
        QCOMPARE(mergedBlocks, merged);
        QCOMPARE(this->latched(), latched);
        QCOMPARE(state().blockedReason.has_value(), blocked);
    }

    void stateUpdatesStopAtTheFirstFailure()
    {
        CloudSyncStateSerialization first;
        // The state names the signed-in user, so it belongs to the account the session was started
        // with.
        first.userRecordName = signedInUser();
        deliver(CloudStateUpdateEvent{first});
        QCOMPARE(state().engineState, first.toJson());

        CloudSyncStateSerialization second = first;
        // Makes the second state differ from both the first and the third, so the final comparison
        // can tell which one was kept.
        second.savedSubscriptionID = u"talvor-macos-planning-v2"_s;
        deliver(CloudStateUpdateEvent{second});
        m_session->latch(PlanningSyncError{CloudError::make(CloudErrorCode::NetworkFailure)});
        CloudSyncStateSerialization third = second;
        third.savedSubscriptionID.reset();
        deliver(CloudStateUpdateEvent{third});
        // Checked on its own because writing what was accepted earlier must still succeed after a
        // failure is latched.
        QVERIFY(m_session->store().flush());
        // The last state reported before the failure.
        QCOMPARE(state().engineState, second.toJson());
        QVERIFY(!state().blockedReason);
    }

    void accountChanges_data()
    {
        QTest::addColumn<CloudAccountChangeEvent::Kind>("kind");
        QTest::addColumn<bool>("sameUser");
        QTest::addColumn<bool>("accountKnown");
        QTest::addColumn<QString>("latched");
        using Kind = CloudAccountChangeEvent::Kind;
        const QString changed = englishOf(LivePlanningTexts::accountChanged);
        QTest::newRow("the same user signs in again") << Kind::SignIn << true << true << QString();
        QTest::newRow("another user signs in") << Kind::SignIn << false << true << changed;
        // The right user is not enough: with no account proven, a sign-in cannot be matched and
        // counts as a change.
        QTest::newRow("a sign-in before the account is known") << Kind::SignIn << true << false << changed;
        QTest::newRow("sign-out") << Kind::SignOut << true << true << changed;
        QTest::newRow("switch of accounts") << Kind::SwitchAccounts << false << true << changed;
    }

    void accountChanges()
    {
        QFETCH(CloudAccountChangeEvent::Kind, kind);
        QFETCH(bool, sameUser);
        QFETCH(bool, accountKnown);
        QFETCH(QString, latched);
        // init() has already started a session with a known account, so it is replaced by one
        // without. Store and cloud stay the same.
        if (!accountKnown) {
            endSession();
            startSession(false);
        }
        const CloudRecordID user = cloudUserRecordID(sameUser ? signedInUser() : u"someone-else"_s);
        CloudAccountChangeEvent event{kind, std::nullopt, std::nullopt};
        // A sign-out carries no current user, so the user built above matters only for the other
        // kinds.
        if (kind != CloudAccountChangeEvent::Kind::SignOut)
            event.currentUser = user;
        deliver(event);
        QCOMPARE(this->latched(), latched);
        // The sync never follows the change, and it never stops sync for good.
        QVERIFY(!state().blockedReason);
    }

    void zoneDeletions_data()
    {
        QTest::addColumn<CloudZoneID>("zone");
        QTest::addColumn<bool>("failedBefore");
        QTest::addColumn<QString>("latched");
        const QString removed = englishOf(LivePlanningTexts::cloudRecordsRemoved);
        QTest::newRow("a planning zone") << timeBlocksV2Zone << false << removed;
        // The removal takes the place of the network failure already held, because only the
        // removal blocks the store. Compare recordChanges(), where an earlier failure wins.
        QTest::newRow("a planning zone after another failure") << timeBlocksV2Zone << true << removed;
        QTest::newRow("another zone") << notes << false << QString();
    }

    void zoneDeletions()
    {
        QFETCH(CloudZoneID, zone);
        QFETCH(bool, failedBefore);
        QFETCH(QString, latched);
        if (failedBefore)
            m_session->setFailure(PlanningSyncError{CloudError::make(CloudErrorCode::NetworkFailure)});
        CloudFetchedDatabaseChangesEvent report;
        // A changed planning zone in the same report is no reason to fail, as the row with the
        // other zone shows.
        report.modifications = {relationshipsZone};
        report.deletions = {CloudZoneDeletion{zone, CloudZoneDeletion::Reason::Purged}};
        deliver(report);
        if (failedBefore && latched.isEmpty())
            QVERIFY(m_session->failure());
        else
            QCOMPARE(this->latched(), latched);
        // Blocked reason and failure text must agree. For the zone outside planning both are
        // empty.
        QCOMPARE(state().blockedReason.value_or(QString()), latched);
    }

    void batchesHoldTheFirstHundredInScope()
    {
        QList<PlanningStoreEntry> records;
        // 150 objects and five blocks make 155 dirty entries, more than one batch takes, so the
        // limit of 100 is really exercised.
        for (int i = 0; i < 150; ++i)
            records.append(numberedObject(i));
        for (int i = 0; i < 5; ++i)
            records.append(timeBlockEntry(u"reminder-R%1"_s.arg(i), {revisionV2(i + 1)}));
        import(records);

        const auto batch = m_delegate->nextRecordZoneChangeBatch({}, *m_engine);
        QVERIFY(batch);
        QCOMPARE(batch->recordsToSave.size(), 100);
        QStringList expected;
        for (int i = 0; i < 100; ++i)
            expected.append(nameOfObject(i));
        QStringList names;
        for (const CloudRecord &record : batch->recordsToSave)
            names.append(record.recordID().recordName);
        // Order counts as well as number: the batch holds R000 to R099, the lowest names in the
        // store.
        QCOMPARE(names, expected);
        QCOMPARE(m_session->inFlight().size(), 100);
        QCOMPARE(m_session->inFlight().value(nameOfObject(99)), 1);

        // The scope picks the five blocks although fifty objects are still waiting, so the limit
        // applies to entries in scope and not to the store as a whole.
        const auto blocks = m_delegate->nextRecordZoneChangeBatch({CloudSyncScope::zones({timeBlocksV2Zone})}, *m_engine);
        QVERIFY(blocks);
        QCOMPARE(blocks->recordsToSave.size(), 5);
        QCOMPARE(blocks->recordsToSave[0].recordID(), (CloudRecordID{u"slot2-reminder-R0"_s, timeBlocksV2Zone}));
        QVERIFY(!m_session->failure());

        // The files live until the run ends.
        const QString folder = QFileInfo(batch->recordsToSave[0].asset(u"payload"_s)->filePath()).absolutePath();
        // One payload file for each record, 100 from the first batch and 5 from the second, all in
        // the same folder of the run.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 105);
        // Ending the run removes the payload files and forgets what was in flight, so batches must
        // not be used after it.
        m_session->endRun();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(m_session->inFlight().isEmpty());
    }

    void staleEngineChangesAreDropped()
    {
        import({numberedObject(1)});
        const CloudRecordID pending{nameOfObject(1), relationshipsZone};
        // Three changes for the engine to hold: a save of an object the store doesn't have, a
        // deletion, and the one save that matches a dirty entry. The batch request must leave only
        // the last.
        m_engine->addPendingRecordZoneChanges({CloudPendingRecordZoneChange::saveRecord({nameOfObject(2), relationshipsZone}),
                                               CloudPendingRecordZoneChange::deleteRecord(pending),
                                               CloudPendingRecordZoneChange::saveRecord(pending)});
        const auto batch = m_delegate->nextRecordZoneChangeBatch({}, *m_engine);
        QVERIFY(batch);
        QCOMPARE(m_engine->pendingRecordZoneChanges(),
                 QList<CloudPendingRecordZoneChange>{CloudPendingRecordZoneChange::saveRecord(pending)});

        // Nothing pending: no batch, and nothing left in the engine either.
        PlanningStoreState clean = state();
        // With the entry clean, even the save that was valid before has become stale and must go.
        clean.records[nameOfObject(1)].dirty = false;
        save(clean);
        QVERIFY(!m_delegate->nextRecordZoneChangeBatch({}, *m_engine));
        QVERIFY(m_engine->pendingRecordZoneChanges().isEmpty());
        QVERIFY(!m_session->failure());
    }

    void aRefusedEntryBuildsNoBatch()
    {
        import({numberedObject(1), numberedObject(2)});
        PlanningStoreState foreign = state();
        // These system fields belong to a record with another name than the entry they are put on,
        // so no record can be built from it.
        foreign.records[nameOfObject(2)].systemFields =
            CloudRecord(u"TalvorObjectV1"_s, CloudRecordID{u"object-other"_s, relationshipsZone}).encodedSystemFields();
        save(foreign);

        QVERIFY(!m_delegate->nextRecordZoneChangeBatch({}, *m_engine));
        QCOMPARE(latched(), englishOf(LivePlanningTexts::unsupportedRecord));
        // The batch provider never stops sync for good.
        QVERIFY(!state().blockedReason);
        // Entries are taken in order, so object 1 was noted as in flight before object 2 was
        // refused, even though no batch came out.
        QCOMPARE(m_session->inFlight().keys(), QStringList{nameOfObject(1)});

        // Once failed, later requests give nothing.
        m_session->inFlight().clear();
        QVERIFY(!m_delegate->nextRecordZoneChangeBatch({}, *m_engine));
        // The map was emptied first so that this can show something: had the request gone through
        // the entries again, object 1 would be back.
        QVERIFY(m_session->inFlight().isEmpty());
    }

    void fetchOptionsAreThePlanningZones()
    {
        const CloudFetchChangesOptions options =
            m_delegate->nextFetchChangesOptions({CloudSyncScope::zones({notes})}, *m_engine);
        // The requested scope names only the notes zone, but the answer ignores it and lists the
        // planning zones.
        QCOMPARE(options.scope.zoneIDs(), PlanningCloudRecords().zoneIDs());
    }
};

// The moc include after this is required because the Q_OBJECT class is declared in a .cpp file.
TALVOR_TEST_MAIN(PlanningSyncEventsTest)
#include "tst_planningsyncevents.moc"
