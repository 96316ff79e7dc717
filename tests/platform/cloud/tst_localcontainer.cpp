/*
 * Runs LocalCloudContainer, a cloud container kept in a local SQLite file, through its public
 * interface and pins how zones, records, assets, change tokens, injected faults and accounts
 * behave. The fixture opens a container over a temporary folder before a test function runs, saves
 * the documents zone in it, and removes both afterwards, so tests share no stored data through
 * that folder. Tests drive the container or its private CloudDatabase, and several open a second
 * container over the same file to see what is stored and what belongs to one object. Two levels of
 * failure run through the tests: a call can fail as a whole, while modifyRecords can succeed and
 * still list failures for single records.
 */
#include "platform/bundle/BundleInfo.h"
#include "platform/cloud/LocalChangeToken.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

using namespace talvor;
using namespace Qt::StringLiterals;

// Lets the _data functions declare columns of these enums and the tests read them back with
// QFETCH. The macro specialises a Qt template, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(talvor::CloudErrorCode)
Q_DECLARE_METATYPE(talvor::CloudOperation)

namespace {

// Becomes part of file names: the container is cloud-<identifier>.sqlite and the user's identity
// is cloud-<identifier>.user in the same folder.
const QString identifier = u"iCloud.com.ostrelvandrik.Talvor"_s;
// Saved by init(), so tests can write records to it at once.
const CloudZoneID documents{u"TalvorDocumentsV1"_s};
// Not saved by init(). Tests use it as a zone that is missing, or save it first when they need a
// second one.
const CloudZoneID trash{u"TalvorTrashV1"_s};

// Masks out the file type bits, so the result compares directly with values such as 0600.
mode_t modeOf(const QString &path)
{
    // Starts zeroed, so a path that stat cannot read gives mode 0, which equals none of the
    // expected 0600 and 0700.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Builds a record as a client would for a first save: it has no change tag, so under
// IfServerRecordUnchanged it means "create", and it conflicts if a record of that name exists.
CloudRecord document(const QString &name, const QString &fingerprint, const CloudZoneID &zone = documents)
{
    CloudRecord record(u"TalvorDocumentV1"_s, CloudRecordID{name, zone});
    record.setValue(u"fingerprint"_s, fingerprint);
    return record;
}

// Mostly given failedRecordSaves.value(0).error: value(0) yields a default entry when the list is
// empty, so an unexpected success ends in a failed comparison and not in an access out of range.
CloudErrorCode codeOf(const CloudError &error)
{
    return error.code;
}

// Turns a result into something that can be compared in one step with std::optional(code). A
// success gives an empty optional, so a call that should have failed but did not makes the
// comparison fail without error() being asked of a success.
template <typename T> std::optional<CloudErrorCode> failureCode(const Result<T, CloudError> &result)
{
    if (result.hasValue())
        return std::nullopt;
    return result.error().code;
}

} // namespace

// Qt Test runs init() before and cleanup() after a test function, and does so again for each row
// of a data-driven one. As the class has Q_OBJECT inside a .cpp file, the generated .moc must be
// included after it, at the end of the file.
class LocalContainerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsAPrivateFilePerContainer();
    void refusesUnsafeIdentifiers();
    void opensTheProgramsContainerOnlyWithEntitlements();
    void userRecordNameIsStableForTheFile();
    void userOutlivesALostContainerFile();
    void openingRemovesLeftoverTemporaryFiles();
    void zonesAreFetchedSavedAndDeleted();
    void savesAndFetchesRecordFields();
    void staleChangeTagConflictsWithTheServerRecord();
    void recordsDeletedOnTheServerAreUnknown();
    void allKeysPolicyReplacesWhateverIsThere();
    void atomicRequestWritesNothingOfAFailedZone();
    // Qt Test pairs a slot ending in _data with the slot of the same name: the first fills a
    // table, the second runs once per row.
    void refusesInvalidRequests_data();
    void refusesInvalidRequests();
    void fetchedAssetsLiveInTheLayersCache();
    void zoneChangesArePagedInChangeOrder();
    void tokensOfAnotherZoneOrFileExpire();
    void databaseChangesReportChangedAndDeletedZones();
    void faultsReplaceCalls_data();
    void faultsReplaceCalls();
    void perRecordFaultFailsOnlyThatRecord();
    void accountStatesGateEveryCall_data();
    void accountStatesGateEveryCall();
    void eachUserHasTheirOwnDatabase();
    void twoConnectionsWriteAtOnce();

private:
    // Gives a further container over the same files on each call and leaves m_container alone. The
    // result is null if opening was refused.
    std::unique_ptr<LocalCloudContainer> open(const Clock *clock = nullptr) const;
    // The reference comes from the given container, so it is taken after init() has opened one,
    // and not used once that container is reset.
    CloudDatabase &databaseOf(LocalCloudContainer &container) const { return container.privateCloudDatabase(); }

    // Declared before m_container, so even without cleanup() the container would be destroyed
    // first and the folder after it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<LocalCloudContainer> m_container;
};

// Both folders lie under the temporary folder but are not made here: opening the container creates
// them. The clock is passed on as a plain pointer, so a caller that gives one must keep it alive
// for as long as the container.
std::unique_ptr<LocalCloudContainer> LocalContainerTest::open(const Clock *clock) const
{
    LocalCloudContainerOptions options;
    options.identifier = identifier;
    options.dataFolder = m_folder->path() + u"/data"_s;
    options.assetFolder = m_folder->path() + u"/assets"_s;
    options.clock = clock;
    // A refusal is logged with its detail and turned into null. Tests that expect a refusal
    // announce this warning with QTest::ignoreMessage, which also fails the test if the message
    // does not come.
    auto opened = LocalCloudContainer::open(options);
    if (!opened)
        qWarning() << opened.error().detail;
    return opened ? std::move(opened).value() : nullptr;
}

// A failed QVERIFY returns at once, so the zone is not saved through a null container, and Qt Test
// then skips the test function.
void LocalContainerTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_container = open();
    QVERIFY(m_container);
    // A new container has no zones, and records cannot be saved into a missing one.
    QVERIFY(databaseOf(*m_container).saveZone(CloudRecordZone{documents}).hasValue());
}

// The container goes first so that its database files are closed before the temporary folder
// deletes them.
void LocalContainerTest::cleanup()
{
    m_container.reset();
    m_folder.reset();
}

void LocalContainerTest::createsAPrivateFilePerContainer()
{
    // Spelled out here and not taken from path(), because the file name is part of what is pinned.
    const QString path = m_folder->path() + u"/data/cloud-"_s + identifier + u".sqlite"_s;
    QCOMPARE(m_container->path(), path);
    QCOMPARE(m_container->identifier(), identifier);
    // Only the owner may read or write the database, and only the owner may enter the two folders
    // that hold it and the assets.
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(modeOf(m_folder->path() + u"/data"_s), mode_t(0700));
    QCOMPARE(modeOf(m_folder->path() + u"/assets"_s), mode_t(0700));
    // The write-ahead log exists while the database is open in that mode, and init() has already
    // written a zone. It carries the same data as the main file, so it needs the same mode.
    QVERIFY(QFile::exists(path + u"-wal"_s));
    QCOMPARE(modeOf(path + u"-wal"_s), mode_t(0600));

    // A file that is no container database is refused and left as it was.
    m_container.reset();
    // The container was closed just above, so no connection still holds the file while its content
    // is replaced.
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a database at all, just text that is long enough to be a page header");
    damaged.close();
    // Side files of the former database are removed too, so that the damaged main file alone
    // decides what happens. A file that is already gone does no harm here.
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"file is not a database"_s));
    QVERIFY(!open());
    // Reading the text back shows that the refusal neither replaced the file with an empty
    // database nor wrote to it.
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll().startsWith("not a database"));
}

void LocalContainerTest::refusesUnsafeIdentifiers()
{
    // The identifier ends up in a file name, so an empty one, a path that climbs, a separator, a
    // leading dot, a space and a name of 201 letters are all turned down.
    for (const QString &bad : {u""_s, u"../escape"_s, u"a/b"_s, u".hidden"_s, u"with space"_s, QString(201, u'a')}) {
        LocalCloudContainerOptions options;
        options.identifier = bad;
        options.dataFolder = m_folder->path();
        const auto opened = LocalCloudContainer::open(options);
        // Prints the identifier on failure, as the loop would otherwise not tell which of them was
        // accepted.
        QVERIFY2(!opened.hasValue(), qPrintable(bad));
        QCOMPARE(opened.error().code, CloudErrorCode::InvalidArguments);
    }
    // The same check can be made without opening anything, and the identifier used by the other
    // tests passes it.
    QVERIFY(LocalCloudContainer::isValidIdentifier(u"iCloud.com.ostrelvandrik.Talvor"));
}

void LocalContainerTest::opensTheProgramsContainerOnlyWithEntitlements()
{
    // Names a container but has no Entitlements object. The identifier alone is not enough, and
    // the error says so with a code of its own.
    const BundleInfo withoutCloud(QJsonObject{{u"TalvorCloudContainerIdentifier"_s, identifier}});
    const auto refused = LocalCloudContainer::openForBundle(withoutCloud);
    QVERIFY(!refused.hasValue());
    QCOMPARE(refused.error().code, CloudErrorCode::MissingEntitlement);

    // Has both parts: the identifier is listed among the entitled containers, and CloudKit among
    // the services.
    const BundleInfo withCloud(QJsonObject{{u"TalvorCloudContainerIdentifier"_s, identifier},
                                           {u"Entitlements"_s,
                                            QJsonObject{{u"CloudContainerIdentifiers"_s, QJsonArray{identifier}},
                                                        {u"CloudServices"_s, QJsonArray{u"CloudKit"_s}}}}});
    QVERIFY(withCloud.hasCloudEntitlements());
    const auto opened = LocalCloudContainer::openForBundle(withCloud);
    QVERIFY(opened.hasValue());
    // No folder is given on this path, so the container lies in the program's own data location
    // and not in m_folder. Only the beginning is compared.
    QVERIFY(
        (*opened)->path().startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/cloud-"_s));
}

// Reads the name through three containers over one file: the first, one opened beside it, and one
// opened after the first was closed. All must agree, since the name belongs to the stored data and
// not to the object.
void LocalContainerTest::userRecordNameIsStableForTheFile()
{
    const CloudRecordID first = m_container->userRecordID().value();
    QVERIFY(first.recordName.startsWith(u'_'));
    // One underscore and 32 further characters.
    QCOMPARE(first.recordName.size(), 33);
    const auto other = open();
    QCOMPARE(other->userRecordID().value(), first);
    m_container.reset();
    QCOMPARE(open()->userRecordID().value(), first);
    QCOMPARE(other->accountStatus().value(), CloudAccountStatus::Available);
}

// The user's name is kept in two places, the container file and the .user file beside it, and
// either one restores the other. The steps build on each other, so their order matters.
void LocalContainerTest::userOutlivesALostContainerFile()
{
    const QString path = m_container->path();
    const QString identity = m_folder->path() + u"/data/cloud-"_s + identifier + u".user"_s;
    const CloudRecordID first = m_container->userRecordID().value();
    QCOMPARE(modeOf(identity), mode_t(0600));
    // Closes the container before deleting its three files, and leaves the .user file in place.
    // The -wal and -shm files must go as well, or remains of the old database would lie beside the
    // new one.
    const auto removeContainer = [&] {
        m_container.reset();
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(path + suffix);
    };

    // A container file made again belongs to the same user.
    removeContainer();
    m_container = open();
    // The new database file holds nothing from before, so the name can only have come from the
    // .user file.
    QCOMPARE(m_container->userRecordID().value(), first);

    // An identity file lost beside its container is written again from it.
    m_container.reset();
    // Now the other way round: the container file stays and the identity goes, so opening has to
    // write the identity again.
    QVERIFY(QFile::remove(identity));
    m_container = open();
    QCOMPARE(QFile::exists(identity), true);
    // Removing the container once more puts the rewritten identity to use. Existing is not enough;
    // it must hold the same name as at the start.
    removeContainer();
    m_container = open();
    QCOMPARE(m_container->userRecordID().value(), first);

    // Only both lost make a new user.
    removeContainer();
    // With neither file left there is nothing to restore the name from, so a different one is
    // made.
    QVERIFY(QFile::remove(identity));
    m_container = open();
    QVERIFY(m_container->userRecordID().value() != first);

    // An identity that cannot be read is refused and left as it is.
    removeContainer();
    // The container file is gone here, so the damaged identity is the sole source of the name.
    // Opening is refused, and no new user silently takes the place of the old one.
    QFile damaged(identity);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a user\n");
    damaged.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"\\.user: holds no user record name"_s));
    QVERIFY(!open());
    // The unreadable content must survive the refusal byte for byte.
    QFile kept(identity);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not a user\n"));
}

void LocalContainerTest::openingRemovesLeftoverTemporaryFiles()
{
    m_container.reset();
    // Named like a half-finished write of the .user file: a leading dot, the final name, sixteen
    // hex digits and .tmp.
    const QString leftover = m_folder->path() + u"/data/.cloud-"_s + identifier + u".user.0123456789abcdef.tmp"_s;
    QFile file(leftover);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Dated two minutes back, so the test covers an aged file and says nothing about a fresh one.
    // setFileTime needs the file open, which is why it comes before close().
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120), QFileDevice::FileModificationTime));
    file.close();
    m_container = open();
    QVERIFY(m_container);
    QVERIFY(!QFile::exists(leftover));
}

// Walks one database through the states of a zone: missing, saved, deleted, created again, purged
// and saved once more. Each step relies on the state left by the one before.
void LocalContainerTest::zonesAreFetchedSavedAndDeleted()
{
    CloudDatabase &database = databaseOf(*m_container);
    QCOMPARE(failureCode(database.fetchZone(trash)), std::optional(CloudErrorCode::ZoneNotFound));
    QCOMPARE(database.fetchZone(documents).value().zoneID, documents);
    // Saving an existing zone keeps its records.
    QVERIFY(
        database.modifyRecords({document(u"note-1"_s, u"f1"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
            .hasValue());
    // Saves a zone that exists already. That must succeed without emptying it, so a client may
    // save its zones again without asking first.
    QVERIFY(database.saveZone(CloudRecordZone{documents}).hasValue());
    QVERIFY(database.fetchRecord(CloudRecordID{u"note-1"_s, documents}).hasValue());

    // Deleting takes the records along. After that the zone itself is what is missing, so a second
    // deletion and a fetch of note-1 both answer ZoneNotFound.
    QVERIFY(database.deleteZone(documents).hasValue());
    QCOMPARE(failureCode(database.fetchZone(documents)), std::optional(CloudErrorCode::ZoneNotFound));
    QCOMPARE(failureCode(database.deleteZone(documents)), std::optional(CloudErrorCode::ZoneNotFound));
    QCOMPARE(failureCode(database.fetchRecord(CloudRecordID{u"note-1"_s, documents})),
             std::optional(CloudErrorCode::ZoneNotFound));

    // A zone created again starts empty.
    QVERIFY(database.saveZone(CloudRecordZone{documents}).hasValue());
    // The zone is there again but the old record is not, so the answer changes from ZoneNotFound
    // to UnknownItem.
    QCOMPARE(failureCode(database.fetchRecord(CloudRecordID{u"note-1"_s, documents})),
             std::optional(CloudErrorCode::UnknownItem));

    // Removed by the user in their account settings.
    QVERIFY(m_container->purgeZone(documents).hasValue());
    QCOMPARE(failureCode(database.fetchZone(documents)), std::optional(CloudErrorCode::UserDeletedZone));
    const auto intoPurged =
        database.modifyRecords({document(u"note-2"_s, u"f"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false);
    // The request as a whole succeeds and the purged zone shows up as the error of the single
    // record.
    QCOMPARE(codeOf(intoPurged->failedRecordSaves.value(0).error), CloudErrorCode::UserDeletedZone);

    // A zone name that begins with an underscore is refused.
    QCOMPARE(failureCode(database.saveZone(CloudRecordZone{CloudZoneID{u"_private"_s}})),
             std::optional(CloudErrorCode::InvalidArguments));
    // The zone name is right but the owner is somebody else, and this database answers for its own
    // user's zones.
    QCOMPARE(failureCode(database.fetchZone(CloudZoneID{u"TalvorDocumentsV1"_s, u"_someoneElse"_s})),
             std::optional(CloudErrorCode::InvalidArguments));
    // The user's own record name as owner means the same zone as leaving the owner out. The zone
    // has to be saved again first, which also ends its purged state.
    const CloudZoneID byUserName{documents.zoneName, m_container->userRecordID()->recordName};
    QVERIFY(database.saveZone(CloudRecordZone{documents}).hasValue());
    QVERIFY(database.fetchZone(byUserName).hasValue());
}

// Follows one record through create, fetch, update, a save from kept system fields and a partial
// fetch, with a clock that makes the two dates predictable.
void LocalContainerTest::savesAndFetchesRecordFields()
{
    // Declared before the container that points to it, so it is destroyed later.
    test::FakeClock clock(Date(1000));
    // A second container over the file that init() prepared, so the documents zone is already
    // there.
    const auto container = open(&clock);
    CloudDatabase &database = databaseOf(*container);
    QTemporaryDir files;
    QFile payload(files.filePath(u"payload.json"_s));
    QVERIFY(payload.open(QIODevice::WriteOnly));
    payload.write(R"({"id":"A"})");
    payload.close();

    CloudRecord record = document(u"note-A"_s, u"abc"_s);
    // The largest 64-bit value, 2^63 - 1, cannot be held exactly by a double, so it comes back
    // unchanged only if it is stored as an integer throughout.
    record.setValue(u"schemaVersion"_s, std::numeric_limits<qint64>::max());
    record.setValue(u"payload"_s, CloudAsset::fromFile(payload.fileName()));
    const auto saved = database.modifyRecords({record}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(saved.hasValue());
    QCOMPARE(saved->savedRecords.size(), 1);
    const CloudRecord &stored = saved->savedRecords.first();
    QVERIFY(stored.recordChangeTag());
    // Dates come from the given clock, which still stands at 1000.
    QCOMPARE(stored.systemFields().creationDate, std::optional(Date(1000)));
    QCOMPARE(stored.string(u"fingerprint"_s).value(), u"abc"_s);

    // Moves the clock from 1000 to 1060. A fetch must not change the tag, and the update below
    // must show 1060 as its modification date and 1000 as its creation date.
    clock.advance(60);
    const CloudRecord fetched = database.fetchRecord(record.recordID()).value();
    QCOMPARE(fetched.recordChangeTag(), stored.recordChangeTag());
    QCOMPARE(fetched.recordType(), u"TalvorDocumentV1"_s);
    QCOMPARE(fetched.int64(u"schemaVersion"_s).value(), std::numeric_limits<qint64>::max());
    // The cap of 100 is well above the 10 bytes of the payload, so the whole file is read.
    QCOMPARE(fetched.asset(u"payload"_s)->readUpTo(100).value(), QByteArray(R"({"id":"A"})"));

    // An update keeps the creation date, moves the modification date and the tag.
    CloudRecord edited = fetched;
    edited.setValue(u"fingerprint"_s, u"def"_s);
    // Taking the field off the record has to reach the server: after the update a fetch reports
    // the payload as Absent, not as it was.
    edited.removeValue(u"payload"_s);
    const CloudRecord updated =
        database.modifyRecords({edited}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)->savedRecords.value(0);
    QVERIFY(updated.recordChangeTag() != stored.recordChangeTag());
    QCOMPARE(updated.systemFields().creationDate, std::optional(Date(1000)));
    // 1000 from the start plus the 60 the clock was advanced.
    QCOMPARE(updated.systemFields().modificationDate, std::optional(Date(1060)));
    const CloudRecord again = database.fetchRecord(record.recordID()).value();
    QCOMPARE(again.string(u"fingerprint"_s).value(), u"def"_s);
    QCOMPARE(again.asset(u"payload"_s).error(), CloudFieldReadError::Absent);

    // Kept system fields turn back into a record that updates the same server record.
    CloudRecord fromFields = CloudRecord::fromEncodedSystemFields(again.encodedSystemFields()).value();
    fromFields.setValue(u"fingerprint"_s, u"ghi"_s);
    QVERIFY(database.modifyRecords({fromFields}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
                ->failedRecordSaves.isEmpty());

    // Only the desired keys come back.
    const CloudRecord listed = database.fetchRecord(record.recordID(), QStringList{u"fingerprint"_s}).value();
    // Compares the complete key list, so any field beyond the one asked for would fail the test.
    QCOMPARE(listed.allKeys(), QStringList{u"fingerprint"_s});
}

// Two copies of one record start with the same change tag. Saving the first gives the server a new
// tag, which leaves the second out of date.
void LocalContainerTest::staleChangeTagConflictsWithTheServerRecord()
{
    CloudDatabase &database = databaseOf(*m_container);
    const CloudRecord first =
        database.modifyRecords({document(u"note-A"_s, u"v1"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
            ->savedRecords.value(0);
    CloudRecord mine = first;
    CloudRecord theirs = first;
    theirs.setValue(u"fingerprint"_s, u"theirs"_s);
    const CloudRecord server =
        database.modifyRecords({theirs}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)->savedRecords.value(0);

    mine.setValue(u"fingerprint"_s, u"mine"_s);
    const auto result = database.modifyRecords({mine}, {}, CloudSavePolicy::IfServerRecordUnchanged, false);
    // A conflict belongs to its record, so the request still counts as successful.
    QVERIFY(result.hasValue());
    QCOMPARE(result->failedRecordSaves.size(), 1);
    const CloudError &conflict = result->failedRecordSaves.first().error;
    QCOMPARE(conflict.code, CloudErrorCode::ServerRecordChanged);
    // The error brings the server's present record along, with the new tag and the other side's
    // value, so a client can merge without another fetch.
    QVERIFY(conflict.serverRecord);
    QCOMPARE(conflict.serverRecord->recordChangeTag(), server.recordChangeTag());
    QCOMPARE(conflict.serverRecord->string(u"fingerprint"_s).value(), u"theirs"_s);
    // The failed entry also returns the record as it was sent. Together with the server's record
    // this gives both sides of the conflict.
    QCOMPARE(result->failedRecordSaves.first().record.string(u"fingerprint"_s).value(), u"mine"_s);

    // A new record over an existing one conflicts as well.
    const auto fresh =
        database.modifyRecords({document(u"note-A"_s, u"new"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false);
    // This record has no tag at all. Under this policy that means it should not exist yet, so it
    // conflicts rather than replacing what is there.
    QCOMPARE(codeOf(fresh->failedRecordSaves.value(0).error), CloudErrorCode::ServerRecordChanged);

    // Resolved on the server's record, the save goes through.
    CloudRecord resolved = *conflict.serverRecord;
    resolved.setValue(u"fingerprint"_s, u"merged"_s);
    QCOMPARE(
        database.modifyRecords({resolved}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)->savedRecords.size(),
        1);
    QCOMPARE(database.fetchRecord(first.recordID())->string(u"fingerprint"_s).value(), u"merged"_s);
}

// Covers what is left of a record after its deletion, both for clients that still hold a copy and
// for those that start afresh.
void LocalContainerTest::recordsDeletedOnTheServerAreUnknown()
{
    CloudDatabase &database = databaseOf(*m_container);
    const CloudRecord saved =
        database.modifyRecords({document(u"note-A"_s, u"v1"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
            ->savedRecords.value(0);
    const auto deleted =
        database.modifyRecords({}, {saved.recordID()}, CloudSavePolicy::IfServerRecordUnchanged, false);
    QCOMPARE(deleted->deletedRecordIDs, QList{saved.recordID()});
    // The zone still exists, so the answer is UnknownItem and not ZoneNotFound.
    QCOMPARE(failureCode(database.fetchRecord(saved.recordID())), std::optional(CloudErrorCode::UnknownItem));
    // Deleting again is no error.
    QCOMPARE(database.modifyRecords({}, {saved.recordID()}, CloudSavePolicy::IfServerRecordUnchanged, false)
                 ->deletedRecordIDs.size(),
             1);

    // Still carries the tag of the deleted record. Such a save is an update of something that is
    // gone, and it is refused so that a late edit does not undo the deletion.
    CloudRecord stale = saved;
    stale.setValue(u"fingerprint"_s, u"v2"_s);
    const auto result = database.modifyRecords({stale}, {}, CloudSavePolicy::IfServerRecordUnchanged, false);
    QCOMPARE(codeOf(result->failedRecordSaves.value(0).error), CloudErrorCode::UnknownItem);

    // A record without a tag creates the record anew.
    QCOMPARE(
        database.modifyRecords({document(u"note-A"_s, u"v3"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
            ->savedRecords.size(),
        1);
}

void LocalContainerTest::allKeysPolicyReplacesWhateverIsThere()
{
    CloudDatabase &database = databaseOf(*m_container);
    QVERIFY(database.modifyRecords({document(u"note-A"_s, u"v1"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false).hasValue());
    // The new record has no tag, which would conflict under the other policy. AllKeys does not
    // compare tags, so it replaces the stored one.
    const auto replaced =
        database.modifyRecords({document(u"note-A"_s, u"forced"_s)}, {}, CloudSavePolicy::AllKeys, false);
    QCOMPARE(replaced->savedRecords.size(), 1);
    QCOMPARE(database.fetchRecord(CloudRecordID{u"note-A"_s, documents})->string(u"fingerprint"_s).value(),
             u"forced"_s);

    // Same name and zone but another record type. Even AllKeys does not turn a stored record into
    // one of a different type.
    CloudRecord otherType(u"TalvorTrashItemV1"_s, CloudRecordID{u"note-A"_s, documents});
    const auto mismatched = database.modifyRecords({otherType}, {}, CloudSavePolicy::AllKeys, false);
    QCOMPARE(codeOf(mismatched->failedRecordSaves.value(0).error), CloudErrorCode::InvalidArguments);
}

// Atomic means all or nothing within a zone, not across the whole request. The same records are
// sent once with and once without it.
void LocalContainerTest::atomicRequestWritesNothingOfAFailedZone()
{
    CloudDatabase &database = databaseOf(*m_container);
    QVERIFY(database.saveZone(CloudRecordZone{trash}).hasValue());
    const CloudRecord existing =
        database.modifyRecords({document(u"note-A"_s, u"v1"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
            ->savedRecords.value(0);
    // One record of each kind: note-A exists and is sent without a tag, so it conflicts; note-B
    // would be fine by itself; trash-C is fine and lies in another zone.
    const QList<CloudRecord> batch{document(u"note-A"_s, u"conflicting"_s), document(u"note-B"_s, u"new"_s),
                                   document(u"trash-C"_s, u"other zone"_s, trash)};

    const auto atomic = database.modifyRecords(batch, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    // note-A fails with its own conflict and note-B with BatchRequestFailed, as it shares the
    // zone. trash-C is saved. The failures keep the order of the batch, so index 0 is note-A.
    QCOMPARE(atomic->failedRecordSaves.size(), 2);
    QCOMPARE(codeOf(atomic->failedRecordSaves[0].error), CloudErrorCode::ServerRecordChanged);
    QCOMPARE(codeOf(atomic->failedRecordSaves[1].error), CloudErrorCode::BatchRequestFailed);
    QCOMPARE(atomic->savedRecords.size(), 1);
    QCOMPARE(atomic->savedRecords[0].recordID().zoneID, trash);
    QCOMPARE(failureCode(database.fetchRecord(CloudRecordID{u"note-B"_s, documents})),
             std::optional(CloudErrorCode::UnknownItem));
    // The unchanged tag shows that the stored note-A was not touched either.
    QCOMPARE(database.fetchRecord(existing.recordID())->recordChangeTag(), existing.recordChangeTag());

    // The two records of the documents zone again, this time without atomic: note-A still fails
    // and note-B now goes through by itself.
    const auto separate = database.modifyRecords(batch.mid(0, 2), {}, CloudSavePolicy::IfServerRecordUnchanged, false);
    QCOMPARE(separate->failedRecordSaves.size(), 1);
    QCOMPARE(separate->savedRecords.size(), 1);
    QVERIFY(database.fetchRecord(CloudRecordID{u"note-B"_s, documents}).hasValue());
}

// Qt Test fills the table before it calls init() for a row, so neither m_folder nor m_container
// can be used here.
void LocalContainerTest::refusesInvalidRequests_data()
{
    QTest::addColumn<QList<CloudRecord>>("saves");
    QTest::addColumn<QList<CloudRecordID>>("deletes");
    QTest::addColumn<CloudErrorCode>("code");

    const CloudRecord valid = document(u"note-A"_s, u"f"_s);
    QTest::newRow("same record twice") << QList{valid, valid} << QList<CloudRecordID>()
                                       << CloudErrorCode::InvalidArguments;
    // One request cannot both save and delete the same record, as the outcome would depend on the
    // order.
    QTest::newRow("saved and deleted") << QList{valid} << QList{valid.recordID()} << CloudErrorCode::InvalidArguments;
    QTest::newRow("empty record name") << QList{document(QString(), u"f"_s)} << QList<CloudRecordID>()
                                       << CloudErrorCode::InvalidArguments;
    // The space in the record type makes it invalid.
    CloudRecord badType(u"Talvor Document"_s, CloudRecordID{u"note-B"_s, documents});
    QTest::newRow("invalid record type") << QList{badType} << QList<CloudRecordID>()
                                         << CloudErrorCode::InvalidArguments;
    CloudRecord badKey = valid;
    // The hyphen makes the field key invalid.
    badKey.setValue(u"pay-load"_s, u"x"_s);
    QTest::newRow("invalid field key") << QList{badKey} << QList<CloudRecordID>() << CloudErrorCode::InvalidArguments;
    CloudRecord missingFile = valid;
    missingFile.setValue(u"payload"_s, CloudAsset::fromFile(u"/nonexistent/payload.json"_s));
    QTest::newRow("missing asset file") << QList{missingFile} << QList<CloudRecordID>()
                                        << CloudErrorCode::AssetFileNotFound;
    // Sparse: refused by its size, never read.
    QFile oversized(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u"/oversized.json"_s);
    // One byte more than the largest asset accepted.
    QVERIFY(oversized.open(QIODevice::WriteOnly) && oversized.resize(CloudDatabase::maximumAssetBytes + 1));
    CloudRecord tooLargeAsset = valid;
    tooLargeAsset.setValue(u"payload"_s, CloudAsset::fromFile(oversized.fileName()));
    QTest::newRow("asset too large") << QList{tooLargeAsset} << QList<CloudRecordID>() << CloudErrorCode::LimitExceeded;
    CloudRecord huge = valid;
    // The body has as many characters as a record may have bytes, and each takes at least one
    // byte. The fingerprint comes on top, so the record is over the limit.
    huge.setValue(u"body"_s, QString(CloudDatabase::maximumRecordBytes, u'x'));
    QTest::newRow("record too large") << QList{huge} << QList<CloudRecordID>() << CloudErrorCode::LimitExceeded;
    // The trash zone has not been saved for this test, so both a save and a deletion in it find no
    // zone.
    QTest::newRow("missing zone") << QList{document(u"trash-A"_s, u"f"_s, trash)} << QList<CloudRecordID>()
                                  << CloudErrorCode::ZoneNotFound;
    QTest::newRow("deletion in missing zone")
        << QList<CloudRecord>() << QList{CloudRecordID{u"x"_s, trash}} << CloudErrorCode::ZoneNotFound;
}

void LocalContainerTest::refusesInvalidRequests()
{
    QFETCH(QList<CloudRecord>, saves);
    QFETCH(QList<CloudRecordID>, deletes);
    QFETCH(CloudErrorCode, code);
    const auto result =
        databaseOf(*m_container).modifyRecords(saves, deletes, CloudSavePolicy::IfServerRecordUnchanged, false);
    // Even an invalid request is not a failed call: the refusal is reported for the items, and
    // partialFailure() gathers them into one error.
    QVERIFY(result.hasValue());
    const std::optional<CloudError> partial = result->partialFailure();
    QVERIFY(partial);
    // Looks at the last item error. In a row with several items, the others are not checked here.
    QCOMPARE(partial->itemErrors.back().error.code, code);
}

// A fetched asset is a private copy in the container's asset folder, whose lifetime follows the
// records and assets that refer to it. The client's own source file is left alone.
void LocalContainerTest::fetchedAssetsLiveInTheLayersCache()
{
    CloudDatabase &database = databaseOf(*m_container);
    // Separate from the asset folder, so the source and the cached copy cannot be mistaken for
    // each other.
    QTemporaryDir files;
    const QString source = files.filePath(u"mine.json"_s);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("payload");
    file.close();
    // A record name that looks like a path changes nothing about where its asset goes.
    CloudRecord record = document(u"../../../etc/passwd"_s, u"f"_s);
    record.setValue(u"payload"_s, CloudAsset::fromFile(source));
    QVERIFY(database.modifyRecords({record}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
                ->failedRecordSaves.isEmpty());

    QString path;
    {
        // The scope ends the life of both the fetched record and its copy, while the path is kept
        // outside to look for the file afterwards.
        const CloudRecord fetched = database.fetchRecord(record.recordID()).value();
        path = fetched.asset(u"payload"_s)->filePath();
        // The copy lies directly in the asset folder, and no part of the record name shows in its
        // path. A name with ../ therefore cannot lead out of the folder.
        QCOMPARE(QFileInfo(path).absolutePath(), m_folder->path() + u"/assets"_s);
        QVERIFY(QFileInfo(path).fileName().endsWith(u".asset"_s));
        QVERIFY(!path.contains(u"passwd"_s));
        QCOMPARE(modeOf(path), mode_t(0600));
        const CloudRecord copy = fetched;
        QVERIFY(QFile::exists(path));
    }
    // The file goes with the last copy of its record.
    QVERIFY(!QFile::exists(path));
    QVERIFY(QFile::exists(source));

    // Two fetches give two files.
    const CloudRecord a = database.fetchRecord(record.recordID()).value();
    // Separate files mean that dropping one fetched record cannot take the asset away from the
    // other.
    const CloudRecord b = database.fetchRecord(record.recordID()).value();
    QVERIFY(a.asset(u"payload"_s)->filePath() != b.asset(u"payload"_s)->filePath());

    // The cap of a read holds however large the server's file is.
    CloudRecord large = document(u"note-large"_s, u"f"_s);
    const QString bigSource = files.filePath(u"big.json"_s);
    QFile big(bigSource);
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte more than the 8,000,000 used as a cap below.
    big.write(QByteArray(8'000'001, 'x'));
    big.close();
    large.setValue(u"payload"_s, CloudAsset::fromFile(bigSource));
    QVERIFY(database.modifyRecords({large}, {}, CloudSavePolicy::IfServerRecordUnchanged, false)
                ->failedRecordSaves.isEmpty());
    // The fetched record is a temporary that is gone after this line. The asset copied out of it
    // keeps the cached file alive for the reads that follow.
    const CloudAsset asset = database.fetchRecord(large.recordID())->asset(u"payload"_s).value();
    QCOMPARE(asset.fileSize().value(), qint64(8'000'001));
    QCOMPARE(asset.readUpTo(8'000'001)->size(), 8'000'001);
    // A cap below the file's size cuts the read off at the cap and is no error: 8,000,001 bytes
    // are there and 8,000,000 come back.
    QCOMPARE(asset.readUpTo(8'000'000)->size(), 8'000'000);
}

// Reads a zone page by page with a token, continues from the last token after further changes, and
// then reads once more from the beginning.
void LocalContainerTest::zoneChangesArePagedInChangeOrder()
{
    CloudDatabase &database = databaseOf(*m_container);
    QList<CloudRecord> records;
    // Names run against the order of saving: i = 0 gives note-249 and i = 249 gives note-000. A
    // listing sorted by name would thus differ from one in change order.
    for (int i = 0; i < 250; ++i)
        records.append(document(u"note-%1"_s.arg(249 - i, 3, 10, QChar(u'0')), u"f%1"_s.arg(i)));
    QVERIFY(
        database.modifyRecords(records.mid(0, 200), {}, CloudSavePolicy::IfServerRecordUnchanged, false).hasValue());
    QVERIFY(database.modifyRecords(records.mid(200), {}, CloudSavePolicy::IfServerRecordUnchanged, false).hasValue());

    QStringList listed;
    std::optional<CloudChangeToken> token;
    int pages = 0;
    // Begins without a token and hands on the one from each page. 250 records at 100 a page come
    // as 100, 100 and 50, so the loop ends with pages at 3.
    for (bool more = true; more; ++pages) {
        const auto page = database.fetchZoneChanges(documents, token, QStringList{u"fingerprint"_s}, 100);
        QVERIFY(page.hasValue());
        QVERIFY(page->changes.deletions.isEmpty());
        for (const CloudRecord &record : page->changes.modifications)
            listed.append(record.recordID().recordName);
        token = page->changeToken;
        more = page->moreComing;
    }
    QCOMPARE(pages, 3);
    // Together with the order checks this shows that pages neither leave out nor repeat the
    // expected number of records.
    QCOMPARE(listed.size(), 250);
    // Oldest change first: the order the records were saved in.
    QCOMPARE(listed.first(), u"note-249"_s);
    QCOMPARE(listed.last(), u"note-000"_s);

    // After the last token: only what changed since, deletions included.
    const auto nothing = database.fetchZoneChanges(documents, token, std::nullopt, 100);
    QVERIFY(nothing->changes.isEmpty());
    QVERIFY(!nothing->moreComing);
    CloudRecord edited = database.fetchRecord(CloudRecordID{u"note-100"_s, documents}).value();
    edited.setValue(u"fingerprint"_s, u"edited"_s);
    // One save and one deletion in a single request, so both must turn up after the token taken
    // just before.
    QVERIFY(database.modifyRecords({edited}, {CloudRecordID{u"note-200"_s, documents}},
                           CloudSavePolicy::IfServerRecordUnchanged, false).hasValue());
    const auto changes = database.fetchZoneChanges(documents, nothing->changeToken, std::nullopt, 100);
    QCOMPARE(changes->changes.modifications.size(), 1);
    QCOMPARE(changes->changes.modifications[0].string(u"fingerprint"_s).value(), u"edited"_s);
    QCOMPARE(changes->changes.deletions.size(), 1);
    QCOMPARE(changes->changes.deletions[0].recordID.recordName, u"note-200"_s);
    // The record itself is gone, so the deletion names its type as well as its ID.
    QCOMPARE(changes->changes.deletions[0].recordType, u"TalvorDocumentV1"_s);

    // From the beginning, deleted records are simply not there.
    const auto fromStart = database.fetchZoneChanges(documents, std::nullopt, std::nullopt, 400);
    QCOMPARE(fromStart->changes.modifications.size(), 249);
    QVERIFY(fromStart->changes.deletions.isEmpty());
    // A page of zero records could make no progress and is refused.
    QCOMPARE(failureCode(database.fetchZoneChanges(documents, std::nullopt, std::nullopt, 0)),
             std::optional(CloudErrorCode::InvalidArguments));
}

// A token is good for one zone, or for the database, in one file and up to a point that file has
// reached. Anything else answers ChangeTokenExpired, which tells the client to start again without
// a token.
void LocalContainerTest::tokensOfAnotherZoneOrFileExpire()
{
    CloudDatabase &database = databaseOf(*m_container);
    QVERIFY(database.saveZone(CloudRecordZone{trash}).hasValue());
    const CloudChangeToken documentsToken =
        database.fetchZoneChanges(documents, std::nullopt, std::nullopt, 10)->changeToken;
    const CloudChangeToken databaseToken = database.fetchDatabaseChanges(std::nullopt)->changeToken;

    // Takes any result type, as zone changes and database changes return different ones.
    const auto expired = [&](const auto &result) {
        return failureCode(result) == std::optional(CloudErrorCode::ChangeTokenExpired);
    };
    // The token of another zone, a database token used for a zone, a zone token used for the
    // database, and bytes that are no token all get the same answer.
    QVERIFY(expired(database.fetchZoneChanges(trash, documentsToken, std::nullopt, 10)));
    QVERIFY(expired(database.fetchZoneChanges(documents, databaseToken, std::nullopt, 10)));
    QVERIFY(expired(database.fetchDatabaseChanges(documentsToken)));
    QVERIFY(expired(database.fetchZoneChanges(documents, CloudChangeToken{"garbage"}, std::nullopt, 10)));
    // Takes a valid token apart and changes one part at a time, so each refusal comes from that
    // part alone. Here the sequence is 1000 beyond what the file has reached.
    LocalChangeToken ahead = LocalChangeToken::decode(documentsToken).value();
    ahead.sequence += 1000;
    QVERIFY(expired(database.fetchZoneChanges(documents, ahead.encoded(), std::nullopt, 10)));
    LocalChangeToken otherFile = LocalChangeToken::decode(documentsToken).value();
    // Zone and sequence are right, but the token claims to come from another file.
    otherFile.fileIdentity = u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    QVERIFY(expired(database.fetchZoneChanges(documents, otherFile.encoded(), std::nullopt, 10)));

    // A zone deleted and created again is another zone to its old tokens.
    QVERIFY(database.deleteZone(documents).hasValue());
    QVERIFY(database.saveZone(CloudRecordZone{documents}).hasValue());
    // The name is the same as before, so the token must hold something that tells the old zone
    // from the new one. The database token outlives this, since the database itself has not been
    // replaced.
    QVERIFY(expired(database.fetchZoneChanges(documents, documentsToken, std::nullopt, 10)));
    QVERIFY(database.fetchDatabaseChanges(databaseToken).hasValue());
}

void LocalContainerTest::databaseChangesReportChangedAndDeletedZones()
{
    CloudDatabase &database = databaseOf(*m_container);
    const CloudZoneID relationships{u"TalvorRelationshipsV1"_s};
    QVERIFY(database.saveZone(CloudRecordZone{trash}).hasValue());
    QVERIFY(database.saveZone(CloudRecordZone{relationships}).hasValue());

    const auto start = database.fetchDatabaseChanges(std::nullopt);
    // The zones were saved as documents, trash, relationships, and come back in order of their
    // names.
    QCOMPARE(start->changes.modifications, (QList{documents, relationships, trash}));
    QVERIFY(start->changes.deletions.isEmpty());
    const auto unchanged = database.fetchDatabaseChanges(start->changeToken);
    QVERIFY(unchanged->changes.isEmpty());

    // Writing a record marks its zone as changed in the database's own change list.
    QVERIFY(database.modifyRecords({document(u"trash-1"_s, u"f"_s, trash)}, {}, CloudSavePolicy::IfServerRecordUnchanged,
                           false).hasValue());
    QVERIFY(database.deleteZone(documents).hasValue());
    QVERIFY(m_container->purgeZone(relationships).hasValue());
    const auto changed = database.fetchDatabaseChanges(unchanged->changeToken);
    // Of the three zones only trash is still there with a change. The other two are listed as
    // deletions, with the reason telling a client's deletion from a purge.
    QCOMPARE(changed->changes.modifications, QList{trash});
    QCOMPARE(changed->changes.deletions.size(), 2);
    QCOMPARE(changed->changes.deletions[0].zoneID, documents);
    QCOMPARE(changed->changes.deletions[0].reason, CloudZoneDeletion::Reason::Deleted);
    QCOMPARE(changed->changes.deletions[1].zoneID, relationships);
    QCOMPARE(changed->changes.deletions[1].reason, CloudZoneDeletion::Reason::Purged);
    // From no token, deletions of the past are not news.
    QVERIFY(database.fetchDatabaseChanges(std::nullopt)->changes.deletions.isEmpty());
}

// Pairs operations with error codes, including ones the call would hardly give by itself, such as
// ServerRecordChanged for database changes. An injected fault can thus carry any of these codes.
void LocalContainerTest::faultsReplaceCalls_data()
{
    QTest::addColumn<CloudOperation>("operation");
    QTest::addColumn<CloudErrorCode>("code");
    using Op = CloudOperation;
    using Code = CloudErrorCode;
    QTest::newRow("account status, network unavailable") << Op::AccountStatus << Code::NetworkUnavailable;
    QTest::newRow("user record, not authenticated") << Op::UserRecordID << Code::NotAuthenticated;
    QTest::newRow("fetch zone, zone busy") << Op::FetchZone << Code::ZoneBusy;
    QTest::newRow("fetch zone, user deleted zone") << Op::FetchZone << Code::UserDeletedZone;
    QTest::newRow("save zone, quota exceeded") << Op::SaveZone << Code::QuotaExceeded;
    QTest::newRow("delete zone, service unavailable") << Op::DeleteZone << Code::ServiceUnavailable;
    QTest::newRow("fetch record, unknown item") << Op::FetchRecord << Code::UnknownItem;
    QTest::newRow("modify, rate limited") << Op::ModifyRecords << Code::RequestRateLimited;
    QTest::newRow("zone changes, network failure") << Op::FetchZoneChanges << Code::NetworkFailure;
    QTest::newRow("zone changes, zone not found") << Op::FetchZoneChanges << Code::ZoneNotFound;
    QTest::newRow("database changes, server record changed") << Op::FetchDatabaseChanges << Code::ServerRecordChanged;
    QTest::newRow("subscription, not authenticated") << Op::SaveSubscription << Code::NotAuthenticated;
}

// A fault stands in for the real call: it gives its error and nothing is done. It counts down with
// use and belongs to the container object it was added to, not to the file.
void LocalContainerTest::faultsReplaceCalls()
{
    QFETCH(CloudOperation, operation);
    QFETCH(CloudErrorCode, code);
    CloudDatabase &database = databaseOf(*m_container);
    // Makes the one call that belongs to the operation of this row and gives its error, or nothing
    // on success. An operation added to the table needs a case here, as the default counts as a
    // success.
    const auto call = [&]() -> std::optional<CloudError> {
        const auto failure = [](const auto &result) -> std::optional<CloudError> {
            if (result.hasValue())
                return std::nullopt;
            return result.error();
        };
        switch (operation) {
        case CloudOperation::AccountStatus:
            return failure(m_container->accountStatus());
        case CloudOperation::UserRecordID:
            return failure(m_container->userRecordID());
        case CloudOperation::FetchZone:
            return failure(database.fetchZone(documents));
        case CloudOperation::SaveZone:
            return failure(database.saveZone(CloudRecordZone{trash}));
        case CloudOperation::DeleteZone:
            return failure(database.deleteZone(documents));
        case CloudOperation::FetchRecord:
            return failure(database.fetchRecord(CloudRecordID{u"r"_s, documents}));
        case CloudOperation::ModifyRecords:
            return failure(database.modifyRecords({document(u"r"_s, u"f"_s)}, {},
                                                  CloudSavePolicy::IfServerRecordUnchanged, false));
        case CloudOperation::FetchZoneChanges:
            return failure(database.fetchZoneChanges(documents, std::nullopt, std::nullopt, 10));
        case CloudOperation::FetchDatabaseChanges:
            return failure(database.fetchDatabaseChanges(std::nullopt));
        case CloudOperation::SaveSubscription:
            return failure(database.saveSubscription(u"talvor-macos-planning-v2"_s));
        default:
            return std::nullopt;
        }
    };
    // The last argument is the number of calls the fault replaces.
    CloudFault twice(operation, code, 2);
    twice.retryAfterSeconds = 30;
    m_container->faults().add(twice);
    // The code alone does not prove a fault: fetching the unsaved record r gives UnknownItem by
    // itself as well. The detail and the retry time of 30 seconds tell the two apart.
    const auto injected = [&] {
        const std::optional<CloudError> error = call();
        return error && error->code == code && error->detail == u"injected fault"_s &&
            error->retryAfterSeconds == std::optional(30.0);
    };
    QVERIFY(injected());
    // Faults of one object do not reach another over the same file.
    QVERIFY(open()->privateCloudDatabase().fetchZone(documents).hasValue());
    // The second of the two calls. The fetch through the other container in between did not use
    // one up.
    QVERIFY(injected());
    // Used up after two calls.
    QVERIFY(!injected());

    // A count of -1 does not run out by use, so the fault stays until clear().
    m_container->faults().add(CloudFault(operation, code, -1));
    QVERIFY(call());
    QVERIFY(call());
    m_container->faults().clear();
    // The real call may still fail on its own. In the delete row the documents zone was really
    // deleted once the first fault was used up, so this call finds no zone; what matters is that
    // the detail is not the injected one.
    const std::optional<CloudError> after = call();
    QVERIFY(!after || after->detail != u"injected fault"_s);
}

void LocalContainerTest::perRecordFaultFailsOnlyThatRecord()
{
    // Bound to one record name, and set on SaveRecord rather than on the whole ModifyRecords call,
    // so note-A in the same request is saved as usual.
    m_container->faults().add(
        CloudFault(CloudOperation::SaveRecord, CloudErrorCode::ServerRecordChanged, 1, u"note-B"_s));
    const auto result = databaseOf(*m_container)
                            .modifyRecords({document(u"note-A"_s, u"a"_s), document(u"note-B"_s, u"b"_s)}, {},
                                           CloudSavePolicy::IfServerRecordUnchanged, false);
    QCOMPARE(result->savedRecords.size(), 1);
    QCOMPARE(result->failedRecordSaves.size(), 1);
    const CloudError &error = result->failedRecordSaves[0].error;
    QCOMPARE(error.code, CloudErrorCode::ServerRecordChanged);
    // An injected conflict has no server record to offer.
    QVERIFY(!error.serverRecord);
}

void LocalContainerTest::accountStatesGateEveryCall_data()
{
    QTest::addColumn<CloudAccountStatus>("status");
    QTest::addColumn<CloudErrorCode>("code");
    // States in which no user can be served answer NotAuthenticated; those that may pass by
    // themselves answer AccountTemporarilyUnavailable.
    QTest::newRow("no account") << CloudAccountStatus::NoAccount << CloudErrorCode::NotAuthenticated;
    QTest::newRow("restricted") << CloudAccountStatus::Restricted << CloudErrorCode::NotAuthenticated;
    QTest::newRow("could not determine") << CloudAccountStatus::CouldNotDetermine
                                         << CloudErrorCode::AccountTemporarilyUnavailable;
    QTest::newRow("temporarily unavailable")
        << CloudAccountStatus::TemporarilyUnavailable << CloudErrorCode::AccountTemporarilyUnavailable;
}

void LocalContainerTest::accountStatesGateEveryCall()
{
    QFETCH(CloudAccountStatus, status);
    QFETCH(CloudErrorCode, code);
    // Read before the state changes, because asking for the user fails as soon as the account is
    // not available.
    const CloudRecordID user = m_container->userRecordID().value();
    // The state is written to the container file, unlike faults, which stay with one object.
    QVERIFY(m_container->setAccountStatus(status).hasValue());
    // Another program with the same file sees the same account.
    const auto other = open();
    QCOMPARE(other->accountStatus().value(), status);
    QCOMPARE(failureCode(other->userRecordID()), std::optional(code));
    CloudDatabase &database = databaseOf(*m_container);
    QCOMPARE(failureCode(database.fetchZone(documents)), std::optional(code));
    QCOMPARE(failureCode(database.modifyRecords({document(u"r"_s, u"f"_s)}, {},
                                                CloudSavePolicy::IfServerRecordUnchanged, false)),
             std::optional(code));
    QCOMPARE(failureCode(database.fetchDatabaseChanges(std::nullopt)), std::optional(code));

    // NoAccount has no user to return to, so it is left by signing in with a name and not by
    // setting Available. In the other states the user is still known and setting the state is
    // enough.
    if (status == CloudAccountStatus::NoAccount) {
        QCOMPARE(failureCode(m_container->setAccountStatus(CloudAccountStatus::Available)),
                 std::optional(CloudErrorCode::InvalidArguments));
        QVERIFY(m_container->signIn(user.recordName).hasValue());
    } else {
        QVERIFY(m_container->setAccountStatus(CloudAccountStatus::Available).hasValue());
    }
    // The same user and the same zone are back, so the stored data outlasted the state.
    QCOMPARE(m_container->userRecordID().value(), user);
    QVERIFY(database.fetchZone(documents).hasValue());
}

// One file holds the databases of several users, and signIn() changes which of them the same
// CloudDatabase object works on.
void LocalContainerTest::eachUserHasTheirOwnDatabase()
{
    CloudDatabase &database = databaseOf(*m_container);
    const CloudRecordID first = m_container->userRecordID().value();
    QVERIFY(database.modifyRecords({document(u"note-A"_s, u"first user"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged,
                           false).hasValue());
    const CloudChangeToken token = database.fetchDatabaseChanges(std::nullopt)->changeToken;

    QVERIFY(m_container->signIn(u"_ffffffffffffffffffffffffffffffff"_s).hasValue());
    QCOMPARE(m_container->userRecordID()->recordName, u"_ffffffffffffffffffffffffffffffff"_s);
    // init() saved this zone for the first user, so the second does not have it.
    QCOMPARE(failureCode(database.fetchZone(documents)), std::optional(CloudErrorCode::ZoneNotFound));
    QVERIFY(database.fetchDatabaseChanges(std::nullopt)->changes.isEmpty());
    // The token was taken from the first user's database and means nothing in the second's.
    QCOMPARE(failureCode(database.fetchDatabaseChanges(token)), std::optional(CloudErrorCode::ChangeTokenExpired));

    QVERIFY(m_container->signIn(first.recordName).hasValue());
    // Signing in again brings back the first user's record, and the old token is valid once more,
    // so nothing was dropped or renumbered in between.
    QCOMPARE(database.fetchRecord(CloudRecordID{u"note-A"_s, documents})->string(u"fingerprint"_s).value(),
             u"first user"_s);
    QVERIFY(database.fetchDatabaseChanges(token).hasValue());
    // An empty name is refused.
    QCOMPARE(failureCode(m_container->signIn(QString())), std::optional(CloudErrorCode::InvalidArguments));
}

// Two containers over one file write from two threads at the same time. Both must get all their
// records in, even though SQLite lets one writer in at a time.
void LocalContainerTest::twoConnectionsWriteAtOnce()
{
    const auto other = open();
    // Saves 20 batches of 10, 200 records in all. A batch that fails as a whole adds nothing, so
    // any loss shows in the returned count. The prefix keeps the names of the two writers apart,
    // which rules out conflicts between them.
    const auto writer = [](CloudDatabase *database, QString prefix) {
        int saved = 0;
        for (int batch = 0; batch < 20; ++batch) {
            QList<CloudRecord> records;
            for (int i = 0; i < 10; ++i)
                records.append(document(u"%1-%2-%3"_s.arg(prefix).arg(batch).arg(i), u"f"_s));
            const auto result = database->modifyRecords(records, {}, CloudSavePolicy::IfServerRecordUnchanged, false);
            if (result)
                saved += int(result->savedRecords.size());
        }
        return saved;
    };
    // Each thread works with a container of its own and shares nothing with the other but the
    // file.
    QFuture<int> first = QtConcurrent::run(writer, &databaseOf(*m_container), u"a"_s);
    QFuture<int> second = QtConcurrent::run(writer, &databaseOf(*other), u"b"_s);
    // result() waits for its writer, so both have finished before the records are listed.
    QCOMPARE(first.result(), 200);
    QCOMPARE(second.result(), 200);
    // The limit of 400 takes all 2 x 200 records in one page. Only tags are read below, so no
    // field is asked for.
    const auto listed = databaseOf(*other).fetchZoneChanges(documents, std::nullopt, QStringList(), 400);
    QCOMPARE(listed->changes.modifications.size(), 400);
    // Every save got a tag of its own.
    QSet<QString> tags;
    // The set drops duplicates, so 400 entries mean that no tag was given out twice, not even by
    // different connections.
    for (const CloudRecord &record : listed->changes.modifications)
        tags.insert(*record.recordChangeTag());
    QCOMPARE(tags.size(), 400);
}

TALVOR_TEST_MAIN(LocalContainerTest)
#include "tst_localcontainer.moc"
