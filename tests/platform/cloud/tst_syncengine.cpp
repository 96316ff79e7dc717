/*
 * Runs the sync engine against a local container kept in a temporary folder, with several devices
 * that share this folder as their common server. Each Device is the delegate of its own engine: an
 * edit changes its replica and queues a save, sendChanges asks the device for batches, and the
 * results come back as events that update the replica and the saved state. The tests then compare
 * events, replicas and pending changes, or put faults into one device's container. Nothing is
 * synced in the background here: a test calls fetchChanges or sendChanges for each exchange, and
 * the order of these calls decides who meets a conflict.
 */
#include "core/async/BlockingWait.h"
#include "core/async/SerialQueue.h"
#include "platform/cloud/CloudSyncEngine.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <functional>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The same identifier and folder for each connection are what make two devices see the same data.
const QString containerIdentifier = u"iCloud.com.ostrelvandrik.Talvor"_s;
// init() creates this zone before each test. The blocks zone exists only where a test saves it
// itself.
const CloudZoneID documentsZone{u"TalvorDocumentsV1"_s};
const CloudZoneID blocks{u"TalvorTimeBlocksV2"_s};

CloudRecordID idOf(const QString &name, const CloudZoneID &zone = documentsZone)
{
    return CloudRecordID{name, zone};
}

// Builds the expected entry for comparisons with an engine's pending list.
CloudPendingRecordZoneChange save(const QString &name, const CloudZoneID &zone = documentsZone)
{
    return CloudPendingRecordZoneChange::saveRecord(idOf(name, zone));
}

// One device: its own connection to the shared container file, the records it knows, and a
// sync engine whose delegate it is. It takes the server's version of a conflicted record.
class Device final : public CloudSyncEngineDelegate {
public:
    Device(const QString &folder, std::optional<CloudSyncStateSerialization> state = std::nullopt,
           const QString &subscription = QString())
        : container(openContainer(folder)),
          engine({.database = container->privateCloudDatabase(),
                  .delegate = *this,
                  .stateSerialization = std::move(state),
                  .subscriptionID = subscription})
    {
    }

    // Static, so that init() can reach the database before there is any device. Records and assets
    // lie in two folders below the test's own one.
    static std::unique_ptr<LocalCloudContainer> openContainer(const QString &folder)
    {
        LocalCloudContainerOptions options;
        options.identifier = containerIdentifier;
        options.dataFolder = folder + u"/data"_s;
        options.assetFolder = folder + u"/assets"_s;
        return LocalCloudContainer::open(options).value();
    }

    CloudDatabase &database() { return container->privateCloudDatabase(); }

    // Starts from the replica's copy, which carries the change tag last seen from the server; a
    // name not yet known starts as a new record without a tag. The replica is updated before the
    // change is queued, because the queue holds only the ID and the content is looked up when a
    // batch is built.
    void edit(const QString &name, const QString &fingerprint, const CloudZoneID &zone = documentsZone)
    {
        const CloudRecordID id = idOf(name, zone);
        CloudRecord record = replica.value(id, CloudRecord(u"TalvorDocumentV1"_s, id));
        record.setValue(u"fingerprint"_s, fingerprint);
        replica.insert(id, record);
        engine.addPendingRecordZoneChanges({CloudPendingRecordZoneChange::saveRecord(id)});
    }

    // Meant for records the replica is known to hold with this field set, since the value is taken
    // without a check.
    QString fingerprint(const QString &name, const CloudZoneID &zone = documentsZone) const
    {
        return replica.value(idOf(name, zone)).string(u"fingerprint"_s).value();
    }

    // Returns copies in the order of arrival, so last() is the newest event of its type. A list
    // taken earlier stays valid after events is cleared.
    template <typename Event> QList<Event> eventsOf() const
    {
        QList<Event> found;
        for (const CloudSyncEvent &event : events) {
            if (const Event *matching = std::get_if<Event>(&event))
                found.append(*matching);
        }
        return found;
    }

    // Records the event first, then updates the saved state and the replica, and calls onEvent
    // last, so a hook sees the device as it is after the event.
    void handleEvent(const CloudSyncEvent &event, CloudSyncEngine &) override
    {
        events.append(event);
        // Keeps only the newest state, which is what a restarted device would be given.
        if (const auto *update = std::get_if<CloudStateUpdateEvent>(&event))
            savedState = update->stateSerialization;
        // The fetched version replaces the local one, even if that holds an edit not yet sent.
        if (const auto *fetched = std::get_if<CloudFetchedRecordZoneChangesEvent>(&event)) {
            for (const CloudRecord &record : fetched->modifications)
                replica.insert(record.recordID(), record);
            for (const CloudRecordDeletion &deletion : fetched->deletions)
                replica.remove(deletion.recordID);
        }
        // The saved record comes back with its new change tag. Storing it lets the device edit and
        // send the same record again without fetching in between.
        if (const auto *sent = std::get_if<CloudSentRecordZoneChangesEvent>(&event)) {
            for (const CloudRecord &record : sent->savedRecords)
                replica.insert(record.recordID(), record);
            // After a conflict the server's version takes the place of the local edit, and with it
            // the tag that the next save needs. Failures without a server record leave the replica
            // as it was.
            for (const CloudFailedRecordSave &failed : sent->failedRecordSaves) {
                if (failed.error.serverRecord)
                    replica.insert(failed.record.recordID(), *failed.error.serverRecord);
            }
        }
        if (onEvent)
            onEvent(event);
    }

    std::optional<CloudRecordZoneChangeBatch> nextRecordZoneChangeBatch(const CloudSendChangesOptions &options,
                                                                        CloudSyncEngine &engine) override
    {
        // Counted before the override is looked at, so the number covers each time the engine
        // asked.
        ++batchRequests;
        if (batchOverride)
            return batchOverride();
        QList<CloudPendingRecordZoneChange> within;
        // Takes the oldest pending changes within the scope, up to batchLimit. What doesn't fit
        // stays in the engine's list and is met again at the next request.
        for (const CloudPendingRecordZoneChange &change : engine.pendingRecordZoneChanges()) {
            if (options.scope.contains(change) && within.size() < batchLimit)
                within.append(change);
        }
        // The content is read now, not when the edit was queued, so a record edited twice goes out
        // with its latest fields. An ID missing from the replica yields no record.
        return CloudRecordZoneChangeBatch::fromPendingChanges(
            within, [this](const CloudRecordID &id) -> std::optional<CloudRecord> {
                if (!replica.contains(id))
                    return std::nullopt;
                return replica.value(id);
            });
    }

    CloudFetchChangesOptions nextFetchChangesOptions(const CloudFetchChangesOptions &proposed,
                                                     CloudSyncEngine &) override
    {
        // A set fetchScope replaces the engine's proposal altogether; it is not intersected with
        // it.
        return fetchScope ? CloudFetchChangesOptions{*fetchScope} : proposed;
    }

    // Declared before engine because the engine is built on this container's database. Members are
    // built in this order and destroyed in reverse, so the database outlives the engine. The
    // members below engine are built after it, so no event may arrive while it is being
    // constructed.
    std::unique_ptr<LocalCloudContainer> container;
    CloudSyncEngine engine;
    QMap<CloudRecordID, CloudRecord> replica;
    QList<CloudSyncEvent> events;
    std::optional<CloudSyncStateSerialization> savedState;
    // With the default, 250 pending records take three batches. Tests set it to 1 to watch single
    // records.
    int batchLimit = 100;
    int batchRequests = 0;
    std::optional<CloudSyncScope> fetchScope;
    // When set, its result is returned as it is, whatever the engine has pending.
    std::function<std::optional<CloudRecordZoneChangeBatch>()> batchOverride;
    std::function<void(const CloudSyncEvent &)> onEvent;
};

// Success becomes an empty optional, so a comparison with an expected code also fails when the
// call succeeded unexpectedly.
std::optional<CloudErrorCode> sendFailureCode(const Result<void, CloudError> &result)
{
    if (result.hasValue())
        return std::nullopt;
    return result.error().code;
}

} // namespace

class SyncEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void twoDevicesExchangeEdits();
    void conflictFailsWithTheServerRecord();
    void zoneRemovedByAnotherDevice_data();
    void zoneRemovedByAnotherDevice();
    void zoneRecreatedByAnotherDeviceIsFetchedAnew();
    void recordDeletedOnTheServer();
    void manyPendingRecordsGoInBatches();
    void sendEndsWhenABatchMakesNoProgress_data();
    void sendEndsWhenABatchMakesNoProgress();
    void signOutAndAccountSwitch();
    void unavailableAccountFailsWithoutAccountChange();
    void stateSurvivesARestart();
    void zonesOutsideTheScopeAreFetchedLater();
    void cancelEndsTheRunningCallOnly();
    void subscriptionIsSavedOncePerAccount();
    void serialQueueRunsCallsAndEventsOnItsThread();

private:
    // Each call opens another connection to the same folder. With the state of an earlier device
    // it acts as that device after a restart, though with an empty replica.
    std::unique_ptr<Device> device(std::optional<CloudSyncStateSerialization> state = std::nullopt,
                                   const QString &subscription = QString()) const
    {
        return std::make_unique<Device>(m_folder->path(), std::move(state), subscription);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs before each test function and each data row, so no zone, record or account state passes
// from one to the next. The connection opened here is temporary; the zone stays in the folder for
// the devices to find.
void SyncEngineTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(Device::openContainer(m_folder->path())
                ->privateCloudDatabase()
                .saveZone(CloudRecordZone{documentsZone})
                .hasValue());
}

void SyncEngineTest::cleanup()
{
    // The devices are local to the test functions and already gone here, so their containers are
    // closed before the folder is removed.
    m_folder.reset();
}

void SyncEngineTest::twoDevicesExchangeEdits()
{
    const auto a = device();
    const auto b = device();
    a->edit(u"note-1"_s, u"a1"_s);
    a->edit(u"note-2"_s, u"a2"_s);
    a->edit(u"note-3"_s, u"a3"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    QVERIFY(a->engine.pendingRecordZoneChanges().isEmpty());
    // Three edits are fewer than the batch limit of 100, so they travel together and give one
    // event.
    QCOMPARE(a->eventsOf<CloudSentRecordZoneChangesEvent>().size(), 1);
    QCOMPARE(a->eventsOf<CloudSentRecordZoneChangesEvent>()[0].savedRecords.size(), 3);
    // The first call met the account.
    const QList<CloudAccountChangeEvent> signIns = a->eventsOf<CloudAccountChangeEvent>();
    QCOMPARE(signIns.size(), 1);
    QCOMPARE(signIns[0].kind, CloudAccountChangeEvent::Kind::SignIn);
    QCOMPARE(signIns[0].currentUser, a->container->userRecordID().value());
    // The state reported through events must show the emptied queue too, or a restart would send
    // the three records again.
    QVERIFY(a->savedState->pendingRecordZoneChanges.isEmpty());

    QVERIFY(b->engine.fetchChanges().hasValue());
    QCOMPARE(b->replica.size(), 3);
    QCOMPARE(b->fingerprint(u"note-2"_s), u"a2"_s);
    // A never fetched up to this point, so its tag came from the result of its own send, while B's
    // came from the fetch. Both must name the same version.
    QCOMPARE(b->replica.value(idOf(u"note-2"_s)).recordChangeTag(),
             a->replica.value(idOf(u"note-2"_s)).recordChangeTag());
    QCOMPARE(b->eventsOf<CloudFetchedDatabaseChangesEvent>().value(0).modifications, QList{documentsZone});

    b->edit(u"note-2"_s, u"b2"_s);
    QVERIFY(b->engine.sendChanges().hasValue());
    // Brings B's edit of note-2 and leaves note-1 with A's own value.
    QVERIFY(a->engine.fetchChanges().hasValue());
    QCOMPARE(a->fingerprint(u"note-2"_s), u"b2"_s);
    QCOMPARE(a->fingerprint(u"note-1"_s), u"a1"_s);
    // A's own saves come back once, in the fetch after them; then nothing is new.
    a->events.clear();
    QVERIFY(a->engine.fetchChanges().hasValue());
    QVERIFY(a->eventsOf<CloudFetchedRecordZoneChangesEvent>().isEmpty());
    QVERIFY(a->eventsOf<CloudFetchedDatabaseChangesEvent>().isEmpty());
}

// Both devices start from the same version of note-1. A sends first, so B's save is based on a tag
// that is no longer current.
void SyncEngineTest::conflictFailsWithTheServerRecord()
{
    const auto a = device();
    const auto b = device();
    a->edit(u"note-1"_s, u"original"_s);
    a->edit(u"note-2"_s, u"other"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    QVERIFY(b->engine.fetchChanges().hasValue());

    a->edit(u"note-1"_s, u"from a"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    // One stale record and one current record in the same send: note-2 must go through although
    // note-1 fails, so a conflict doesn't undo the rest of the batch.
    b->edit(u"note-1"_s, u"from b"_s);
    b->edit(u"note-2"_s, u"also from b"_s);
    QVERIFY(b->engine.sendChanges().hasValue());

    const CloudSentRecordZoneChangesEvent sent = b->eventsOf<CloudSentRecordZoneChangesEvent>().last();
    QCOMPARE(sent.savedRecords.size(), 1);
    QCOMPARE(sent.savedRecords[0].recordID(), idOf(u"note-2"_s));
    QCOMPARE(sent.failedRecordSaves.size(), 1);
    const CloudFailedRecordSave &failed = sent.failedRecordSaves[0];
    QCOMPARE(failed.error.code, CloudErrorCode::ServerRecordChanged);
    // The failure carries both sides: the record as B tried to save it, and the server's version
    // with A's content and tag. A delegate can merge from these without another fetch.
    QCOMPARE(failed.record.string(u"fingerprint"_s).value(), u"from b"_s);
    QVERIFY(failed.error.serverRecord);
    QCOMPARE(failed.error.serverRecord->string(u"fingerprint"_s).value(), u"from a"_s);
    QCOMPARE(failed.error.serverRecord->recordChangeTag(), a->replica.value(idOf(u"note-1"_s)).recordChangeTag());
    // A conflict is settled by the delegate, not retried by the engine.
    QVERIFY(b->engine.pendingRecordZoneChanges().isEmpty());

    // On top of the server's record, B's edit goes through.
    b->edit(u"note-1"_s, u"merged"_s);
    // handleEvent has already put the server's record into B's replica, so this edit carries the
    // current tag and is accepted.
    QVERIFY(b->engine.sendChanges().hasValue());
    QVERIFY(b->eventsOf<CloudSentRecordZoneChangesEvent>().last().failedRecordSaves.isEmpty());
    QVERIFY(a->engine.fetchChanges().hasValue());
    QCOMPARE(a->fingerprint(u"note-1"_s), u"merged"_s);
}

void SyncEngineTest::zoneRemovedByAnotherDevice_data()
{
    QTest::addColumn<bool>("purged");
    QTest::newRow("deleted by a program") << false;
    QTest::newRow("removed by the user") << true;
}

void SyncEngineTest::zoneRemovedByAnotherDevice()
{
    QFETCH(bool, purged);
    const auto a = device();
    const auto b = device();
    a->edit(u"note-1"_s, u"a1"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    // This fetch earns the zone's change token, which has to disappear again once the zone is
    // gone.
    QVERIFY(a->engine.fetchChanges().hasValue());
    QVERIFY(a->savedState->zoneChangeTokens.contains(documentsZone));

    // The same loss of the zone by two routes. Only the reason in the event and the later error
    // code tell them apart.
    QVERIFY((purged ? b->container->purgeZone(documentsZone) : b->database().deleteZone(documentsZone)).hasValue());
    a->events.clear();
    QVERIFY(a->engine.fetchChanges().hasValue());
    const QList<CloudFetchedDatabaseChangesEvent> changes = a->eventsOf<CloudFetchedDatabaseChangesEvent>();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].deletions.size(), 1);
    QCOMPARE(changes[0].deletions[0].zoneID, documentsZone);
    QCOMPARE(changes[0].deletions[0].reason,
             purged ? CloudZoneDeletion::Reason::Purged : CloudZoneDeletion::Reason::Deleted);
    // A token kept from the removed zone would point into a history that no longer exists.
    QVERIFY(!a->savedState->zoneChangeTokens.contains(documentsZone));

    a->edit(u"note-1"_s, u"a2"_s);
    // The call itself succeeds, and the missing zone is reported for the record. The change also
    // leaves the pending list, so the engine doesn't keep trying to save into a missing zone.
    QVERIFY(a->engine.sendChanges().hasValue());
    const QList<CloudFailedRecordSave> failed = a->eventsOf<CloudSentRecordZoneChangesEvent>().last().failedRecordSaves;
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0].error.code, purged ? CloudErrorCode::UserDeletedZone : CloudErrorCode::ZoneNotFound);
    QVERIFY(a->engine.pendingRecordZoneChanges().isEmpty());
}

void SyncEngineTest::zoneRecreatedByAnotherDeviceIsFetchedAnew()
{
    const auto a = device();
    const auto b = device();
    a->edit(u"note-1"_s, u"a1"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    QVERIFY(a->engine.fetchChanges().hasValue());

    // The zone is deleted and made again between two fetches of A, so A's token belongs to the old
    // zone although the ID is the same.
    QVERIFY(b->database().deleteZone(documentsZone).hasValue());
    QVERIFY(b->database().saveZone(CloudRecordZone{documentsZone}).hasValue());
    b->edit(u"note-9"_s, u"b9"_s);
    QVERIFY(b->engine.sendChanges().hasValue());

    a->events.clear();
    QVERIFY(a->engine.fetchChanges().hasValue());
    const CloudFetchedDatabaseChangesEvent changes = a->eventsOf<CloudFetchedDatabaseChangesEvent>().value(0);
    // One event names the zone both as deleted and as modified, so a delegate learns that old
    // content is void as well as that there is something new.
    QCOMPARE(changes.deletions.size(), 1);
    QCOMPARE(changes.modifications, QList{documentsZone});
    const QList<CloudFetchedRecordZoneChangesEvent> records = a->eventsOf<CloudFetchedRecordZoneChangesEvent>();
    // Only note-9 arrives, as note-1 went away with the old zone.
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].modifications.size(), 1);
    QCOMPARE(records[0].modifications[0].recordID(), idOf(u"note-9"_s));
}

void SyncEngineTest::recordDeletedOnTheServer()
{
    const auto a = device();
    const auto b = device();
    a->edit(u"note-1"_s, u"a1"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    QVERIFY(a->engine.fetchChanges().hasValue());
    QVERIFY(b->engine.fetchChanges().hasValue());
    // Deletes through the database directly, past B's engine, so neither engine knows about it
    // yet.
    QCOMPARE(b->database()
                 .modifyRecords({}, {idOf(u"note-1"_s)}, CloudSavePolicy::IfServerRecordUnchanged, false)
                 ->deletedRecordIDs.size(),
             1);

    // An edit made before A heard of the deletion finds the record gone.
    a->edit(u"note-1"_s, u"a2"_s);
    // A's record still carries the tag of the deleted version. The save must fail as UnknownItem
    // and not quietly create the record again.
    QVERIFY(a->engine.sendChanges().hasValue());
    const QList<CloudFailedRecordSave> failed = a->eventsOf<CloudSentRecordZoneChangesEvent>().last().failedRecordSaves;
    QCOMPARE(failed.value(0).error.code, CloudErrorCode::UnknownItem);
    QVERIFY(a->engine.pendingRecordZoneChanges().isEmpty());

    QVERIFY(a->engine.fetchChanges().hasValue());
    // The deletion names the record type as well as the ID, as there is no record left to ask.
    // Handling it removes note-1 from A's replica, together with the edit that failed.
    const CloudFetchedRecordZoneChangesEvent fetched = a->eventsOf<CloudFetchedRecordZoneChangesEvent>().last();
    QCOMPARE(fetched.deletions.size(), 1);
    QCOMPARE(fetched.deletions[0].recordID, idOf(u"note-1"_s));
    QCOMPARE(fetched.deletions[0].recordType, u"TalvorDocumentV1"_s);
    QVERIFY(!a->replica.contains(idOf(u"note-1"_s)));

    // A deletion the engine sends goes the same way.
    b->edit(u"note-2"_s, u"b2"_s);
    QVERIFY(b->engine.sendChanges().hasValue());
    // B's replica still holds note-2; a queued deletion needs only the ID.
    b->engine.addPendingRecordZoneChanges({CloudPendingRecordZoneChange::deleteRecord(idOf(u"note-2"_s))});
    QVERIFY(b->engine.sendChanges().hasValue());
    QCOMPARE(b->eventsOf<CloudSentRecordZoneChangesEvent>().last().deletedRecordIDs, QList{idOf(u"note-2"_s)});
    QVERIFY(b->engine.pendingRecordZoneChanges().isEmpty());
}

void SyncEngineTest::manyPendingRecordsGoInBatches()
{
    const auto a = device();
    const auto b = device();
    // Names are padded to three digits, so sorting by name gives the order of the edits and the
    // first and last record can be checked by name.
    for (int i = 0; i < 250; ++i)
        a->edit(u"note-%1"_s.arg(i, 3, 10, QChar(u'0')), u"f%1"_s.arg(i));
    QCOMPARE(a->engine.pendingRecordZoneChanges().size(), 250);
    QVERIFY(a->engine.sendChanges().hasValue());

    const QList<CloudSentRecordZoneChangesEvent> batches = a->eventsOf<CloudSentRecordZoneChangesEvent>();
    // 250 pending records with a limit of 100 make 100, 100 and 50, in the order they were queued.
    QCOMPARE(batches.size(), 3);
    QCOMPARE(batches[0].savedRecords.size(), 100);
    QCOMPARE(batches[1].savedRecords.size(), 100);
    QCOMPARE(batches[2].savedRecords.size(), 50);
    QCOMPARE(batches[0].savedRecords.first().recordID(), idOf(u"note-000"_s));
    QCOMPARE(batches[2].savedRecords.last().recordID(), idOf(u"note-249"_s));
    // Three requests for three batches: with nothing left to send, the engine doesn't ask a fourth
    // time.
    QCOMPARE(a->batchRequests, 3);
    QVERIFY(a->engine.pendingRecordZoneChanges().isEmpty());

    QVERIFY(b->engine.fetchChanges().hasValue());
    QCOMPARE(b->replica.size(), 250);
    // Fetch pages are independent of the send batches: the 250 records don't fit in one page, but
    // they fit in two.
    QCOMPARE(b->eventsOf<CloudFetchedRecordZoneChangesEvent>().size(), 2);
}

void SyncEngineTest::sendEndsWhenABatchMakesNoProgress_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("stillPending");
    // With one record per batch, note-1 and note-2 are saved and note-3 fails. That makes three
    // batches with one record left, and the engine must not offer note-3 again within the same
    // call.
    QTest::newRow("one record keeps failing with a retryable error") << 0 << 3 << 1;
    // The first request fails as a whole, so the engine stops after one batch and all three
    // records stay pending.
    QTest::newRow("every request fails as a whole") << 1 << 1 << 3;
    // The unrelated record is saved, but the pending list doesn't get shorter. Without a stop, the
    // delegate would supply the same batch forever.
    QTest::newRow("batches of records that are not pending") << 2 << 1 << 3;
}

void SyncEngineTest::sendEndsWhenABatchMakesNoProgress()
{
    QFETCH(int, scenario);
    QFETCH(int, batches);
    QFETCH(int, stillPending);
    const auto a = device();
    a->batchLimit = 1;
    a->edit(u"note-1"_s, u"1"_s);
    a->edit(u"note-2"_s, u"2"_s);
    a->edit(u"note-3"_s, u"3"_s);
    switch (scenario) {
    case 0:
        // The count of -1 keeps the fault in place for the second send below; a fault without a
        // count is used up by one call. The name limits it to note-3.
        a->container->faults().add(
            CloudFault(CloudOperation::SaveRecord, CloudErrorCode::NetworkFailure, -1, u"note-3"_s));
        break;
    case 1:
        a->container->faults().add(CloudFault(CloudOperation::ModifyRecords, CloudErrorCode::ServiceUnavailable, -1));
        break;
    default: {
        CloudRecordZoneChangeBatch unrelated;
        unrelated.recordsToSave.append(CloudRecord(u"TalvorDocumentV1"_s, idOf(u"unrelated"_s)));
        // Captures a copy, because the local batch is gone when the engine asks for it.
        a->batchOverride = [unrelated] { return unrelated; };
        break;
    }
    }
    // Success here means that the send ran to its end. Failures of records or of a whole request
    // are reported in the events.
    QVERIFY(a->engine.sendChanges().hasValue());
    const QList<CloudSentRecordZoneChangesEvent> sent = a->eventsOf<CloudSentRecordZoneChangesEvent>();
    QCOMPARE(sent.size(), batches);
    QCOMPARE(a->engine.pendingRecordZoneChanges().size(), stillPending);
    if (scenario == 1) {
        // The failed request is spread over its records, and with a batch limit of 1 that is one
        // entry.
        QCOMPARE(sent[0].failedRecordSaves.size(), 1);
        QCOMPARE(sent[0].failedRecordSaves[0].error.code, CloudErrorCode::ServiceUnavailable);
    }
    if (scenario == 2)
        QCOMPARE(sent[0].savedRecords.size(), 1);
    // What is left waits for a later send, which ends the same way.
    a->events.clear();
    QVERIFY(a->engine.sendChanges().hasValue());
    QCOMPARE(a->engine.pendingRecordZoneChanges().size(), stillPending);
    // The second send starts with what is left, so it may need fewer batches. In the first
    // scenario only note-3 remains, where the first send needed three.
    QVERIFY(a->eventsOf<CloudSentRecordZoneChangesEvent>().size() <= batches);
}

void SyncEngineTest::signOutAndAccountSwitch()
{
    const auto a = device();
    a->edit(u"note-1"_s, u"a1"_s);
    QVERIFY(a->engine.sendChanges().hasValue());
    QVERIFY(a->engine.fetchChanges().hasValue());
    const CloudRecordID firstUser = a->container->userRecordID().value();
    // Queued for the first user and not sent, to show that a sign-out drops it from the queue.
    a->edit(u"note-2"_s, u"unsent"_s);

    QVERIFY(a->container->signOut().hasValue());
    a->events.clear();
    // The fetch fails, yet the delegate has been told about the sign-out by the time the call
    // returns.
    QCOMPARE(sendFailureCode(a->engine.fetchChanges()), std::optional(CloudErrorCode::NotAuthenticated));
    const QList<CloudAccountChangeEvent> signOut = a->eventsOf<CloudAccountChangeEvent>();
    QCOMPARE(signOut.size(), 1);
    QCOMPARE(signOut[0].kind, CloudAccountChangeEvent::Kind::SignOut);
    QCOMPARE(signOut[0].previousUser, std::optional(firstUser));
    QVERIFY(!signOut[0].currentUser);
    // What the engine kept belonged to the old account's database.
    QCOMPARE(*a->savedState, CloudSyncStateSerialization());
    // The unsent note-2 is gone as well; kept, it could end up in the next user's database.
    QVERIFY(a->engine.pendingRecordZoneChanges().isEmpty());
    // Signed out, it stays signed out without more events.
    a->events.clear();
    QCOMPARE(sendFailureCode(a->engine.sendChanges()), std::optional(CloudErrorCode::NotAuthenticated));
    QVERIFY(a->events.isEmpty());

    QVERIFY(a->container->signIn(firstUser.recordName).hasValue());
    QVERIFY(a->engine.fetchChanges().hasValue());
    // It is the same user as before, but the state was emptied, so the engine reports a sign-in
    // and not a switch.
    QCOMPARE(a->eventsOf<CloudAccountChangeEvent>().value(0).kind, CloudAccountChangeEvent::Kind::SignIn);
    QCOMPARE(a->fingerprint(u"note-1"_s), u"a1"_s);

    // Another user signs in while the engine works for the first one.
    const QString secondUser = u"_22222222222222222222222222222222"_s;
    // The container changes at once, but the engine notices only at its next call. That is why
    // events can be cleared after the sign-in without losing the switch.
    QVERIFY(a->container->signIn(secondUser).hasValue());
    a->events.clear();
    QVERIFY(a->engine.fetchChanges().hasValue());
    const QList<CloudAccountChangeEvent> switched = a->eventsOf<CloudAccountChangeEvent>();
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched[0].kind, CloudAccountChangeEvent::Kind::SwitchAccounts);
    QCOMPARE(switched[0].previousUser, std::optional(firstUser));
    QCOMPARE(switched[0].currentUser->recordName, secondUser);
    // The state now belongs to the second user, and the checks below confirm that no token of the
    // first user's zones came along.
    QCOMPARE(a->savedState->userRecordName, std::optional(secondUser));
    // The second user's database has none of the first one's zones.
    QVERIFY(a->eventsOf<CloudFetchedRecordZoneChangesEvent>().isEmpty());
    QVERIFY(a->savedState->zoneChangeTokens.isEmpty());
}

// An account that can't be reached for now is not a sign-out: treating it as one would throw away
// tokens and pending changes.
void SyncEngineTest::unavailableAccountFailsWithoutAccountChange()
{
    const auto a = device();
    QVERIFY(a->engine.fetchChanges().hasValue());
    const CloudSyncStateSerialization before = *a->savedState;
    QVERIFY(a->container->setAccountStatus(CloudAccountStatus::TemporarilyUnavailable).hasValue());
    a->events.clear();
    QCOMPARE(sendFailureCode(a->engine.fetchChanges()), std::optional(CloudErrorCode::AccountTemporarilyUnavailable));
    QVERIFY(a->events.isEmpty());
    // Compares the engine's own state, not the last reported one, so a silent change would be
    // found too.
    QCOMPARE(a->engine.stateSerialization(), before);

    QVERIFY(a->container->setAccountStatus(CloudAccountStatus::Available).hasValue());
    // Even the account query can fail. The fault serves one call, so the send fails with its code
    // and the next fetch works, with no account event from either.
    a->container->faults().add(CloudFault(CloudOperation::AccountStatus, CloudErrorCode::NetworkUnavailable));
    QCOMPARE(sendFailureCode(a->engine.sendChanges()), std::optional(CloudErrorCode::NetworkUnavailable));
    QVERIFY(a->engine.fetchChanges().hasValue());
    QVERIFY(a->eventsOf<CloudAccountChangeEvent>().isEmpty());
}

void SyncEngineTest::stateSurvivesARestart()
{
    const auto b = device();
    // Declared outside the block so that it outlives the first device, as a state file would
    // outlive the program.
    std::optional<CloudSyncStateSerialization> kept;
    {
        const auto a = device();
        a->edit(u"note-1"_s, u"a1"_s);
        QVERIFY(a->engine.sendChanges().hasValue());
        QVERIFY(a->engine.fetchChanges().hasValue());
        a->edit(u"note-2"_s, u"not sent yet"_s);
        // Reported at once, outside a fetch or send.
        QVERIFY(a->savedState);
        // note-1 was sent, so only note-2 is pending.
        QCOMPARE(a->savedState->pendingRecordZoneChanges, QList{save(u"note-2"_s)});
        // Passes through JSON as when it is stored, so a part lost in the text form would show up
        // after the restart.
        kept = CloudSyncStateSerialization::fromJson(a->savedState->toJson()).value();
    }
    // B has to know the current version of note-1 before editing it, or its save would end in a
    // conflict.
    QVERIFY(b->engine.fetchChanges().hasValue());
    b->edit(u"note-1"_s, u"b1"_s);
    QVERIFY(b->engine.sendChanges().hasValue());
    QVERIFY(b->eventsOf<CloudSentRecordZoneChangesEvent>().last().failedRecordSaves.isEmpty());

    // Pending changes come from the state alone, since the new device's replica is empty.
    const auto restarted = device(kept);
    QCOMPARE(restarted->engine.pendingRecordZoneChanges(), QList{save(u"note-2"_s)});
    QVERIFY(restarted->engine.fetchChanges().hasValue());
    // Only what changed since: no sign-in again, one record.
    QVERIFY(restarted->eventsOf<CloudAccountChangeEvent>().isEmpty());
    const QList<CloudFetchedRecordZoneChangesEvent> fetched = restarted->eventsOf<CloudFetchedRecordZoneChangesEvent>();
    // The kept tokens make the fetch continue where the first device stopped: one record with B's
    // value, not the whole zone.
    QCOMPARE(fetched.size(), 1);
    QCOMPARE(fetched[0].modifications.size(), 1);
    QCOMPARE(fetched[0].modifications[0].string(u"fingerprint"_s).value(), u"b1"_s);
}

void SyncEngineTest::zonesOutsideTheScopeAreFetchedLater()
{
    const auto a = device();
    const auto b = device();
    QVERIFY(a->database().saveZone(CloudRecordZone{blocks}).hasValue());
    a->edit(u"note-1"_s, u"doc"_s);
    a->edit(u"slot2-1"_s, u"block"_s, blocks);
    // The scoped send takes only the record in the blocks zone and leaves note-1 pending for the
    // unscoped send that follows.
    QVERIFY(a->engine.sendChanges(CloudSendChangesOptions{CloudSyncScope::zones({blocks})}).hasValue());
    QCOMPARE(a->engine.pendingRecordZoneChanges(), QList{save(u"note-1"_s)});
    QVERIFY(a->engine.sendChanges().hasValue());

    // The delegate narrows every fetch to the blocks zone.
    b->fetchScope = CloudSyncScope::zones({blocks});
    QVERIFY(b->engine.fetchChanges().hasValue());
    QCOMPARE(b->replica.keys(), QList{idOf(u"slot2-1"_s, blocks)});
    // The engine learned that the documents zone has changes but wasn't allowed to fetch them, so
    // it writes the zone down in its state. Without this entry a later fetch could miss them.
    QCOMPARE(b->savedState->zonesToFetch, QList{documentsZone});

    b->fetchScope.reset();
    // Without the narrowing, the remembered zone is fetched and its entry removed from the list.
    QVERIFY(b->engine.fetchChanges().hasValue());
    QCOMPARE(b->replica.size(), 2);
    QCOMPARE(b->fingerprint(u"note-1"_s), u"doc"_s);
    QVERIFY(b->savedState->zonesToFetch.isEmpty());
}

void SyncEngineTest::cancelEndsTheRunningCallOnly()
{
    const auto a = device();
    const auto b = device();
    // Larger batches only make the preparation shorter: 450 records go out as 400 and 50.
    a->batchLimit = 400;
    for (int i = 0; i < 450; ++i)
        a->edit(u"note-%1"_s.arg(i, 3, 10, QChar(u'0')), u"f"_s);
    QVERIFY(a->engine.sendChanges().hasValue());

    // A cancellation before a call leaves the call alone.
    b->engine.cancelOperations();
    // Cancels from inside the fetch, at the first event with records. The cancellation made just
    // before, with no call running, must have no effect on this one, or the fetch would end with
    // no records at all.
    b->onEvent = [&](const CloudSyncEvent &event) {
        if (std::holds_alternative<CloudFetchedRecordZoneChangesEvent>(event))
            b->engine.cancelOperations();
    };
    QCOMPARE(sendFailureCode(b->engine.fetchChanges()), std::optional(CloudErrorCode::OperationCancelled));
    // Exactly one page was delivered. Its token is stored and the zone stays on the list of zones
    // to fetch, so nothing of this page is lost or needed twice.
    QCOMPARE(b->replica.size(), CloudSyncEngine::fetchPageSize);
    QVERIFY(b->savedState->zoneChangeTokens.contains(documentsZone));
    QCOMPARE(b->savedState->zonesToFetch, QList{documentsZone});

    // Without this reset, the hook would cancel the next fetch too.
    b->onEvent = nullptr;
    QVERIFY(b->engine.fetchChanges().hasValue());
    // The rest is added to the page already held, and only now is the zone finished.
    QCOMPARE(b->replica.size(), 450);
    QVERIFY(b->savedState->zonesToFetch.isEmpty());
}

void SyncEngineTest::subscriptionIsSavedOncePerAccount()
{
    const QString subscription = u"talvor-macos-planning-v2"_s;
    const auto a = device(std::nullopt, subscription);
    // Used up by one call: the first fetch fails because the subscription can't be saved, and the
    // second tries again and succeeds.
    a->container->faults().add(CloudFault(CloudOperation::SaveSubscription, CloudErrorCode::NetworkFailure));
    QCOMPARE(sendFailureCode(a->engine.fetchChanges()), std::optional(CloudErrorCode::NetworkFailure));
    QVERIFY(a->engine.fetchChanges().hasValue());
    QCOMPARE(a->savedState->savedSubscriptionID, std::optional(subscription));
    // Saved: a failing subscription call no longer matters.
    a->container->faults().add(CloudFault(CloudOperation::SaveSubscription, CloudErrorCode::NetworkFailure, -1));
    // The lasting fault would break any further attempt to save the subscription, so a successful
    // fetch shows that none was made.
    QVERIFY(a->engine.fetchChanges().hasValue());
    const auto restarted = device(a->savedState, subscription);
    // Faults belong to one container object, so the restarted device needs its own. Its fetch
    // succeeds because the saved state already names the subscription.
    restarted->container->faults().add(
        CloudFault(CloudOperation::SaveSubscription, CloudErrorCode::NetworkFailure, -1));
    QVERIFY(restarted->engine.fetchChanges().hasValue());
}

void SyncEngineTest::serialQueueRunsCallsAndEventsOnItsThread()
{
    SerialQueue queue;
    QVERIFY(!queue.isCurrent());
    const auto a = device();
    a->edit(u"note-1"_s, u"a1"_s);
    // Filled on the queue's thread and read here only after waitForTask has returned, so the two
    // threads don't touch the lists at the same time.
    QList<bool> onQueue;
    QList<QThread *> threads;
    a->onEvent = [&](const CloudSyncEvent &) {
        onQueue.append(queue.isCurrent());
        threads.append(QThread::currentThread());
    };
    // Blocks the test's thread until the queued call is done, so the fetch is queued only after
    // the send has finished.
    const Result<void, CloudError> sent = waitForTask(queue.run([&] { return a->engine.sendChanges(); }));
    QVERIFY(sent.hasValue());
    const Result<void, CloudError> fetched = waitForTask(queue.run([&] { return a->engine.fetchChanges(); }));
    QVERIFY(fetched.hasValue());
    QVERIFY(!onQueue.isEmpty());
    QVERIFY(!onQueue.contains(false));
    // As a set, the threads of all events shrink to one, and the next check makes sure that it
    // isn't the thread of the test.
    QCOMPARE(QSet<QThread *>(threads.begin(), threads.end()).size(), 1);
    QVERIFY(threads.first() != QThread::currentThread());

    // Calls run in the order they were queued, one at a time.
    QList<int> order;
    // The pause gives the second call time to overtake: if both ran at once, 2 would be added
    // before 1.
    QCoro::Task<void> first = queue.run([&] {
        QThread::msleep(20);
        order.append(1);
    });
    QCoro::Task<int> second = queue.run([&] {
        order.append(2);
        return 2;
    });
    // Both tasks hold references to order, so both are awaited before it is read or goes out of
    // scope.
    waitForTask(first);
    QCOMPARE(waitForTask(second), 2);
    QCOMPARE(order, (QList{1, 2}));
}

TALVOR_TEST_MAIN(SyncEngineTest)
#include "tst_syncengine.moc"
