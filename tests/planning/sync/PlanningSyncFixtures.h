#pragma once

#include "core/Sha256.h"
#include "core/UuidText.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningStore.h"
#include "core/async/BlockingWait.h"
#include "planning/sync/PlanningCloudRecords.h"
#include "planning/sync/PlanningCloudSync.h"
#include "platform/bundle/BundleInfo.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/planning/sync/InterposedCloud.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// Devices that sync planning stores through one local cloud container file, and records
// written straight into the cloud as another program would.
namespace talvor::test {

inline const QString containerIdentifier = QStringLiteral("iCloud.com.ostrelvandrik.Talvor");

// A connection of its own to the container file in `cloudFolder`; fetched assets go to
// `assetFolder`.
inline std::unique_ptr<LocalCloudContainer> openCloud(const QString &cloudFolder, const QString &assetFolder)
{
    LocalCloudContainerOptions options;
    options.identifier = containerIdentifier;
    options.dataFolder = cloudFolder;
    options.assetFolder = assetFolder;
    return std::move(LocalCloudContainer::open(options)).value();
}

// One computer: its planning store, its connection to the shared cloud and its sync. Its
// store has finished the migration of legacy data unless told otherwise.
class SyncDevice {
public:
    explicit SyncDevice(const QString &cloudFolder, const BundleInfo &bundle = BundleInfo::main(), bool migrated = true,
                        std::optional<QUuid> verificationNamespace = std::nullopt)
        : cloud(openCloud(cloudFolder, m_folder.path() + QStringLiteral("/assets"))),
          store(m_folder.path() + QStringLiteral("/planning")),
          sync(store, cloud, bundle, verificationNamespace)
    {
        if (migrated)
            apply({}, true);
    }

    Result<void, PlanningSyncError> runSync() { return waitForTask(sync.start()); }

    PlanningStoreState state() { return waitForTask(store.load()).value(); }

    // Imports records as a local change.
    void import(const QList<PlanningStoreEntry> &records) { apply(records, false); }

    // The names of the entries still to be sent.
    QStringList dirtyNames()
    {
        QStringList names;
        for (const PlanningStoreEntry &entry : state().records) {
            if (entry.dirty)
                names.append(entry.name);
        }
        return names;
    }

private:
    void apply(const QList<PlanningStoreEntry> &records, bool completesMigration)
    {
        PlanningImportBatch batch{records, {}, {}, newUuidText(), completesMigration, {}};
        if (!waitForTask(store.applyRecords(batch)))
            qFatal("the import was refused");
    }

    QTemporaryDir m_folder;

public:
    InterposedContainer cloud;
    PlanningStore store;
    PlanningCloudSync sync;
};

inline PlanningStoreEntry objectEntry(const QString &reference, const QString &objectType = QStringLiteral("reminder"))
{
    return entryOf(object(reference, objectType, reference), PlanningRecordTypes::object);
}

inline PlanningStoreEntry timeBlockEntry(const QString &reference, QList<PlanningSlotV2::Revision> revisions)
{
    return entryOf(slotV2(std::move(revisions), reference), PlanningRecordTypes::timeBlockV2);
}

// How a record written straight into the cloud departs from what planning sync writes.
struct RawRecordFlaws {
    std::optional<QString> digest;
    std::optional<qint64> schemaVersion;
    bool withoutSchemaVersion = false;
    std::optional<QString> zoneBaseName;
};

// A planning record as the cloud would hold it, its payload in a file of `folder`.
inline CloudRecord rawRecord(const QString &folder, const PlanningStoreEntry &entry, const RawRecordFlaws &flaws = {})
{
    const PlanningCloudRecords records;
    CloudRecordID id = records.recordID(entry);
    if (flaws.zoneBaseName)
        id.zoneID.zoneName = *flaws.zoneBaseName;
    CloudRecord record(entry.type, id);
    const QString path = folder + u'/' + newUuidText();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.payload) != entry.payload.size())
        qFatal("cannot write a payload file");
    file.close();
    record.setValue(QStringLiteral("payload"), CloudAsset::fromFile(path));
    record.setValue(QStringLiteral("payloadSHA256"), flaws.digest.value_or(sha256Hex(entry.payload)));
    if (!flaws.withoutSchemaVersion)
        record.setValue(QStringLiteral("schemaVersion"),
                        flaws.schemaVersion.value_or(PlanningCloudRecords::schemaVersion(entry.type)));
    return record;
}

// Saves `records` in the cloud as another program would, in one request; every save must
// succeed.
inline void saveInCloud(CloudDatabase &database, const QList<CloudRecord> &records)
{
    const Result<CloudModifyRecordsResult, CloudError> saved =
        database.modifyRecords(records, {}, CloudSavePolicy::AllKeys, false);
    if (!saved || !saved->failedRecordSaves.isEmpty())
        qFatal("the cloud refused a record");
}

} // namespace talvor::test
