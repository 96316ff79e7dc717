/*
 * Drives a reminder draft store and compares three things: the drafts it holds, the bytes in its
 * file and the number of writes. Most tests make a DraftFolder first and a store on it after that;
 * a second store on the same folder then shows what a later run would read. A blocking issue
 * refuses every change, a failed upsert keeps the typed draft in memory for a later try, and a
 * full store turns a new row away. The last test needs no store and checks how a draft is matched
 * to a loaded row.
 */
#include "reminders/model/ReminderDraftFile.h"
#include "tests/reminders/model/DraftFixture.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

// Lets the type be a column of a test table, since addColumn and QFETCH need it known to the
// meta-type system. The macro has to stand outside every namespace, hence the qualified name.
Q_DECLARE_METATYPE(talvor::RecoveredReminderDraft)

namespace {

// Hands the store the folder's own writer, which is how the tests count writes and make them fail.
// Tests switch failWrites after the store is built, so the folder is declared before the store and
// has to outlive it.
ReminderDraftFile fileIn(DraftFolder &folder)
{
    return ReminderDraftFile({folder.file, folder.write()});
}

// Turns the hash, which has no order of its own, into a list that can be compared: newest first,
// each entry as key@seconds, so key a at second 10 reads a@10.
QStringList keysByAge(const QHash<QString, RecoveredReminderDraft> &drafts)
{
    QList<RecoveredReminderDraft> list = drafts.values();
    // std::sort does not keep the order of equal times, so a table row that expects several drafts
    // has to give them different times.
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.updatedAt > b.updatedAt; });
    QStringList keys;
    for (const RecoveredReminderDraft &draft : list)
        keys.append(draft.key + u'@' + QString::number(draft.updatedAt.secondsSinceReference()));
    return keys;
}

// Returns the keys in the order the file has them, which lets a test check the sorting done at
// write time. Bytes that are not JSON give an empty list, the same answer as a file without
// drafts.
QStringList keysInFile(const QByteArray &bytes)
{
    QStringList keys;
    for (const QJsonValue &draft : QJsonDocument::fromJson(bytes).object().value(QStringLiteral("drafts")).toArray())
        keys.append(draft.toObject().value(QStringLiteral("key")).toString());
    return keys;
}

} // namespace

// Qt Test runs the private slots in this order. A slot whose name ends in _data fills the table
// for the slot of the same name and is not a test itself.
class ReminderDraftFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newFileStartsWithItsBackup();
    void fileStates_data();
    void fileStates();
    void unchangedContentIsNotWritten();
    void removeIfUnchangedKeepsNewerTyping_data();
    void removeIfUnchangedKeepsNewerTyping();
    void blockedStoreRefusesEveryWrite();
    void unavailableDataFolderBlocksTheStore();
    void fullStoreRefusesNewRowsInsteadOfDroppingOne();
    void failedWriteStaysInMemoryUntilFlushed();
    void aChangeRepeatedAfterAFailedWriteIsWritten_data();
    void aChangeRepeatedAfterAFailedWriteIsWritten();
    void fileChangedBehindTheStoreIsNotOverwritten();
    void draftsFindTheirRows_data();
    void draftsFindTheirRows();
};

// Follows a store from an empty folder through its first saves and reads the result back with a
// second store, so both the written form and the reading of it are checked.
void ReminderDraftFileTest::newFileStartsWithItsBackup()
{
    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    // Loading with nothing on disk succeeds and writes nothing; the file comes with the first
    // draft.
    QVERIFY(file.loadIfNeeded());
    QVERIFY(file.drafts().isEmpty());
    QVERIFY(!file.storageIssue());
    QCOMPARE(folder.writes, 0);

    QVERIFY(file.upsert(draftOf(QStringLiteral("a"), 10)));
    QVERIFY(file.upsert(draftOf(QStringLiteral("b"), 30)));
    QVERIFY(file.upsert(draftOf(QStringLiteral("c"), 20)));
    const QByteArray written = folder.read(folder.file);
    // The backup holds the same bytes as the file, not the state before the last save.
    QCOMPARE(folder.read(folder.backup()), written);
    QVERIFY(!written.contains('\n'));
    QCOMPARE(QJsonDocument::fromJson(written).object().value(QStringLiteral("version")).toInteger(), 1);
    // Drafts are written newest first: times 10, 30 and 20 for a, b and c give b, c, a. The checks
    // with first() and last() further down depend on this order.
    QCOMPARE(keysInFile(written), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));

    // A draft without row or due date leaves the keys out.
    RecoveredReminderDraft bare = draftOf(QStringLiteral("d"), 40);
    bare.rowID.reset();
    bare.due.reset();
    QVERIFY(file.upsert(bare));
    // At time 40 this draft is the newest so far, so it is the first in the array.
    const QJsonObject stored = QJsonDocument::fromJson(folder.read(folder.file)).object().value(QStringLiteral("drafts")).toArray().first().toObject();
    QVERIFY(!stored.contains(QStringLiteral("rowID")) && !stored.contains(QStringLiteral("due")));

    // A date-only due says so; a due with a time, as every copy written before, does not.
    RecoveredReminderDraft day = draftOf(QStringLiteral("e"), 50);
    day.dueHasTime = false;
    QVERIFY(file.upsert(day));
    const QJsonArray written2 = QJsonDocument::fromJson(folder.read(folder.file)).object().value(QStringLiteral("drafts")).toArray();
    // With e at 50 and a at 10, first() is the date-only draft and last() one with a time.
    QCOMPARE(written2.first().toObject().value(QStringLiteral("dueHasTime")), QJsonValue(false));
    QVERIFY(!written2.last().toObject().contains(QStringLiteral("dueHasTime")));

    // drafts() is asked without a loadIfNeeded() before it, so the store has to load on first use.
    ReminderDraftFile reread = fileIn(folder);
    QCOMPARE(reread.drafts().value(QStringLiteral("d")), bare);
    QCOMPARE(reread.drafts().value(QStringLiteral("a")), draftOf(QStringLiteral("a"), 10));
    QCOMPARE(reread.drafts().value(QStringLiteral("e")), day);
    QVERIFY(!reread.drafts().value(QStringLiteral("e")).draft().dueHasTime);
}

// Each row gives the bytes of the file and of its backup, then the drafts expected, the answer of
// loadIfNeeded() and the start of the issue's message. An empty issue means that the store reports
// none.
void ReminderDraftFileTest::fileStates_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QStringList>("drafts");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("issue");

    // A null byte array stands for a file that is not there: fileStates() asks isNull() and then
    // creates nothing. An empty array that is not null would create an empty file instead.
    const QByteArray none;
    const QByteArray backupDrafts = draftsFile({draftOf(QStringLiteral("b"), 20)});
    // Takes a complete draft and removes one key, so the missing notes are the one reason for it
    // to be unreadable.
    QJsonObject withoutNotes = draftOf(QStringLiteral("a"), 10).toJson();
    withoutNotes.remove(QStringLiteral("notes"));
    const QByteArray lacksNotes =
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("drafts"), QJsonArray{withoutNotes}}}).toJson();

    // Version 7 is read without an issue, and the write at the end of fileStates() puts 1 in its
    // place.
    QTest::newRow("a newer version reads like version 1")
        << draftsFile({draftOf(QStringLiteral("a"), 10)}, 7) << none << QStringList{QStringLiteral("a@10")} << true << QString();
    // A restore from the backup leaves an issue to report although the store stays writable, so
    // having an issue and being blocked are two separate facts.
    QTest::newRow("missing file, readable backup")
        << none << backupDrafts << QStringList{QStringLiteral("b@20")} << true
        << QStringLiteral("The primary local file was missing and was restored from its last-good backup.");
    // With no file and a backup that cannot be read the store blocks, whereas a folder with
    // neither of them starts empty and writable.
    QTest::newRow("missing file, unreadable backup")
        << none << QByteArray("{") << QStringList() << false
        << QStringLiteral("Neither the primary local file nor a readable backup is available: ");
    QTest::newRow("no version, no backup")
        << draftsFile({draftOf(QStringLiteral("a"), 10)}, QJsonValue::Undefined) << none << QStringList() << false
        << QStringLiteral("The local file is unreadable. A quarantine copy was created; no empty replacement was written.");
    // The version has to be a JSON number; a text is treated like no version at all.
    QTest::newRow("a version that is text")
        << draftsFile({draftOf(QStringLiteral("a"), 10)}, QStringLiteral("1")) << none << QStringList() << false
        << QStringLiteral("The local file is unreadable. A quarantine copy was created; no empty replacement was written.");
    // A draft that lacks a required key makes the whole file count as damaged, so b comes from the
    // backup instead of the store starting with an empty list.
    QTest::newRow("a draft without notes, readable backup")
        << lacksNotes << backupDrafts << QStringList{QStringLiteral("b@20")} << true
        << QStringLiteral("The local file was damaged and restored from its last-good backup.");
    // The backup is valid JSON here, but an array at the top level is as unreadable to the store
    // as plain text.
    QTest::newRow("not JSON, unreadable backup")
        << QByteArray("not json") << QByteArray("[]") << QStringList() << false
        << QStringLiteral("The local file and its backup are unreadable. Both were preserved; writing is blocked.");
    // Duplicates are merged by time while reading: of a at 10 and a at 20 the second stays, so
    // three stored drafts become two, and the file holds three again once z is added.
    QTest::newRow("one key twice: the later write stays")
        << draftsFile({draftOf(QStringLiteral("a"), 10), draftOf(QStringLiteral("a"), 20), draftOf(QStringLiteral("b"), 5)})
        << none << QStringList{QStringLiteral("a@20"), QStringLiteral("b@5")} << true << QString();
    QTest::newRow("one key twice at one time: the first stays")
        << draftsFile({draftOf(QStringLiteral("a"), 10, QStringLiteral("first")), draftOf(QStringLiteral("a"), 10, QStringLiteral("second"))})
        << none << QStringList{QStringLiteral("a@10")} << true << QString();
}

// Puts the files of the row in place before the store exists, loads it, and then checks the
// drafts, the issue, the bytes on disk and the next write in turn.
void ReminderDraftFileTest::fileStates()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, backup);
    QFETCH(QStringList, drafts);
    QFETCH(bool, writable);
    QFETCH(QString, issue);

    DraftFolder folder;
    if (!file.isNull())
        folder.put(folder.file, file);
    if (!backup.isNull())
        folder.put(folder.backup(), backup);

    ReminderDraftFile store = fileIn(folder);
    // The answer tells whether the store may write, not whether a file was found or was whole.
    QCOMPARE(store.loadIfNeeded(), writable);
    QCOMPARE(keysByAge(store.drafts()), drafts);
    // A failed QCOMPARE returns from the test, so the optional below is dereferenced only when it
    // holds an issue.
    QCOMPARE(store.storageIssue().has_value(), !issue.isEmpty());
    if (!issue.isEmpty()) {
        QVERIFY2(store.storageIssue()->message.startsWith(issue), qPrintable(store.storageIssue()->message));
        QCOMPARE(store.storageIssue()->blocksWrites, !writable);
    }
    // A file or backup that the row left out is a null array here. QByteArray counts null and
    // empty as equal, so it matches a read that finds nothing.
    if (!writable) {
        // What could not be read is kept as it was.
        QCOMPARE(folder.read(folder.file), file);
        QCOMPARE(folder.read(folder.backup()), backup);
    }
    // keysByAge() shows key and time alone, and both drafts would read a@10, so the title has to
    // tell which one stayed.
    if (QTest::currentDataTag() == QByteArray("one key twice at one time: the first stays"))
        QCOMPARE(store.drafts().value(QStringLiteral("a")).title, QStringLiteral("first"));

    // The next write stores version 1 and every draft held.
    if (writable) {
        // No row uses the key z, so this adds a draft rather than replacing one, and the count has
        // to go up by exactly one.
        QVERIFY(store.upsert(draftOf(QStringLiteral("z"), 1)));
        const QJsonObject written = QJsonDocument::fromJson(folder.read(folder.file)).object();
        QCOMPARE(written.value(QStringLiteral("version")).toInteger(), 1);
        QCOMPARE(written.value(QStringLiteral("drafts")).toArray().size(), drafts.size() + 1);
    }
}

// Counts writes around calls that leave the content as it is. They still answer success, since the
// state they ask for is already there.
void ReminderDraftFileTest::unchangedContentIsNotWritten()
{
    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    QVERIFY(file.upsert(draftOf(QStringLiteral("a"), 10)));
    const int written = folder.writes;
    // The first save of a new store counts as two writes, the file and its backup.
    QCOMPARE(written, 2);
    QVERIFY(file.upsert(draftOf(QStringLiteral("a"), 10)));
    QVERIFY(file.remove(QStringLiteral("missing")));
    QVERIFY(file.flush());
    QCOMPARE(folder.writes, written);

    // Removing the last draft is a real change and reaches the file, whose key list is empty
    // below. removeAll() then finds nothing to do and adds no write.
    QVERIFY(file.remove(QStringLiteral("a")));
    QVERIFY(file.drafts().isEmpty());
    const int afterRemove = folder.writes;
    QVERIFY(file.removeAll());
    QCOMPARE(folder.writes, afterRemove);
    QVERIFY(keysInFile(folder.read(folder.file)).isEmpty());
}

// removeIfUnchanged() compares a draft the caller holds with the stored one. From the third row on
// one field differs, and each such difference has to keep the stored draft.
void ReminderDraftFileTest::removeIfUnchangedKeepsNewerTyping_data()
{
    QTest::addColumn<RecoveredReminderDraft>("given");
    QTest::addColumn<bool>("removed");

    const RecoveredReminderDraft stored = draftOf(QStringLiteral("a"), 10);
    // Works on a copy, so the change for one row does not reach the next.
    const auto with = [&stored](const std::function<void(RecoveredReminderDraft &)> &change) {
        RecoveredReminderDraft changed = stored;
        change(changed);
        return changed;
    };
    QTest::newRow("the same draft") << stored << true;
    // True means here that nothing is left under this key, not that a draft was removed.
    QTest::newRow("a key without draft") << with([](auto &d) { d.key = QStringLiteral("b"); }) << true;
    QTest::newRow("another title") << with([](auto &d) { d.title = QStringLiteral("Call Anna!"); }) << false;
    QTest::newRow("other notes") << with([](auto &d) { d.notes.clear(); }) << false;
    QTest::newRow("another due date") << with([](auto &d) { d.due.reset(); }) << false;
    QTest::newRow("another record title") << with([](auto &d) { d.recordTitle = QStringLiteral("Ring"); }) << false;
    QTest::newRow("another row") << with([](auto &d) { d.rowID.reset(); }) << false;
    // The same content with another time counts as a different draft: 11 against the stored 10
    // keeps it.
    QTest::newRow("written later") << with([](auto &d) { d.updatedAt = Date(11); }) << false;
}

void ReminderDraftFileTest::removeIfUnchangedKeepsNewerTyping()
{
    QFETCH(RecoveredReminderDraft, given);
    QFETCH(bool, removed);

    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    QVERIFY(file.upsert(draftOf(QStringLiteral("a"), 10)));
    // The answer has two layers: the outer result fails when the store refuses or cannot write,
    // and the bool inside says whether the given draft is gone. False is a regular answer and not
    // an error.
    const auto answer = file.removeIfUnchanged(given);
    QVERIFY(answer);
    QCOMPARE(answer.value(), removed);
    // For the row with key b the answer is true while a stays, so what is expected of a depends on
    // the key as well.
    const bool removedStored = given.key == QStringLiteral("a") && removed;
    QCOMPARE(file.drafts().contains(QStringLiteral("a")), !removedStored);
    QCOMPARE(keysInFile(folder.read(folder.file)).contains(QStringLiteral("a")), !removedStored);
}

void ReminderDraftFileTest::blockedStoreRefusesEveryWrite()
{
    DraftFolder folder;
    // The key is a number where text belongs, which makes the file unreadable, and without a
    // backup the store blocks.
    folder.put(folder.file, "{\"version\":1,\"drafts\":[{\"key\":3}]}");
    ReminderDraftFile file = fileIn(folder);
    QVERIFY(!file.loadIfNeeded());
    const LocalStoreIssue issue = *file.storageIssue();
    QVERIFY(issue.blocksWrites);
    // Taken after the load, so whatever loading did to the folder does not count against the
    // refused calls.
    const int writes = folder.writes;

    // Every refusal has to carry the issue found while loading, compared by value with the copy
    // above.
    const auto refusedWith = [&issue](const auto &result) { return !result && result.error().issue == issue; };
    QVERIFY(refusedWith(file.upsert(draftOf(QStringLiteral("a"), 10))));
    QVERIFY(refusedWith(file.remove(QStringLiteral("a"))));
    QVERIFY(refusedWith(file.removeIfUnchanged(draftOf(QStringLiteral("a"), 10))));
    QVERIFY(refusedWith(file.removeAll()));
    QVERIFY(refusedWith(file.flush()));
    QCOMPARE(folder.writes, writes);
    // A refused draft is not kept in memory either, unlike one whose write failed.
    QVERIFY(file.drafts().isEmpty());
    QCOMPARE(folder.read(folder.file), QByteArray("{\"version\":1,\"drafts\":[{\"key\":3}]}"));
}

// Uses the store built without arguments, which works in the platform's app data folder, and puts
// a plain file where that folder would have to be made.
void ReminderDraftFileTest::unavailableDataFolderBlocksTheStore()
{
    // A file where the data folder belongs.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Makes the parent only. If the data folder itself existed, opening the blocker for writing
    // would fail, so this test needs a place where it has not been made yet.
    QDir().mkpath(QFileInfo(dataFolder).absolutePath());
    QFile blocker(dataFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ReminderDraftFile file;
    QVERIFY(!file.loadIfNeeded());
    QVERIFY(file.storageIssue()->message.startsWith(QStringLiteral("Cannot open reminder draft storage: Cannot prepare local storage: ")));
    QVERIFY(file.storageIssue()->blocksWrites);
    QVERIFY(!file.storageIssue()->path);
    const auto refused = file.upsert(draftOf(QStringLiteral("a"), 10));
    QVERIFY(!refused);
    QCOMPARE(refused.error().issue, *file.storageIssue());
    // The blocker has to go before the next store can make the folder.
    QVERIFY(QFile::remove(dataFolder));

    // Once the folder can be made, a store of a later run works in it.
    ReminderDraftFile later;
    QVERIFY(later.upsert(draftOf(QStringLiteral("a"), 10)));
    QVERIFY(QFileInfo::exists(QDir(dataFolder).filePath(ReminderDraftFile::fileName)));
}

// Fills the store to its capacity with times rising from 100, then checks that it turns new keys
// away and still takes changes to the keys it holds.
void ReminderDraftFileTest::fullStoreRefusesNewRowsInsteadOfDroppingOne()
{
    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    for (int index = 0; index < ReminderDraftFile::capacity; ++index)
        QVERIFY(file.upsert(draftOf(QStringLiteral("row %1").arg(index), 100 + index)));
    const int writes = folder.writes;

    // Older than every stored draft, and newer: neither is taken, and nothing is dropped.
    for (const double updatedAt : {1.0, 1000.0}) {
        const auto refused = file.upsert(draftOf(QStringLiteral("one more"), updatedAt));
        QVERIFY(!refused);
        QVERIFY(refused.error().issue.message.startsWith(QStringLiteral("Too many unsaved reminder drafts")));
        // Being full is a passing state, so the issue does not block: one removal below is enough
        // for a new row to be accepted.
        QVERIFY(!refused.error().issue.blocksWrites);
    }
    QCOMPARE(folder.writes, writes);
    QCOMPARE(file.drafts().size(), ReminderDraftFile::capacity);
    // row 0 has the lowest time, 100, and would be the first to go if the store made room by age.
    QVERIFY(file.drafts().contains(QStringLiteral("row 0")));

    // Rows already held still take new typing; a freed place takes the new row.
    QVERIFY(file.upsert(draftOf(QStringLiteral("row 0"), 2000, QStringLiteral("typed on"))));
    QVERIFY(file.remove(QStringLiteral("row 1")));
    QVERIFY(file.upsert(draftOf(QStringLiteral("one more"), 1)));
    QCOMPARE(keysInFile(folder.read(folder.file)).size(), ReminderDraftFile::capacity);
    // The draft at time 1 was refused while the store was full and is accepted now. As the oldest
    // one it is written last.
    QCOMPARE(keysInFile(folder.read(folder.file)).last(), QStringLiteral("one more"));
}

void ReminderDraftFileTest::failedWriteStaysInMemoryUntilFlushed()
{
    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    QVERIFY(file.upsert(draftOf(QStringLiteral("a"), 10)));

    folder.failWrites = true;
    const auto failed = file.upsert(draftOf(QStringLiteral("a"), 20, QStringLiteral("typed on")));
    QVERIFY(!failed);
    // A failed write is reported to the caller but does not become a state of the store:
    // storageIssue() stays empty and later writes are still tried.
    QVERIFY(!failed.error().issue.blocksWrites);
    QCOMPARE(file.drafts().value(QStringLiteral("a")).title, QStringLiteral("typed on"));
    QVERIFY(!file.storageIssue());
    // flush() tries the waiting change again and reports failure as long as the write fails.
    QVERIFY(!file.flush());

    folder.failWrites = false;
    QVERIFY(file.flush());
    // Reads through a separate store, so the title comes from the disk and not from the memory of
    // the first one.
    QCOMPARE(ReminderDraftFile({folder.file}).drafts().value(QStringLiteral("a")).title, QStringLiteral("typed on"));
    const int writes = folder.writes;
    QVERIFY(file.flush());
    QCOMPARE(folder.writes, writes);
}

void ReminderDraftFileTest::aChangeRepeatedAfterAFailedWriteIsWritten_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the same draft again") << QStringLiteral("upsert");
    QTest::newRow("the same removal again") << QStringLiteral("remove");
    QTest::newRow("removal while unchanged") << QStringLiteral("removeIfUnchanged");
    QTest::newRow("removal of all") << QStringLiteral("removeAll");
}

// After a failed upsert the typed draft is already in memory, so the same call again looks like no
// change. The store has to know that the disk lags behind, or the repeat would answer success
// without writing anything.
void ReminderDraftFileTest::aChangeRepeatedAfterAFailedWriteIsWritten()
{
    QFETCH(QString, change);
    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    const RecoveredReminderDraft first = draftOf(QStringLiteral("a"), 10);
    const RecoveredReminderDraft typed = draftOf(QStringLiteral("a"), 20, QStringLiteral("typed on"));
    QVERIFY(file.upsert(first));
    // Reduces the four calls to success or failure. For removeIfUnchanged() this drops the bool
    // inside, and the file is checked instead.
    const auto apply = [&]() -> bool {
        if (change == u"upsert")
            return file.upsert(typed).hasValue();
        if (change == u"remove")
            return file.remove(QStringLiteral("a")).hasValue();
        if (change == u"removeIfUnchanged")
            return file.removeIfUnchanged(first).hasValue();
        return file.removeAll().hasValue();
    };

    folder.failWrites = true;
    QVERIFY(!apply());
    folder.failWrites = false;
    QVERIFY(apply());
    const QHash<QString, RecoveredReminderDraft> onDisk = ReminderDraftFile({folder.file}).drafts();
    if (change == u"upsert")
        QCOMPARE(onDisk.value(QStringLiteral("a")).title, QStringLiteral("typed on"));
    else
        QVERIFY(onDisk.isEmpty());
    // Repeated once more, it writes nothing.
    const int writes = folder.writes;
    QVERIFY(apply());
    QCOMPARE(folder.writes, writes);
}

void ReminderDraftFileTest::fileChangedBehindTheStoreIsNotOverwritten()
{
    DraftFolder folder;
    ReminderDraftFile file = fileIn(folder);
    QVERIFY(file.upsert(draftOf(QStringLiteral("a"), 10)));
    // These bytes lack a version, so they differ from what the store wrote and are unreadable by
    // its rules as well; the message covers both cases.
    folder.put(folder.file, "{\"drafts\":[]}");

    const auto refused = file.upsert(draftOf(QStringLiteral("b"), 20));
    QVERIFY(!refused);
    QCOMPARE(refused.error().issue.message,
             QStringLiteral("The local file changed or became unreadable before saving. It was not overwritten."));
    QCOMPARE(folder.read(folder.file), QByteArray("{\"drafts\":[]}"));
    QCOMPARE(folder.quarantined(), 1);
    // As with a failed write, b is kept in memory although it did not reach the disk.
    QVERIFY(file.drafts().contains(QStringLiteral("b")));
}

// The rows share one draft variable. Each row keeps the copy made by <<, and a field stays as set
// until it is set again, so list/gone.ics holds for the three rows that follow it.
void ReminderDraftFileTest::draftsFindTheirRows_data()
{
    QTest::addColumn<RecoveredReminderDraft>("draft");
    QTest::addColumn<QString>("row");

    RecoveredReminderDraft draft = draftOf(QStringLiteral("uid-1"), 10);
    draft.rowID = QStringLiteral("list/one.ics");
    // The key uid-1 would lead to another row, but the draft's own row wins while it is loaded,
    // even though that row has the identifier uid-0.
    QTest::newRow("its own row is still loaded") << draft << QStringLiteral("list/one.ics");
    draft.rowID = QStringLiteral("list/gone.ics");
    QTest::newRow("row gone, key is an external identifier") << draft << QStringLiteral("list/moved.ics");
    draft.key = QStringLiteral("list/two.ics");
    QTest::newRow("row gone, key is a row") << draft << QStringLiteral("list/two.ics");
    draft.key = QStringLiteral("UID-1");
    QTest::newRow("letter case counts") << draft << QString();
    draft.rowID.reset();
    draft.key = QStringLiteral("uid-9");
    QTest::newRow("no match") << draft << QString();
}

void ReminderDraftFileTest::draftsFindTheirRows()
{
    QFETCH(RecoveredReminderDraft, draft);
    QFETCH(QString, row);
    // uid-1 stands on two rows, and the first in the list, list/moved.ics, is the one expected.
    // list/two.ics has no identifier, so a draft can find it by its row ID alone.
    const QList<ReminderDraftRowIdentity> rows{{QStringLiteral("list/one.ics"), QStringLiteral("uid-0")},
                                               {QStringLiteral("list/moved.ics"), QStringLiteral("uid-1")},
                                               {QStringLiteral("list/two.ics"), QString()},
                                               {QStringLiteral("list/copy.ics"), QStringLiteral("uid-1")}};
    // An empty text in the table stands for no match.
    QCOMPARE(resolveDraftRowID(draft, rows), row.isEmpty() ? std::nullopt : std::optional(row));
}

// The class with Q_OBJECT is declared in a source file, so the generated .moc has to be included
// after it; otherwise its meta-object code would be missing when linking.
TALVOR_TEST_MAIN(ReminderDraftFileTest)
#include "tst_reminderdraftfile.moc"
