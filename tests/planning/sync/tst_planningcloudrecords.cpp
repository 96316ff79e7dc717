/*
 * Checks how planning entries are turned into cloud records and how fetched records are judged
 * when they come back. Small helpers reduce a result to a short text, so a failed comparison
 * prints something readable. Reading a record ends in one of three ways: it can be applied, it is
 * to be quarantined, or an error refuses it. The rows for that check start from a well-formed
 * record of the shared fixtures, change one property and state the expected verdict. The outgoing
 * direction needs a local cloud container, since a change tag comes from a save in the cloud.
 */
#include "planning/sync/PlanningCloudRecords.h"
#include "tests/planning/sync/PlanningSyncFixtures.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

// Lets the data rows of fetchedRecordChecks carry whole records in a column.
Q_DECLARE_METATYPE(talvor::CloudRecord)

namespace {

// A fixed namespace, so that the expected zone names and the subscription id can be written out in
// full. Its text form there is upper case and without braces.
const QUuid verification = QUuid::fromString(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s);

// The zone names, each marked when the zone is not the current user's.
QStringList zoneNamesOf(const QList<CloudZoneID> &zones)
{
    QStringList names;
    // A zone of another owner shows as "name of owner", so comparing the list with bare zone names
    // checks the owner as well.
    for (const CloudZoneID &zone : zones)
        names.append(zone.ownerName == CloudZoneID::defaultOwnerName() ? zone.zoneName : zone.zoneName + u" of "_s + zone.ownerName);
    return names;
}

// Reduces a read result to one word for the rows of fetchedRecordChecks. A successful read with
// system fields means the record can be applied; one without them means quarantine. An error that
// is neither an unsupported record nor a file error gives its own description, which matches no
// expected verdict and so shows up in the failure message.
QString verdictOf(const Result<PlanningCloudRecords::Fetched, PlanningSyncError> &read)
{
    if (!read) {
        if (read.error().is(PlanningError::UnsupportedRecord))
            return u"unsupported"_s;
        return std::holds_alternative<FileError>(read.error().cause) ? u"file error"_s : read.error().description();
    }
    return read->systemFields ? u"apply"_s : u"quarantine"_s;
}

// `record` with its fields under another record id.
CloudRecord movedTo(const CloudRecord &record, const CloudRecordID &id)
{
    // The id is fixed when a record is constructed here, so moving one means copying its fields
    // into a new record. The payload field still points to the same file.
    CloudRecord moved(record.recordType(), id);
    for (const QString &key : record.allKeys())
        moved.setValue(key, *record.value(key));
    return moved;
}

// A record the cloud saved, as it comes back with its change tag.
CloudRecord savedInCloud(CloudDatabase &database, CloudRecord record)
{
    // The zone has to exist before a record can be saved in it.
    if (!database.saveZone(CloudRecordZone{record.recordID().zoneID}))
        qFatal("no zone");
    return database.modifyRecords({record}, {}, CloudSavePolicy::AllKeys, false).value().savedRecords.value(0);
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the rows for the
// slot of the same name and is not a test itself.
class PlanningCloudRecordsTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so payload files written while rows are being built still
    // exist when those rows run.
    QTemporaryDir m_folder;

private Q_SLOTS:
    // The zone lists are compared in order, so a change of order fails here as well as a change of
    // name. A namespace goes in front of each zone name but at the end of the subscription id.
    void zonesAndSubscription()
    {
        const PlanningCloudRecords plain;
        QCOMPARE(zoneNamesOf(plain.zoneIDs()), (QStringList{u"TalvorRelationshipsV1"_s, u"TalvorTimeBlocksV1"_s,
                                                            u"TalvorTimeBlocksV2"_s, u"TalvorPlanningExtensionsV1"_s}));
        QCOMPARE(plain.subscriptionID(), u"talvor-macos-planning-v2"_s);

        const PlanningCloudRecords separate(verification);
        const QString prefix = u"TalvorPlanningVerification-6F9619FF-8B86-D011-B42D-00C04FC964FF-"_s;
        QCOMPARE(zoneNamesOf(separate.zoneIDs()),
                 (QStringList{prefix + u"TalvorRelationshipsV1"_s, prefix + u"TalvorTimeBlocksV1"_s,
                              prefix + u"TalvorTimeBlocksV2"_s, prefix + u"TalvorPlanningExtensionsV1"_s}));
        QCOMPARE(separate.subscriptionID(), u"talvor-macos-planning-v2-6F9619FF-8B86-D011-B42D-00C04FC964FF"_s);
    }

    // Objects, locators and links share one zone, while the two time block versions have a zone
    // each. The second-version time block is the one row with schema version 2.
    void recordIdentity_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<qint64>("schemaVersion");
        QTest::newRow("object") << Types::object.toString() << u"TalvorRelationshipsV1"_s << qint64(1);
        QTest::newRow("locator") << Types::locator.toString() << u"TalvorRelationshipsV1"_s << qint64(1);
        QTest::newRow("link") << Types::link.toString() << u"TalvorRelationshipsV1"_s << qint64(1);
        QTest::newRow("first-version time block") << Types::timeBlockV1.toString() << u"TalvorTimeBlocksV1"_s << qint64(1);
        QTest::newRow("second-version time block") << Types::timeBlockV2.toString() << u"TalvorTimeBlocksV2"_s << qint64(2);
        QTest::newRow("list order") << Types::listOrder.toString() << u"TalvorPlanningExtensionsV1"_s << qint64(1);
        // Types are matched by exact case: the lower-case spelling is not taken for a
        // second-version time block, so it gets the extensions zone and version 1 instead of the
        // time block zone and version 2.
        QTest::newRow("type in lower case") << u"talvortimeblockv2"_s << u"TalvorPlanningExtensionsV1"_s << qint64(1);
    }

    void recordIdentity()
    {
        QFETCH(QString, type);
        QFETCH(QString, zone);
        QFETCH(qint64, schemaVersion);
        QCOMPARE(PlanningCloudRecords().recordID(u"name-1"_s, type), (CloudRecordID{u"name-1"_s, CloudZoneID{zone}}));
        // With a namespace set, recordID must put the record in the zone that zoneName gives for
        // the same base name.
        QCOMPARE(PlanningCloudRecords(verification).recordID(u"name-1"_s, type).zoneID.zoneName,
                 PlanningCloudRecords(verification).zoneName(zone));
        QCOMPARE(PlanningCloudRecords::schemaVersion(type), schemaVersion);
    }

    // The expected ids are written out because stores keep them: if the derivation changed, an
    // account bound earlier would look like a different one. The second name is not ASCII, which
    // also pins how the text is turned into bytes.
    void accountID()
    {
        // The same user gives the same id on every computer; the name itself is not kept.
        QCOMPARE(PlanningCloudRecords::accountID(u"_ab12cd"_s),
                 u"3c9621da8321f09a456ebd5bf86390999123d7c4f1d693b935285da7996ef615"_s);
        QCOMPARE(PlanningCloudRecords::accountID(u"Пользователь"_s),
                 u"2a5c42af7c00743bdbf29bf6cc16caaced557052833b6ef89f972feebb33eaa4"_s);
    }

    void outgoingRecords()
    {
        // Has to outlive the records made below, since their payload assets are files in this
        // folder and go when it is destroyed.
        auto folder = PlanningUploadFolder::create().value();
        const PlanningCloudRecords records;
        const PlanningStoreEntry block = timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)});

        // Without system fields: a new record.
        const CloudRecord created = records.outgoingRecord(block, *folder).value();
        QCOMPARE(created.recordID(), records.recordID(block));
        QCOMPARE(created.recordType(), block.type);
        QVERIFY(!created.recordChangeTag());
        const CloudAsset payload = created.asset(u"payload"_s).value();
        QCOMPARE(QFileInfo(payload.filePath()).absolutePath(), folder->path());
        QCOMPARE(payload.readUpTo(100000).value(), block.payload);
        QCOMPARE(created.string(u"payloadSHA256"_s).value(), sha256Hex(block.payload));
        QCOMPARE(created.int64(u"schemaVersion"_s).value(), 2);

        // With the system fields the cloud returned: an update of that record.
        const auto cloud = openCloud(m_folder.path() + u"/cloud"_s, m_folder.path() + u"/assets"_s);
        // The save gives the record the change tag that the update below must carry over.
        const CloudRecord saved = savedInCloud(cloud->privateCloudDatabase(), created);
        QVERIFY(saved.recordChangeTag());
        PlanningStoreEntry kept = block;
        // This is the difference between a new record and an update: the tag travels inside the
        // encoded system fields, not in a field of the entry itself.
        kept.systemFields = saved.encodedSystemFields();
        const CloudRecord update = records.outgoingRecord(kept, *folder).value();
        QCOMPARE(update.recordChangeTag(), saved.recordChangeTag());
        QCOMPARE(update.string(u"payloadSHA256"_s).value(), sha256Hex(block.payload));

        // System fields of another record or another type, or bytes that are none.
        PlanningStoreEntry renamed = kept;
        renamed.name = u"slot2-reminder-R2"_s;
        QVERIFY(records.outgoingRecord(renamed, *folder).error().is(PlanningError::UnsupportedRecord));
        PlanningStoreEntry retyped = kept;
        // The first version also belongs in another zone, so both the type and the zone disagree
        // with the kept system fields.
        retyped.type = Types::timeBlockV1.toString();
        QVERIFY(records.outgoingRecord(retyped, *folder).error().is(PlanningError::UnsupportedRecord));
        PlanningStoreEntry garbled = kept;
        garbled.systemFields = QByteArray("not system fields");
        QVERIFY(std::holds_alternative<CloudDecodingError>(records.outgoingRecord(garbled, *folder).error().cause));
        // Each record has a file of its own, and no refused one left a file.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files).size(), 2);
    }

    void uploadFolderGoesWithItsFiles()
    {
        auto folder = PlanningUploadFolder::create().value();
        const QString path = folder->path();
        QVERIFY(QFileInfo(path).fileName().startsWith(u"planning-upload-"));
        // The value 0x7700 is read, write and execute for the owner (0x7000) and for the current
        // user (0x0700), with no bits for group or others.
        QCOMPARE(int(QFileInfo(path).permissions()), 0x7700);
        const QString first = folder->write("{}").value();
        // The same bytes written twice must give two files, so a file name cannot be derived from
        // the content.
        const QString second = folder->write("{}").value();
        QVERIFY(first != second);
        QStringList names{QFileInfo(first).fileName(), QFileInfo(second).fileName()};
        names.sort();
        QCOMPARE(QDir(path).entryList(QDir::Files, QDir::Name), names);
        QCOMPARE(readWholeFile(first).value(), QByteArray("{}"));
        // Destroying the object removes the directory together with the two files in it; the path
        // was copied beforehand so that it can still be checked.
        folder.reset();
        QVERIFY(!QFileInfo::exists(path));
    }

    void fetchedRecordChecks_data()
    {
        QTest::addColumn<CloudRecord>("record");
        QTest::addColumn<std::optional<QUuid>>("verificationNamespace");
        QTest::addColumn<QString>("verdict");
        const QString folder = m_folder.path();
        // An empty value of the column's exact type, because Qt Test requires the streamed type to
        // match the declared one.
        const std::optional<QUuid> plain;
        const PlanningStoreEntry object = objectEntry(u"reminder-R1"_s);
        const PlanningStoreEntry block = timeBlockEntry(u"reminder-R1"_s, {revisionV2(1)});
        const PlanningStoreEntry linkEntry = entryOf(link(u"L1"_s, u"reminder-A"_s, u"reminder-B"_s), Types::link);

        QTest::newRow("object") << rawRecord(folder, object) << plain << u"apply"_s;
        QTest::newRow("second-version time block") << rawRecord(folder, block) << plain << u"apply"_s;
        // The fixture builds ids without a namespace, so the record is moved to the id that the
        // namespace gives.
        QTest::newRow("in the namespace's zones")
            << movedTo(rawRecord(folder, block), PlanningCloudRecords(verification).recordID(block))
            << std::optional(verification) << u"apply"_s;
        QTest::newRow("base zone while a namespace is set") << rawRecord(folder, block) << std::optional(verification)
                                                              << u"unsupported"_s;

        // Exactly at the size limit, which is inclusive. The bytes are no valid object and still
        // give "apply": reading checks the envelope and leaves decoding the payload to others.
        PlanningStoreEntry largest{u"object-large"_s, Types::object.toString(), QByteArray(8'000'000, 'x'), 1, true, {}};
        QTest::newRow("payload of 8,000,000 bytes") << rawRecord(folder, largest) << plain << u"apply"_s;
        PlanningStoreEntry tooLarge = largest;
        // One byte more is refused. The fixture computes the digest from the longer payload, so
        // size is the one thing wrong with this record.
        tooLarge.payload.append('x');
        QTest::newRow("payload of 8,000,001 bytes") << rawRecord(folder, tooLarge) << plain << u"unsupported"_s;

        RawRecordFlaws extensionsZone;
        extensionsZone.zoneBaseName = u"TalvorPlanningExtensionsV1"_s;
        QTest::newRow("link in the extensions zone") << rawRecord(folder, linkEntry, extensionsZone) << plain
                                                     << u"unsupported"_s;
        RawRecordFlaws notesZone;
        notesZone.zoneBaseName = u"TalvorDocumentsV1"_s;
        QTest::newRow("zone of another feature") << rawRecord(folder, object, notesZone) << plain << u"unsupported"_s;
        // The zone name is right and the owner is not, so the name alone must not be enough to
        // accept a record.
        CloudRecordID foreign = PlanningCloudRecords().recordID(object);
        foreign.zoneID.ownerName = u"_someoneElse"_s;
        QTest::newRow("zone of another owner") << movedTo(rawRecord(folder, object), foreign) << plain << u"unsupported"_s;

        // Builds a fresh record for each row, so that changes do not pile up from row to row.
        const auto without = [&](const QString &key) {
            CloudRecord record = rawRecord(folder, object);
            record.removeValue(key);
            return record;
        };
        const auto with = [&](const QString &key, CloudFieldValue value) {
            CloudRecord record = rawRecord(folder, object);
            record.setValue(key, std::move(value));
            return record;
        };
        // Without a payload asset there is nothing to set aside, so these records are refused
        // instead of quarantined. A payload file that cannot be read is reported as a file error,
        // which keeps a local failure apart from a bad record.
        QTest::newRow("no payload") << without(u"payload"_s) << plain << u"unsupported"_s;
        QTest::newRow("payload as text") << with(u"payload"_s, u"{}"_s) << plain << u"unsupported"_s;
        QTest::newRow("payload file gone") << with(u"payload"_s, CloudAsset::fromFile(folder + u"/missing"_s)) << plain
                                           << u"file error"_s;

        // From here on the payload can be read but its digest or version does not vouch for it,
        // which means quarantine. The digest is compared as exact text, so correct digits in upper
        // case fail too.
        QTest::newRow("digest in upper case") << with(u"payloadSHA256"_s, sha256Hex(object.payload).toUpper()) << plain
                                              << u"quarantine"_s;
        QTest::newRow("digest of other bytes") << with(u"payloadSHA256"_s, sha256Hex("other")) << plain << u"quarantine"_s;
        QTest::newRow("digest as a number") << with(u"payloadSHA256"_s, qint64(7)) << plain << u"quarantine"_s;
        QTest::newRow("no digest") << without(u"payloadSHA256"_s) << plain << u"quarantine"_s;
        RawRecordFlaws versionOne;
        // Version 1 is right for an object but not for this type, which needs 2. The next row is
        // the reverse case.
        versionOne.schemaVersion = 1;
        QTest::newRow("time block of version 1") << rawRecord(folder, block, versionOne) << plain << u"quarantine"_s;
        QTest::newRow("object of version 2") << with(u"schemaVersion"_s, qint64(2)) << plain << u"quarantine"_s;
        QTest::newRow("version as text") << with(u"schemaVersion"_s, u"1"_s) << plain << u"quarantine"_s;
        QTest::newRow("no version") << without(u"schemaVersion"_s) << plain << u"quarantine"_s;
    }

    void fetchedRecordChecks()
    {
        QFETCH(CloudRecord, record);
        QFETCH(std::optional<QUuid>, verificationNamespace);
        QFETCH(QString, verdict);
        const Result<PlanningCloudRecords::Fetched, PlanningSyncError> read =
            PlanningCloudRecords(verificationNamespace).readFetched(record);
        QCOMPARE(verdictOf(read), verdict);
        if (read) {
            // Checked for quarantined records too: name, type and the untouched payload must be
            // there even when the record is not to be applied.
            QCOMPARE(read->name, record.recordID().recordName);
            QCOMPARE(read->type, record.recordType());
            // The bound of 9,000,000 leaves room for the largest accepted payload of 8,000,000
            // bytes.
            QCOMPARE(read->payload, record.asset(u"payload"_s)->readUpTo(9'000'000).value());
            if (read->systemFields)
                QCOMPARE(*read->systemFields, record.encodedSystemFields());
        }
    }
};

// The generated moc code has to be included below the class, because a class with Q_OBJECT is
// declared in this source file and not in a header.
TALVOR_TEST_MAIN(PlanningCloudRecordsTest)
#include "tst_planningcloudrecords.moc"
