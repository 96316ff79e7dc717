/*
 * Times CloudSyncEngine against a LocalCloudContainer in a temporary folder, first sending new
 * records and then fetching them. Setup opens the container, saves the zone and writes one payload
 * file; addRecords then puts the records in a Delegate and queues their IDs with the engine. The
 * engine asks the Delegate for batches and reports back through handleEvent, whose counts the
 * benchmarks compare with N, so a run that moved too few or too many records ends as an error and
 * not as a timing.
 */
#include "platform/cloud/CloudSyncEngine.h"
#include "platform/cloud/LocalCloudContainer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace talvor;

namespace {

const CloudZoneID zone{QStringLiteral("TalvorTimeBlocksV2")};

// A delegate that sends the records it holds in batches of 100, as the planning sync does,
// and counts what it is told.
class Delegate final : public CloudSyncEngineDelegate {
public:
    void handleEvent(const CloudSyncEvent &event, CloudSyncEngine &) override
    {
        if (const auto *fetched = std::get_if<CloudFetchedRecordZoneChangesEvent>(&event))
            fetchedRecords += fetched->modifications.size();
        if (const auto *sent = std::get_if<CloudSentRecordZoneChangesEvent>(&event))
            savedRecords += sent->savedRecords.size();
    }

    std::optional<CloudRecordZoneChangeBatch> nextRecordZoneChangeBatch(const CloudSendChangesOptions &,
                                                                        CloudSyncEngine &engine) override
    {
        // Takes fewer than 100 when fewer are pending, since mid() stops at the end of the list.
        // An ID that is not in `records` would give a default-constructed record, not
        // std::nullopt, so addRecords inserts a record for each ID it queues.
        return CloudRecordZoneChangeBatch::fromPendingChanges(
            engine.pendingRecordZoneChanges().mid(0, 100),
            [this](const CloudRecordID &id) -> std::optional<CloudRecord> { return records.value(id); });
    }

    QHash<CloudRecordID, CloudRecord> records;
    qsizetype fetchedRecords = 0;
    qsizetype savedRecords = 0;
};

// A container file in a folder of its own, with the zone, and a payload file like a planning
// record's for the records' assets.
struct Setup {
    Setup()
    {
        LocalCloudContainerOptions options;
        options.identifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");
        options.dataFolder = folder.path() + QStringLiteral("/data");
        options.assetFolder = folder.path() + QStringLiteral("/assets");
        container = LocalCloudContainer::open(options).value();
        if (!container->privateCloudDatabase().saveZone(CloudRecordZone{zone}))
            qFatal("the zone was not saved");
        payloadPath = folder.path() + QStringLiteral("/payload.json");
        QFile payload(payloadPath);
        payload.open(QIODevice::WriteOnly);
        payload.write(QByteArray(600, 'p'));
    }

    void addRecords(Delegate &delegate, CloudSyncEngine &engine, qint64 count) const
    {
        QList<CloudPendingRecordZoneChange> pending;
        for (qint64 i = 0; i < count; ++i) {
            // Zero-padded to six digits, so i = 42 gives slot2-000042 and the names have equal
            // length at both sizes.
            const CloudRecordID id{QStringLiteral("slot2-%1").arg(i, 6, 10, QChar(u'0')), zone};
            CloudRecord record(QStringLiteral("TalvorTimeBlockV2"), id);
            record.setValue(QStringLiteral("payload"), CloudAsset::fromFile(payloadPath));
            // A filler of a digest's length; it is not computed from the payload.
            record.setValue(QStringLiteral("payloadSHA256"), QString(64, u'a'));
            record.setValue(QStringLiteral("schemaVersion"), qint64(2));
            delegate.records.insert(id, record);
            pending.append(CloudPendingRecordZoneChange::saveRecord(id));
        }
        engine.addPendingRecordZoneChanges(pending);
    }

    // Declared before the container, so it is destroyed after it: the container goes first, then
    // the folder with its files is removed.
    QTemporaryDir folder;
    std::unique_ptr<LocalCloudContainer> container;
    QString payloadPath;
};

} // namespace

// Sending N new records, each with a payload asset, in batches of 100.
static void BM_CloudSendRecords(benchmark::State &state)
{
    for (auto _ : state) {
        // Building the container and queueing the records stay outside the timing. Each iteration
        // needs a fresh container, or its records would no longer be new.
        state.PauseTiming();
        Setup setup;
        Delegate delegate;
        CloudSyncEngine engine({.database = setup.container->privateCloudDatabase(), .delegate = delegate});
        setup.addRecords(delegate, engine, state.range(0));
        state.ResumeTiming();
        if (!engine.sendChanges() || delegate.savedRecords != state.range(0))
            state.SkipWithError("send failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CloudSendRecords)
    ->RangeMultiplier(10)
    ->Range(1'000, 10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Fetching N records with their assets into a new engine, as a second device does.
static void BM_CloudFetchRecords(benchmark::State &state)
{
    Setup setup;
    {
        // The sender and its engine live in a block of their own, so they are gone before the
        // timed loop; the records stay in the container for the iterations to share.
        Delegate sender;
        CloudSyncEngine engine({.database = setup.container->privateCloudDatabase(), .delegate = sender});
        setup.addRecords(sender, engine, state.range(0));
        if (!engine.sendChanges())
            state.SkipWithError("sending failed");
    }
    for (auto _ : state) {
        // A new engine is given no earlier state, so each iteration fetches all N records again,
        // and a new Delegate starts its count at zero.
        Delegate delegate;
        CloudSyncEngine engine({.database = setup.container->privateCloudDatabase(), .delegate = delegate});
        if (!engine.fetchChanges() || delegate.fetchedRecords != state.range(0))
            state.SkipWithError("fetch failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CloudFetchRecords)
    ->RangeMultiplier(10)
    ->Range(1'000, 10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
