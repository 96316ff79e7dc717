/*
 * Tests ProposalStore on real files in a temporary folder: saving, restoring from the backup,
 * moving the old defaults entry into the file, and marking proposals as sent. A Folder holds what
 * outlives a store, so opening a second store on it plays a restart of the program. All of the
 * store's own writes pass through a hook that counts them and can fail for chosen paths. Many
 * tests first arrange files or defaults and then open the store, because loading, restoring and
 * migrating happen at opening.
 */
#include "core/DurableFile.h"
#include "slots/model/ProposalStore.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

SlotProposal proposal(const QString &title)
{
    SlotProposal made = SlotProposal::create(Date(780000000));
    made.guestEmail = QStringLiteral("ana@example.test");
    made.guestName = QStringLiteral("Ana");
    made.title = title;
    made.durationMinutes = 45;
    made.location = QStringLiteral("Room 2");
    made.slots = {Date(780100000), Date(780103600)};
    made.providerRaw = QStringLiteral("icloud");
    return made;
}

// QJsonDocument takes an array or an object, so the value's kind has to be settled first; a value
// that is neither comes out as an empty object.
QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A folder with the file, its backup and recovery copy, the defaults beside it, and a durable
// write that can be made to fail for chosen files.
struct Folder {
    // Must stay the first member: the initializers of file and defaults ask it for their paths,
    // and members are initialized in the order of declaration.
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("slot-proposals.json"));
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    // Counts attempts, including those that are made to fail, so an unchanged number means the
    // store did not even try to write.
    int writes = 0;
    // Asked anew at each write, so assigning another function also changes the behaviour of a
    // store that is already open.
    std::function<bool(const QString &path)> fails = [](const QString &) { return false; };

    // Each call gives a new store on the same files and defaults. The write hook keeps a pointer
    // to this Folder, which must therefore stay in place and outlive the store.
    std::unique_ptr<ProposalStore> open()
    {
        ProposalStore::Options options;
        options.file = file;
        options.write = [this](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            ++writes;
            if (fails(path))
                return Failure{FileError{13, QStringLiteral("Permission denied")}};
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
        return std::make_unique<ProposalStore>(defaults, options);
    }

    QString backup() const { return RecoverableJSONFile::backupPath(file); }
    QString recovery() const { return file + QStringLiteral(".legacy-backup"); }
    // Writes directly, past the counting and failing hook. QVERIFY here returns from put() alone:
    // a failure is recorded, but the calling test runs on.
    void put(const QString &path, const QByteArray &bytes) const { QVERIFY(writeFileDurably(path, bytes)); }
    // An unreadable or missing file reads as empty bytes, so comparing with non-empty content also
    // proves that the file exists.
    QByteArray read(const QString &path) const
    {
        const auto bytes = readWholeFile(path);
        return bytes ? bytes.value() : QByteArray();
    }
    QStringList quarantined() const
    {
        return QDir(folder.filePath(QStringLiteral("Quarantine"))).entryList(QDir::Files);
    }
};

QStringList titles(const QList<SlotProposal> &proposals)
{
    QStringList list;
    for (const SlotProposal &item : proposals)
        list.append(item.title);
    return list;
}

} // namespace

class ProposalStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartAddsNewestFirstAcrossRestarts();
    void recordsRoundTripWithOptionalProvider();
    void documentShapes_data();
    void documentShapes();
    void newerVersionIsLeftUntouchedAndBlocks();
    void damagedFileIsRestoredFromBackup();
    void missingFileIsRestoredFromBackup();
    void legacyEntryMigratesOnce();
    void unreadableLegacyEntryBlocksWrites();
    void failedMigrationKeepsEntryAndBlocks();
    void removeAndSentMarks();
    void failedRemoveKeepsProposalAndMark();
};

void ProposalStoreTest::firstStartAddsNewestFirstAcrossRestarts()
{
    Folder folder;
    {
        auto store = folder.open();
        QVERIFY(store->proposals().isEmpty());
        QVERIFY(!store->storageIssue());
        QVERIFY(store->allowsWrites());
        // Opening alone creates no file; the first add() does.
        QVERIFY(!QFileInfo::exists(folder.file));
        QSignalSpy changes(store.get(), &ProposalStore::proposalsChanged);
        QVERIFY(store->add(proposal(QStringLiteral("First"))));
        QVERIFY(store->add(proposal(QStringLiteral("Second"))));
        QCOMPARE(changes.count(), 2);
        QCOMPARE(titles(store->proposals()), (QStringList{u"Second"_s, u"First"_s}));
        // Saving an equal list tells nobody.
        QVERIFY(store->save(store->proposals()));
        QCOMPARE(changes.count(), 2);
    }
    const QJsonObject stored = QJsonDocument::fromJson(folder.read(folder.file)).object();
    QCOMPARE(stored.value(u"version"_s).toInt(), 1);
    // The backup holds the content before the last save.
    QCOMPARE(QJsonDocument::fromJson(folder.read(folder.backup())).object().value(u"proposals"_s).toArray().size(), 2);
    // The first store is gone by now, so the list can come from the disk alone, and its
    // newest-first order must be part of what was saved.
    auto again = folder.open();
    QCOMPARE(titles(again->proposals()), (QStringList{u"Second"_s, u"First"_s}));
}

void ProposalStoreTest::recordsRoundTripWithOptionalProvider()
{
    SlotProposal made = proposal(QStringLiteral("Sync"));
    QCOMPARE(SlotProposal::fromJson(made.toJson(), {}).value(), made);
    QVERIFY(made.id.size() == 36 && made.id == made.id.toUpper());
    made.providerRaw.reset();
    const QJsonObject object = made.toJson();
    // An unset provider is left out of the object, not written as null, yet reading accepts both
    // forms.
    QVERIFY(!object.contains(u"providerRaw"_s));
    QCOMPARE(SlotProposal::fromJson(object, {}).value(), made);
    QJsonObject nullProvider = object;
    nullProvider.insert(u"providerRaw"_s, QJsonValue::Null);
    // Unknown keys are skipped while reading, so a record with additional fields still loads.
    nullProvider.insert(u"unknown"_s, 1);
    QCOMPARE(SlotProposal::fromJson(nullProvider, {}).value(), made);
    // In contrast to the provider, the location is required: without the key the whole record is
    // rejected.
    QJsonObject withoutLocation = object;
    withoutLocation.remove(u"location"_s);
    QVERIFY(!SlotProposal::fromJson(withoutLocation, {}));
}

void ProposalStoreTest::documentShapes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("count");
    const QJsonObject one = proposal(QStringLiteral("One")).toJson();
    // A document without a version is read as the supported one, and one whose list is missing or
    // null counts as empty. None of these may be taken for damage, which would raise a storage
    // issue.
    QTest::newRow("no version") << compact(QJsonObject{{u"proposals"_s, QJsonArray{one}}}) << 1;
    QTest::newRow("no proposals") << compact(QJsonObject{{u"version"_s, 1}}) << 0;
    QTest::newRow("null proposals") << compact(QJsonObject{{u"version"_s, 1}, {u"proposals"_s, QJsonValue::Null}}) << 0;
}

void ProposalStoreTest::documentShapes()
{
    QFETCH(QByteArray, document);
    QFETCH(int, count);
    Folder folder;
    folder.put(folder.file, document);
    auto store = folder.open();
    QCOMPARE(store->proposals().size(), count);
    QVERIFY(!store->storageIssue());
    QVERIFY(store->allowsWrites());
}

void ProposalStoreTest::newerVersionIsLeftUntouchedAndBlocks()
{
    Folder folder;
    // Version 2 is one above the version the store writes. The bytes are kept so that the file can
    // be compared with them at the end.
    const QByteArray newer = compact(QJsonObject{{u"version"_s, 2}, {u"proposals"_s, QJsonArray()}});
    folder.put(folder.file, newer);
    auto store = folder.open();
    QVERIFY(store->proposals().isEmpty());
    QVERIFY(store->storageIssue() && store->storageIssue()->blocksWrites);
    QVERIFY(store->storageIssue()->message.endsWith(u"unsupported slot-proposals format version 2"_s));
    // Taken after opening, so that the comparison covers just the two refused calls.
    const int writes = folder.writes;
    QVERIFY(!store->add(proposal(QStringLiteral("Lost"))));
    // While writes are blocked, remove() fails even for an unknown id, which it would otherwise
    // accept as already done.
    QVERIFY(!store->remove(QStringLiteral("any")));
    QCOMPARE(folder.writes, writes);
    QCOMPARE(folder.read(folder.file), newer);
}

void ProposalStoreTest::damagedFileIsRestoredFromBackup()
{
    Folder folder;
    {
        // Two adds are needed to set the file and its backup apart: the file ends with both
        // proposals, the backup with "Kept" alone.
        auto store = folder.open();
        QVERIFY(store->add(proposal(QStringLiteral("Kept"))));
        QVERIFY(store->add(proposal(QStringLiteral("Newer"))));
    }
    // A proposal without its location makes the whole file undecodable.
    QJsonObject broken = proposal(QStringLiteral("Broken")).toJson();
    broken.remove(u"location"_s);
    folder.put(folder.file, compact(QJsonObject{{u"version"_s, 1}, {u"proposals"_s, QJsonArray{broken}}}));
    auto store = folder.open();
    // The backup is one save behind, so "Newer" is lost here. That is the price of restoring, and
    // the reason why an issue is reported even though the store works on.
    QCOMPARE(titles(store->proposals()), QStringList{u"Kept"_s});
    QVERIFY(store->storageIssue() && !store->storageIssue()->blocksWrites);
    // The damaged file is kept in the Quarantine folder, so its content is not destroyed by the
    // restore.
    QCOMPARE(folder.quarantined().size(), 1);
    QVERIFY(store->allowsWrites());
}

void ProposalStoreTest::missingFileIsRestoredFromBackup()
{
    Folder folder;
    {
        auto store = folder.open();
        QVERIFY(store->add(proposal(QStringLiteral("Only"))));
    }
    QVERIFY(QFile::remove(folder.file));
    auto store = folder.open();
    // A single add is enough for a usable backup: the first save, with no earlier content to keep,
    // already leaves one holding the new list.
    QCOMPARE(titles(store->proposals()), QStringList{u"Only"_s});
    QVERIFY(store->storageIssue() && !store->storageIssue()->blocksWrites);
    // Restoring also puts the main file back on disk, rather than just filling the list in memory.
    QVERIFY(QFileInfo::exists(folder.file));
    QVERIFY(store->add(proposal(QStringLiteral("Next"))));
}

void ProposalStoreTest::legacyEntryMigratesOnce()
{
    Folder folder;
    const QByteArray legacy = compact(QJsonArray{proposal(QStringLiteral("Old")).toJson()});
    QVERIFY(folder.defaults.set(ProposalStore::legacyDefaultsKey, legacy));
    auto store = folder.open();
    QCOMPARE(titles(store->proposals()), QStringList{u"Old"_s});
    QVERIFY(!store->storageIssue());
    // The recovery copy holds the entry's exact bytes, so the old data exists in a second place
    // once the entry is removed from the defaults.
    QCOMPARE(folder.read(folder.recovery()), legacy);
    QVERIFY(QFileInfo::exists(folder.file));
    QVERIFY(!folder.defaults.contains(ProposalStore::legacyDefaultsKey));
}

void ProposalStoreTest::unreadableLegacyEntryBlocksWrites()
{
    Folder folder;
    // The bytes cannot be parsed, so no proposals can be taken over; starting with an empty list
    // and saving it would hide the old data for good.
    const QByteArray legacy("{not json");
    QVERIFY(folder.defaults.set(ProposalStore::legacyDefaultsKey, legacy));
    {
        auto store = folder.open();
        QVERIFY(store->storageIssue() && store->storageIssue()->blocksWrites);
        // The issue names the recovery copy, so the user can be led to the bytes that were
        // rescued.
        QCOMPARE(store->storageIssue()->path, std::optional(folder.recovery()));
        QVERIFY(!store->add(proposal(QStringLiteral("New"))));
        QCOMPARE(folder.read(folder.recovery()), legacy);
        QVERIFY(folder.defaults.contains(ProposalStore::legacyDefaultsKey));
    }
    // At the second opening the recovery copy cannot be written. The issue must then carry no
    // path, even though a copy from the first opening lies on disk.
    folder.fails = [&folder](const QString &path) { return path == folder.recovery(); };
    auto store = folder.open();
    QVERIFY(store->storageIssue() && store->storageIssue()->blocksWrites);
    QCOMPARE(store->storageIssue()->path, std::nullopt);
    QVERIFY(!QFileInfo::exists(folder.file));
}

void ProposalStoreTest::failedMigrationKeepsEntryAndBlocks()
{
    Folder folder;
    const QByteArray legacy = compact(QJsonArray{proposal(QStringLiteral("Old")).toJson()});
    QVERIFY(folder.defaults.set(ProposalStore::legacyDefaultsKey, legacy));
    // The main file and its backup cannot be written, but the recovery copy can, so the failure
    // strikes at the step that would finish the migration.
    folder.fails = [&folder](const QString &path) { return path == folder.file || path == folder.backup(); };
    auto store = folder.open();
    QVERIFY(store->proposals().isEmpty());
    QVERIFY(store->storageIssue());
    QVERIFY(folder.defaults.contains(ProposalStore::legacyDefaultsKey));
    // A later add would write a file without the legacy proposals and end the migration.
    folder.fails = [](const QString &) { return false; };
    // Writing would work again by now, but the block belongs to this store and lasts until a new
    // one is opened.
    QVERIFY(!store->add(proposal(QStringLiteral("New"))));
    QVERIFY(!QFileInfo::exists(folder.file));
    // The entry was still in the defaults, so a fresh store can repeat the migration and finds
    // "Old" again.
    auto again = folder.open();
    QCOMPARE(titles(again->proposals()), QStringList{u"Old"_s});
}

void ProposalStoreTest::removeAndSentMarks()
{
    Folder folder;
    auto store = folder.open();
    const SlotProposal first = proposal(QStringLiteral("First"));
    QVERIFY(store->add(first));
    QVERIFY(store->add(proposal(QStringLiteral("Second"))));
    const int writes = folder.writes;
    QSignalSpy marks(store.get(), &ProposalStore::sentProposalIDsChanged);
    store->markSent(QStringLiteral("gone"));
    // Removing an unknown id succeeds without a write, since the wanted state is already there,
    // and it clears the mark with that id. Marking and clearing send one signal each, which makes
    // two.
    QVERIFY(store->remove(QStringLiteral("gone")));
    // Setting a sent mark writes nothing either: it is kept in memory and does not touch the file.
    QCOMPARE(folder.writes, writes);
    QVERIFY(store->sentProposalIDs().isEmpty());
    QCOMPARE(marks.count(), 2);
    store->markSent(first.id);
    QVERIFY(store->remove(first.id));
    QCOMPARE(titles(store->proposals()), QStringList{u"Second"_s});
    QVERIFY(store->sentProposalIDs().isEmpty());
}

void ProposalStoreTest::failedRemoveKeepsProposalAndMark()
{
    Folder folder;
    auto store = folder.open();
    const SlotProposal made = proposal(QStringLiteral("Booked"));
    QVERIFY(store->add(made));
    store->markSent(made.id);
    // Set after add() and markSent(), so that the removal is the first write to fail.
    folder.fails = [&folder](const QString &path) { return path == folder.file; };
    QVERIFY(!store->remove(made.id));
    // The list in memory goes back to what the file still holds, and the mark stays with it;
    // dropping the mark would let an already sent proposal be booked again.
    QCOMPARE(titles(store->proposals()), QStringList{u"Booked"_s});
    QVERIFY(store->sentProposalIDs().contains(made.id));
    QVERIFY(store->storageIssue());
}

TALVOR_TEST_MAIN(ProposalStoreTest)
#include "tst_proposalstore.moc"
