/*
 * Runs the store of deleted items against real files in a temporary folder, with a fake clock and
 * a durable write that counts its calls and can fail by path. A test seeds the journal, its backup
 * or the old user-defaults entry, opens a store over them, then checks three things against each
 * other: what the store reports, what bytes lie on disk and how many writes it took. Opening a
 * second store over the same folder plays the next run of the program, so state that must last is
 * checked through a reopened store. A refused change has to return false and leave both memory and
 * disk as they were.
 */
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "tests/support/FakeClock.h"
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
using namespace talvor::test;

namespace {

using DeletedKind = DeletedItem::Kind;

// The fake clock starts here and copies are dated here unless a test says otherwise, so the ages
// in the pruning tests are exact differences and do not depend on when the tests run.
const Date now(763000000);
constexpr double day = 86400;

// Each call draws a new id, so two copies with one title are still different items; keep the
// returned value when a test compares or looks it up later. The calendar and external ids must
// stay set, since receiptFor dereferences both.
DeletedItem copyOf(const QString &title, Date deletedAt = now)
{
    DeletedItem item;
    item.id = QUuid::createUuid();
    item.deletedAt = deletedAt;
    item.snapshotVersion = 3;
    item.kind = DeletedKind::Reminder;
    item.title = title;
    item.calendarID = QStringLiteral("list-1");
    item.originalExternalID = title + QStringLiteral("@example.com");
    item.restorableFields = RestorableFields();
    return item;
}

PlanningRecreationReceipt receiptFor(const DeletedItem &item)
{
    PlanningRecreationReceipt receipt;
    receipt.id = QUuid::createUuid();
    receipt.kind = item.kind;
    receipt.oldExternalID = *item.originalExternalID;
    receipt.newExternalID = QStringLiteral("new-") + *item.originalExternalID;
    receipt.calendarID = *item.calendarID;
    receipt.providerClass = QStringLiteral("local");
    return receipt;
}

// The legacy form is a bare JSON array of copies, without the object, version and receipts that
// the journal file has.
QByteArray legacyBytes(const QList<DeletedItem> &items)
{
    QJsonArray array;
    for (const DeletedItem &item : items)
        array.append(item.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Takes the object as it is and adds no version or items, so that a row can leave either out or
// give an unsupported value.
QByteArray journalFile(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A folder with the journal, its backup and recovery file, the user-defaults store beside it,
// a clock, and a durable write that can be made to fail for some files.
struct Journal {
    // Has to stay the first member: the paths of the file and the defaults are built from it
    // during initialization, and being destroyed last it outlives everything that points into the
    // folder.
    QTemporaryDir folder;
    QString file = folder.filePath(QStringLiteral("recently-deleted.json"));
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    FakeClock clock{now};
    // Counts attempts, including those made to fail. Files placed with put() go past the store's
    // write function and are not counted.
    int writes = 0;
    // Asked again at each write, so a test can make writes fail or work again while a store is
    // open.
    std::function<bool(const QString &path)> fails = [](const QString &) { return false; };

    // Each call is a new run over the same files. The store gets a pointer to the clock and a
    // write function that captures this object, so the Journal must outlive its stores and must
    // not be moved; tests declare it first for that reason.
    std::unique_ptr<RecentlyDeletedStore> open()
    {
        RecentlyDeletedStore::Options options;
        options.file = file;
        options.clock = &clock;
        options.write = [this](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
            ++writes;
            if (fails(path))
                return Failure{FileError{13, QStringLiteral("Permission denied")}};
            return RecoverableJSONFile::writeDurably(bytes, path);
        };
        return std::make_unique<RecentlyDeletedStore>(defaults, options);
    }

    QString backup() const { return RecoverableJSONFile::backupPath(file); }
    QString recovery() const { return file + QStringLiteral(".legacy-backup"); }
    void put(const QString &path, const QByteArray &bytes) const { QVERIFY(writeFileDurably(path, bytes)); }
    // A file that cannot be read gives an empty array, so comparing with QByteArray() also covers
    // a file that was never written.
    QByteArray read(const QString &path) const
    {
        const auto bytes = readWholeFile(path);
        return bytes ? bytes.value() : QByteArray();
    }
    // A missing or malformed file gives an empty object, whose version then reads as 0. A
    // comparison with version 4 therefore also fails when nothing was saved.
    QJsonObject stored() const { return QJsonDocument::fromJson(read(file)).object(); }
    void setLegacy(const QByteArray &bytes) { QVERIFY(defaults.set(RecentlyDeletedStore::legacyDefaultsKey, bytes)); }
    bool hasLegacy() const { return defaults.contains(RecentlyDeletedStore::legacyDefaultsKey); }
};

// Keeps the order of the items, so comparisons of titles check the order of the store's list as
// well.
QStringList titles(const QList<DeletedItem> &items)
{
    QStringList list;
    for (const DeletedItem &item : items)
        list.append(item.title);
    return list;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row. Each
// test builds its own Journal, so none depends on another having run.
class RecentlyDeletedStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyStartWritesNothing();
    void legacyJournalMigratesOnce();
    void unreadableLegacyJournalBlocksWrites_data();
    void unreadableLegacyJournalBlocksWrites();
    void failedMigrationSaveBlocksTheRun();
    void fileStates_data();
    void fileStates();
    void restoreMarkSurvivesACrash();
    void completingARestoreKeepsItsReceipt();
    void receiptsLeaveOnlyWhenTakenOver();
    void pruningKeepsThirtyDays();
    void aClockAheadPrunesNoCopy_data();
    void aClockAheadPrunesNoCopy();
    void removeAndEmpty();
    void damageBehindTheStoreBlocksLaterChanges();
    void observersHearOnlyChanges();
};

void RecentlyDeletedStoreTest::emptyStartWritesNothing()
{
    Journal journal;
    auto store = journal.open();
    QVERIFY(store->items().isEmpty());
    QVERIFY(store->allowsWrites());
    QVERIFY(!store->storageIssue());
    // Opening with neither a journal nor a legacy entry must not create a file: its mere presence
    // would stop a legacy entry from being read later.
    QCOMPARE(journal.writes, 0);
    QVERIFY(!QFileInfo::exists(journal.file));

    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    QVERIFY(store->record(item));
    QCOMPARE(store->items(), QList<DeletedItem>{item});
    const QJsonObject stored = journal.stored();
    QCOMPARE(stored.value(QStringLiteral("version")).toInteger(), 4);
    QCOMPARE(stored.value(QStringLiteral("items")).toArray().size(), 1);
    // The very first save already leaves a backup, so there is no time at which a journal exists
    // without one.
    QVERIFY(QFileInfo::exists(journal.backup()));
    // The journal is compact JSON. A line break inside a title would be escaped, so a raw one
    // could only come from indented output.
    QVERIFY(!journal.read(journal.file).contains('\n'));

    // A second run reads what the first wrote.
    QCOMPARE(journal.open()->items(), QList<DeletedItem>{item});
}

// Opening alone does the whole migration: the original bytes go to the recovery file, the copies
// go into a version 4 journal, and the defaults entry is removed. The next two tests show that the
// entry stays if either write fails.
void RecentlyDeletedStoreTest::legacyJournalMigratesOnce()
{
    Journal journal;
    const QList<DeletedItem> legacy{copyOf(QStringLiteral("Pay rent")), copyOf(QStringLiteral("Call Anna"))};
    const QByteArray bytes = legacyBytes(legacy);
    journal.setLegacy(bytes);

    auto store = journal.open();
    QCOMPARE(store->items(), legacy);
    QVERIFY(store->allowsWrites());
    QVERIFY(!store->storageIssue());
    QCOMPARE(journal.stored().value(QStringLiteral("version")).toInteger(), 4);
    QCOMPARE(journal.stored().value(QStringLiteral("items")).toArray().size(), 2);
    // The recovery file holds the entry byte for byte, not a re-encoded form, so fields that the
    // current reader does not know would survive there.
    QCOMPARE(journal.read(journal.recovery()), bytes);
    QVERIFY(!journal.hasLegacy());

    // With the file in place an entry that turns up again is not read.
    journal.setLegacy(legacyBytes({copyOf(QStringLiteral("Stale"))}));
    QCOMPARE(titles(journal.open()->items()), (QStringList{QStringLiteral("Pay rent"), QStringLiteral("Call Anna")}));
}

void RecentlyDeletedStoreTest::unreadableLegacyJournalBlocksWrites_data()
{
    QTest::addColumn<QByteArray>("legacy");
    QTest::addColumn<bool>("recoveryWritable");
    QTest::addColumn<QString>("message");

    const QString copied = QStringLiteral("The legacy Undo journal could not be migrated. Its original bytes were copied to a recovery file and writing is blocked.");
    const QString untouched = QStringLiteral("The legacy Undo journal could not be migrated. Its UserDefaults entry was left untouched and writing is blocked.");
    QTest::newRow("not JSON") << QByteArray("[{") << true << copied;
    QTest::newRow("an object, not a list") << QByteArray("{}") << true << copied;
    QTest::newRow("a copy without its id") << QByteArray("[{\"title\":\"Pay rent\"}]") << true << copied;
    // Even readable copies are not migrated when the recovery file cannot be written: having the
    // original bytes there is a condition for going on, not a courtesy for damaged entries.
    QTest::newRow("valid, recovery file not writable") << legacyBytes({copyOf(QStringLiteral("Pay rent"))}) << false << untouched;
    QTest::newRow("not JSON, recovery file not writable") << QByteArray("[{") << false << untouched;
}

void RecentlyDeletedStoreTest::unreadableLegacyJournalBlocksWrites()
{
    QFETCH(QByteArray, legacy);
    QFETCH(bool, recoveryWritable);
    QFETCH(QString, message);

    Journal journal;
    journal.setLegacy(legacy);
    // Only the recovery file is ever refused, so the missing journal checked below is the store's
    // own decision and not a failed write.
    journal.fails = [&journal, recoveryWritable](const QString &path) { return !recoveryWritable && path == journal.recovery(); };
    auto store = journal.open();
    QVERIFY(!store->allowsWrites());
    QCOMPARE(store->storageIssue()->message, message);
    QVERIFY(store->storageIssue()->blocksWrites);
    // The issue names a path only when there is a recovery file to point the user to.
    QCOMPARE(store->storageIssue()->path, recoveryWritable ? std::optional(journal.recovery()) : std::nullopt);
    QCOMPARE(journal.read(journal.recovery()), recoveryWritable ? legacy : QByteArray());
    QVERIFY(journal.hasLegacy());
    QVERIFY(!QFileInfo::exists(journal.file));
    // If this were accepted, it would create a journal holding only the new copy, and from the
    // next start on the legacy entry would be ignored.
    QVERIFY(!store->record(copyOf(QStringLiteral("New"))));
    QVERIFY(!QFileInfo::exists(journal.file));
}

void RecentlyDeletedStoreTest::failedMigrationSaveBlocksTheRun()
{
    Journal journal;
    const QList<DeletedItem> legacy{copyOf(QStringLiteral("Pay rent"))};
    journal.setLegacy(legacyBytes(legacy));
    // The first backup of the new journal cannot be written; the recovery file can.
    journal.fails = [&journal](const QString &path) { return path == journal.backup(); };

    auto store = journal.open();
    // Only the start is compared, because the message goes on with the text of the write error.
    QVERIFY(store->storageIssue()->message.startsWith(QStringLiteral("Cannot create the initial local backup: ")));
    QVERIFY(store->storageIssue()->blocksWrites);
    QVERIFY(!store->allowsWrites());
    QVERIFY(journal.hasLegacy());

    // No later change of this run may create a journal without the legacy copies.
    journal.fails = [](const QString &) { return false; };
    // Writes work again at this point, so the refusal comes from the block the store set at its
    // start, which lasts for the whole run.
    QVERIFY(!store->record(copyOf(QStringLiteral("New"))));
    QVERIFY(!QFileInfo::exists(journal.file));

    // The next start migrates again.
    store = journal.open();
    // The recovery file from the failed run is already there; it must not keep the second attempt
    // from succeeding.
    QCOMPARE(store->items(), legacy);
    QVERIFY(store->allowsWrites());
    QVERIFY(!journal.hasLegacy());
}

// Each row gives the bytes of the journal and its backup, then the titles, writability and message
// expected after opening. An empty message means that no issue is reported.
void RecentlyDeletedStoreTest::fileStates_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("issue");

    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    const QJsonArray items{item.toJson()};
    // A null array, which fileStates tells from an empty one: null means that the file is not
    // created at all.
    const QByteArray none;
    // The backup used by the rows below. It holds one copy, so a row that expects no titles
    // despite this backup proves that the backup was left alone.
    const QByteArray good = journalFile({{QStringLiteral("version"), 4}, {QStringLiteral("items"), items}});
    const QString newer = QStringLiteral("The local file uses a newer unsupported format and was left untouched: ");
    const PlanningRecreationReceipt receipt = receiptFor(item);

    QTest::newRow("no version reads as version 1")
        << journalFile({{QStringLiteral("items"), items}}) << none << QStringList{item.title} << true << QString();
    QTest::newRow("only a version") << journalFile({{QStringLiteral("version"), 2}}) << none << QStringList() << true << QString();
    // Any version outside the supported ones blocks writing, also 0 and -1, and the readable
    // backup is not put in its place. Restoring it would overwrite a file that another version of
    // the program may still understand. For 5 the message ends in "format version 5".
    for (const int version : {0, 5, -1})
        QTest::addRow("version %d", version)
            << journalFile({{QStringLiteral("version"), version}, {QStringLiteral("items"), items}}) << good << QStringList() << false
            << newer + QStringLiteral("unsupported recently-deleted format version ") + QString::number(version);
    // Both entries are the same receipt and so share an id. This is handled like an unsupported
    // format and not like damage: the backup is not used and writing is blocked.
    QTest::newRow("two receipts with one id")
        << journalFile({{QStringLiteral("version"), 4}, {QStringLiteral("recreationReceipts"), QJsonArray{receipt.toJson(), receipt.toJson()}}})
        << good << QStringList() << false << newer + QStringLiteral("Duplicate recreation receipt");
    PlanningRecreationReceipt invalid = receipt;
    // A receipt whose new external id equals its old one is invalid. Unlike a duplicate, it counts
    // as damage, so the backup takes over and the store stays writable.
    invalid.newExternalID = invalid.oldExternalID;
    QTest::newRow("an invalid receipt, readable backup")
        << journalFile({{QStringLiteral("version"), 4}, {QStringLiteral("recreationReceipts"), QJsonArray{invalid.toJson()}}})
        << good << QStringList{item.title} << true
        << QStringLiteral("The local file was damaged and restored from its last-good backup.");
    // The only item is an empty object, without the fields a copy needs. With no backup to fall
    // back on, the store blocks rather than starting again from an empty list.
    QTest::newRow("damaged, no backup")
        << QByteArray("{\"version\":4,\"items\":[{}]}") << none << QStringList() << false
        << QStringLiteral("The local file is unreadable. A quarantine copy was created; no empty replacement was written.");
    QTest::newRow("missing, readable backup")
        << none << good << QStringList{item.title} << true
        << QStringLiteral("The primary local file was missing and was restored from its last-good backup.");
    // Without a version the file reads as version 1, so what fails here is the mark alone. One bad
    // mark makes the whole file unreadable instead of being skipped.
    QTest::newRow("a mark that is not a UUID")
        << journalFile({{QStringLiteral("restoreInProgressIDs"), QJsonArray{QStringLiteral("{not-a-uuid}")}}})
        << none << QStringList() << false
        << QStringLiteral("The local file is unreadable. A quarantine copy was created; no empty replacement was written.");
}

void RecentlyDeletedStoreTest::fileStates()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, backup);
    QFETCH(QStringList, titles);
    QFETCH(bool, writable);
    QFETCH(QString, issue);

    Journal journal;
    if (!file.isNull())
        journal.put(journal.file, file);
    if (!backup.isNull())
        journal.put(journal.backup(), backup);
    // A legacy entry is never read while the file or its backup exists.
    journal.setLegacy(legacyBytes({copyOf(QStringLiteral("Legacy"))}));

    auto store = journal.open();
    // The fetched column hides the helper of the same name, hence the leading colons.
    QCOMPARE(::titles(store->items()), titles);
    QCOMPARE(store->allowsWrites(), writable);
    QCOMPARE(store->storageIssue() ? store->storageIssue()->message : QString(), issue);
    QVERIFY(journal.hasLegacy());
    if (!writable) {
        // Checked before and after the refused change: neither opening nor recording may touch a
        // file that the store could not take over, and that includes the damaged one, which is
        // copied to quarantine and not moved.
        QCOMPARE(journal.read(journal.file), file);
        QVERIFY(!store->record(copyOf(QStringLiteral("New"))));
        QCOMPARE(journal.read(journal.file), file);
    } else {
        // The first save raises the file to version 4, whichever older version was read.
        QVERIFY(store->record(copyOf(QStringLiteral("New"))));
        QCOMPARE(journal.stored().value(QStringLiteral("version")).toInteger(), 4);
    }
}

void RecentlyDeletedStoreTest::restoreMarkSurvivesACrash()
{
    Journal journal;
    const DeletedItem old = copyOf(QStringLiteral("Pay rent"), now.addingSeconds(-40 * day));
    {
        auto store = journal.open();
        QVERIFY(store->record(old));
        QVERIFY(store->beginRestore(old.id));
        // A mark works as a lock: a second restore of the same copy is refused while the first is
        // open, here and after the restart below.
        QVERIFY(!store->beginRestore(old.id));
        // The program ends here, before the item is re-created.
    }

    // Forty days old, yet kept: its restore is under way.
    auto store = journal.open();
    QCOMPARE(store->items(), QList<DeletedItem>{old});
    QCOMPARE(store->restoreInProgressIDs(), QSet<QUuid>{old.id});
    QVERIFY(!store->beginRestore(old.id));

    // The user releases it from the list; the restore may be tried again, and the copy is
    // pruned once its mark is gone: not alone (a clock that jumped ahead looks the same), but
    // beside copies of this month.
    QVERIFY(store->endRestore(old.id));
    QVERIFY(store->restoreInProgressIDs().isEmpty());
    QVERIFY(store->beginRestore(old.id));
    QVERIFY(store->endRestore(old.id));
    // The mark is gone and the copy is 40 days old, but a start still keeps it as long as it is
    // the only one.
    QCOMPARE(journal.open()->items(), QList<DeletedItem>{old});
    QVERIFY(store->record(copyOf(QStringLiteral("First"), now.addingSeconds(-2 * day))));
    QVERIFY(store->record(copyOf(QStringLiteral("Second"), now.addingSeconds(-day))));
    // The list now holds copies 40, 2 and 1 days old, and only the first one goes.
    QVERIFY(store->pruneExpired(now));
    QCOMPARE(titles(store->items()), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
}

void RecentlyDeletedStoreTest::completingARestoreKeepsItsReceipt()
{
    Journal journal;
    auto store = journal.open();
    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    QVERIFY(store->record(item));
    QVERIFY(store->beginRestore(item.id));

    PlanningRecreationReceipt otherCalendar = receiptFor(item);
    otherCalendar.calendarID = QStringLiteral("list-2");
    PlanningRecreationReceipt invalid = receiptFor(item);
    invalid.providerClass.clear();
    PlanningRecreationReceipt otherKind = receiptFor(item);
    otherKind.kind = DeletedKind::Event;
    // Each of these differs from a good receipt in one field: the calendar, an empty provider
    // class, or the kind. Accepting one would drop the copy in exchange for a receipt that does
    // not describe it.
    for (const PlanningRecreationReceipt &refused : {otherCalendar, invalid, otherKind})
        QVERIFY(!store->completeRestore(item.id, refused));
    // With a receipt the id must belong to a stored copy, since there is nothing else to check the
    // receipt against. Without one an unknown id is accepted, as the end of this test shows.
    QVERIFY(!store->completeRestore(QUuid::createUuid(), receiptFor(item)));
    QCOMPARE(store->items(), QList<DeletedItem>{item});
    QCOMPARE(store->restoreInProgressIDs(), QSet<QUuid>{item.id});
    // A refused receipt is the caller's mistake and not a storage problem, so no issue is raised
    // and the copy and its mark stay for another try.
    QVERIFY(!store->storageIssue());

    const PlanningRecreationReceipt receipt = receiptFor(item);
    QVERIFY(store->completeRestore(item.id, receipt));
    // Completing takes away the copy and its mark and adds the receipt as one change, which the
    // reopened store below also finds on disk.
    QVERIFY(store->items().isEmpty());
    QVERIFY(store->restoreInProgressIDs().isEmpty());
    QCOMPARE(store->recreationReceipts(), QList<PlanningRecreationReceipt>{receipt});
    QCOMPARE(journal.open()->recreationReceipts(), QList<PlanningRecreationReceipt>{receipt});

    // Declared done without a receipt: also for an id no copy has.
    QVERIFY(store->completeRestore(QUuid::createUuid(), std::nullopt));
    QCOMPARE(store->recreationReceipts(), QList<PlanningRecreationReceipt>{receipt});
}

void RecentlyDeletedStoreTest::receiptsLeaveOnlyWhenTakenOver()
{
    Journal journal;
    auto store = journal.open();
    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    QVERIFY(store->record(item));
    const PlanningRecreationReceipt receipt = receiptFor(item);
    // Works without beginRestore: a mark is not a precondition for completing.
    QVERIFY(store->completeRestore(item.id, receipt));

    PlanningRecreationReceipt changed = receipt;
    changed.duration = 60;
    // The id is the same and only the duration differs. Removal compares the whole receipt, so a
    // caller holding an outdated one cannot remove what it has not seen.
    QVERIFY(!store->removeReceipt(changed));
    QVERIFY(store->removeReceipt(receipt));
    QVERIFY(store->recreationReceipts().isEmpty());
    QVERIFY(!store->removeReceipt(receipt));
    QVERIFY(journal.open()->recreationReceipts().isEmpty());
}

void RecentlyDeletedStoreTest::pruningKeepsThirtyDays()
{
    Journal journal;
    // The two copies lie on either side of the limit: at exactly 30 days a copy is dropped, one
    // second short of that it stays.
    const DeletedItem expired = copyOf(QStringLiteral("Expired"), now.addingSeconds(-30 * day));
    const DeletedItem kept = copyOf(QStringLiteral("Kept"), now.addingSeconds(-30 * day + 1));
    // With the clock set before both deletion dates, neither copy can expire while it is being
    // recorded. The pruning then happens on the open after the clock moves to now.
    journal.clock.set(now.addingSeconds(-31 * day));
    {
        auto store = journal.open();
        QVERIFY(store->record(expired));
        QVERIFY(store->record(kept));
    }
    journal.clock.set(now);
    auto store = journal.open();
    QCOMPARE(titles(store->items()), QStringList{QStringLiteral("Kept")});
    QCOMPARE(titles(journal.open()->items()), QStringList{QStringLiteral("Kept")});

    // Nothing to drop writes nothing.
    const int writes = journal.writes;
    // Finding nothing to drop counts as success.
    QVERIFY(store->pruneExpired(now));
    QCOMPARE(journal.writes, writes);
}

void RecentlyDeletedStoreTest::aClockAheadPrunesNoCopy_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("at the start") << false;
    QTest::newRow("with a deletion") << true;
}

void RecentlyDeletedStoreTest::aClockAheadPrunesNoCopy()
{
    QFETCH(bool, deleting);
    Journal journal;
    journal.clock.set(now.addingSeconds(-2 * day));
    {
        auto store = journal.open();
        QVERIFY(store->record(copyOf(QStringLiteral("First"), now.addingSeconds(-2 * day))));
        QVERIFY(store->record(copyOf(QStringLiteral("Second"), now.addingSeconds(-day))));
    }
    // The clock is 31 days ahead.
    const Date ahead = now.addingSeconds(31 * day);
    journal.clock.set(ahead);
    auto store = journal.open();
    if (deleting) {
        // One deletion dated by the wrong clock is not enough to confirm it, so the old copies
        // also survive the explicit pruning that follows.
        QVERIFY(store->record(copyOf(QStringLiteral("Third"), ahead)));
        QVERIFY(store->pruneExpired(ahead));
    }
    // Only the first two titles are compared, because the row with a deletion has Third behind
    // them.
    QCOMPARE(titles(store->items()).mid(0, 2), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));

    // A later deletion on the same clock is a month after the last one: the old copies go.
    if (deleting) {
        QVERIFY(store->record(copyOf(QStringLiteral("Fourth"), ahead.addingSeconds(60))));
        QVERIFY(store->pruneExpired(ahead.addingSeconds(60)));
        QCOMPARE(titles(store->items()), (QStringList{QStringLiteral("Third"), QStringLiteral("Fourth")}));
    }
}

void RecentlyDeletedStoreTest::removeAndEmpty()
{
    Journal journal;
    auto store = journal.open();
    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    const DeletedItem restored = copyOf(QStringLiteral("Call Anna"));
    QVERIFY(store->record(item));
    // Recording the same copy again succeeds, and the single remove below must leave nothing under
    // its id.
    QVERIFY(store->record(item));
    QVERIFY(store->record(restored));
    QVERIFY(store->completeRestore(restored.id, receiptFor(restored)));
    QVERIFY(store->beginRestore(item.id));

    const int writes = journal.writes;
    // Removing an unknown id succeeds without a write, because the list is already as the caller
    // wants it.
    QVERIFY(store->remove(QUuid::createUuid()));
    QCOMPARE(journal.writes, writes);

    QVERIFY(store->remove(item.id));
    QVERIFY(store->items().isEmpty());
    // The mark goes with its copy; left behind, it would name an item that no longer exists.
    QVERIFY(store->restoreInProgressIDs().isEmpty());

    // Emptying keeps the receipts.
    QVERIFY(store->record(item));
    QVERIFY(store->beginRestore(item.id));
    QVERIFY(store->persist({}, {}, true, std::nullopt));
    QVERIFY(store->items().isEmpty());
    QVERIFY(store->restoreInProgressIDs().isEmpty());
    // The one receipt is that of the copy restored above.
    QCOMPARE(store->recreationReceipts().size(), 1);
    // After emptying, the backup has the same bytes as the journal, so a later recovery from it
    // cannot bring the emptied copies back.
    QCOMPARE(journal.read(journal.backup()), journal.read(journal.file));
}

void RecentlyDeletedStoreTest::damageBehindTheStoreBlocksLaterChanges()
{
    Journal journal;
    auto store = journal.open();
    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    QVERIFY(store->record(item));
    // Stands for another program changing the file while the store is open. The store finds out
    // only when it next saves.
    journal.put(journal.file, "{\"version\":9}");

    QVERIFY(!store->record(copyOf(QStringLiteral("New"))));
    QCOMPARE(store->storageIssue()->message,
             QStringLiteral("The local file changed or became unreadable before saving. It was not overwritten."));
    QVERIFY(!store->allowsWrites());
    // The list in memory stays at the last state that was saved, without the refused copy.
    QCOMPARE(store->items(), QList<DeletedItem>{item});

    const int writes = journal.writes;
    // On a writable store this call succeeds as a no-op. Here it must fail, so the block has to be
    // checked before any shortcut for changes that do nothing.
    QVERIFY(!store->remove(QUuid::createUuid()));
    QVERIFY(!store->beginRestore(item.id));
    QVERIFY(!store->endRestore(item.id));
    QVERIFY(!store->completeRestore(item.id, std::nullopt));
    QVERIFY(!store->pruneExpired(now.addingSeconds(100 * day)));
    QCOMPARE(journal.writes, writes);
    QCOMPARE(journal.read(journal.file), QByteArray("{\"version\":9}"));

    // A save that fails without blocking leaves the store writable.
    Journal other;
    auto writable = other.open();
    // Only the journal itself is refused, not its backup. Such a failure reports an issue without
    // blocking, and the copy is not kept in memory either, so the list never shows what is not on
    // disk.
    other.fails = [&other](const QString &path) { return path == other.file; };
    QVERIFY(!writable->record(item));
    QVERIFY(writable->storageIssue()->message.startsWith(QStringLiteral("Cannot save local data: ")));
    QVERIFY(writable->allowsWrites());
    QVERIFY(writable->items().isEmpty());
    other.fails = [](const QString &) { return false; };
    QVERIFY(writable->record(item));
    // The issue from the failed save is still reported after a later save succeeds.
    QVERIFY(writable->storageIssue());
}

void RecentlyDeletedStoreTest::observersHearOnlyChanges()
{
    Journal journal;
    auto store = journal.open();
    QSignalSpy items(store.get(), &RecentlyDeletedStore::itemsChanged);
    QSignalSpy marks(store.get(), &RecentlyDeletedStore::restoreInProgressIDsChanged);
    QSignalSpy receipts(store.get(), &RecentlyDeletedStore::recreationReceiptsChanged);
    QSignalSpy issue(store.get(), &RecentlyDeletedStore::storageIssueChanged);

    const DeletedItem item = copyOf(QStringLiteral("Pay rent"));
    QVERIFY(store->record(item));
    QVERIFY(store->beginRestore(item.id));
    QVERIFY(store->endRestore(item.id));
    // The second release finds no mark: it succeeds but sends no signal, so the marks count is 2,
    // one for the begin and one for the first end.
    QVERIFY(store->endRestore(item.id));
    QCOMPARE(items.count(), 1);
    QCOMPARE(marks.count(), 2);
    QCOMPARE(receipts.count(), 0);
    QCOMPARE(issue.count(), 0);

    QVERIFY(store->completeRestore(item.id, receiptFor(item)));
    // Completing changes the items a second time, after the recording, and the receipts for the
    // first time.
    QCOMPARE(items.count(), 2);
    QCOMPARE(receipts.count(), 1);
}

// The moc include has to follow because the Q_OBJECT class is defined in this source file and not
// in a header.
TALVOR_TEST_MAIN(RecentlyDeletedStoreTest)
#include "tst_recentlydeletedstore.moc"
