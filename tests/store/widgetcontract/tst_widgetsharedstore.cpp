/*
 * Exercises the folder through which snapshots and completion commands are exchanged, on a real
 * file system. The helpers build bundles and rows and plant files behind the store's back, so that
 * the tests can check what the store accepts, refuses, cleans up or leaves alone. Snapshots are
 * written and read whole, while each command is a file of its own that is written, listed by date
 * and removed by id. The intent tests join the two: a row is looked up in the snapshot and a
 * command for it appears among the pending ones. The tests share one data folder, which is emptied
 * before each of them.
 */
#include "core/UuidText.h"
#include "store/widgetcontract/CompleteReminderIntent.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "tests/support/FsyncRecorder.h"
#include "tests/support/LeftoverFile.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using talvor::BundleInfo;
using talvor::CompleteReminderIntent;
using talvor::Date;
using talvor::WidgetCompletion;
using talvor::WidgetContractError;
using talvor::WidgetSharedStore;
using talvor::WidgetSnapshot;
using talvor::WidgetTask;
using talvor::test::FsyncRecorder;
using Code = WidgetContractError::Code;

namespace {

// An undefined value leaves the key out altogether, which lets one table column cover both a
// missing group and a group of the wrong type.
BundleInfo bundleWithGroup(const QJsonValue &group)
{
    QJsonObject dictionary;
    if (!group.isUndefined())
        dictionary.insert(u"TalvorWidgetAppGroup"_s, group);
    return BundleInfo(dictionary);
}

// The root of a store opened from a bundle lies directly under this folder: the group `group.test`
// gives `<data folder>/group.test`.
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Only the row's id gets the prefix: the key `A` gives the id `reminder-A` but the title and item
// identifier `A`. The intent looks rows up by the prefixed id together with the signature, and
// `none` is the signature of a reminder without a due date.
WidgetTask reminderRow(const QString &key, std::optional<QString> signature = u"none"_s)
{
    WidgetTask task;
    task.id = u"reminder-"_s + key;
    task.title = key;
    task.isReminder = true;
    task.isAllDay = true;
    task.itemIdentifier = key;
    task.dueSignature = std::move(signature);
    return task;
}

// Leaves `isReminder` and the due signature at their defaults, which is what makes the store and
// the intent refuse this row.
WidgetTask eventRow(const QString &key)
{
    WidgetTask task;
    task.id = u"event-"_s + key;
    task.title = key;
    task.itemIdentifier = key;
    return task;
}

// The mask drops the file type and keeps the permission bits, so a folder with st_mode 040700
// gives 0700. The status starts zeroed, so a path that is not there gives 0, which equals none of
// the expected modes.
int modeOf(const QString &path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return int(status.st_mode & 07777);
}

// Goes around the store, so a test can plant content, names and sizes that the store would not
// write itself. The parent folder is made first, because no store call may have created it yet.
// The file is closed on return, so the bytes can be read right after the call.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// `bytes` padded with trailing white space (which JSON allows) to exactly `size` bytes.
QByteArray paddedTo(QByteArray bytes, qsizetype size)
{
    // `size` must not be below the length of `bytes`; a negative count makes an empty padding and
    // leaves the bytes as they are.
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

// Keeps the order of the list, which is part of what the caller compares.
QStringList ids(const QList<WidgetCompletion> &completions)
{
    QStringList result;
    for (const WidgetCompletion &completion : completions)
        result.append(completion.task.id);
    return result;
}

} // namespace

class TestWidgetSharedStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so every run
    // starts with neither a snapshot nor commands.
    void init()
    {
        QDir(dataFolder()).removeRecursively();
    }

    void theGroupNamesTheFolder_data()
    {
        QTest::addColumn<QJsonValue>("group");
        QTest::addColumn<bool>("available");

        QTest::newRow("the program's group") << QJsonValue(u"group.com.ostrelvandrik.Talvor"_s) << true;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("not a string") << QJsonValue(7) << false;
        QTest::newRow("empty") << QJsonValue(u""_s) << false;
        // A build variable that was never replaced must not turn into a folder name.
        QTest::newRow("build variable") << QJsonValue(u"$(TeamID).group"_s) << false;
        // Dots are allowed inside a name, as the first row shows, so `..` and `.` have to be
        // refused as whole names.
        QTest::newRow("parent folder") << QJsonValue(u".."_s) << false;
        QTest::newRow("this folder") << QJsonValue(u"."_s) << false;
        // The group becomes one path component under the data folder. Anything with a slash could
        // lead elsewhere, so even the harmless-looking `group/sub` below is refused.
        QTest::newRow("climbs out") << QJsonValue(u"../../etc"_s) << false;
        QTest::newRow("sub-folder") << QJsonValue(u"group/sub"_s) << false;
        QTest::newRow("absolute") << QJsonValue(u"/tmp"_s) << false;
        QTest::newRow("white space") << QJsonValue(u"group name"_s) << false;
    }

    void theGroupNamesTheFolder()
    {
        QFETCH(QJsonValue, group);
        QFETCH(bool, available);
        const std::optional<WidgetSharedStore> store = WidgetSharedStore::open(bundleWithGroup(group));
        QCOMPARE(store.has_value(), available);
        if (store)
            QCOMPARE(store->root(), dataFolder() + u'/' + group.toString());
        // Opening works out the path and makes no folder, not even for the accepted group; the
        // first write does that.
        QVERIFY(!QFileInfo::exists(dataFolder() + u"/group.com.ostrelvandrik.Talvor"_s));
    }

    void theCompiledBundleHasAGroup()
    {
        QVERIFY(WidgetSharedStore::open().has_value());
    }

    void snapshotIsPrivateAndReadBack()
    {
        const WidgetSharedStore store = *WidgetSharedStore::open(bundleWithGroup(u"group.test"_s));
        // A file that does not exist yet reads as no snapshot.
        QCOMPARE(store.readSnapshot(), std::nullopt);
        const WidgetSnapshot snapshot{Date(100), {reminderRow(u"A"_s), eventRow(u"B"_s)}, u"de_DE"_s, true};
        QVERIFY(store.writeSnapshot(snapshot));
        QCOMPARE(store.readSnapshot(), std::optional<WidgetSnapshot>(snapshot));
        QCOMPARE(modeOf(store.root()), 0700);
        QCOMPARE(modeOf(store.snapshotPath()), 0600);

        // A folder made by someone else with a wider mode is narrowed at the next write.
        QVERIFY(::chmod(QFile::encodeName(store.root()).constData(), 0755) == 0);
        QVERIFY(store.writeSnapshot(snapshot));
        QCOMPARE(modeOf(store.root()), 0700);
    }

    void openingRemovesLeftoverTemporaryFiles()
    {
        const BundleInfo bundle = bundleWithGroup(u"group.test"_s);
        const WidgetSharedStore first = *WidgetSharedStore::open(bundle);
        const WidgetSnapshot snapshot {Date(100), {reminderRow(u"A"_s)}, u"de_DE"_s, true};
        QVERIFY(first.writeSnapshot(snapshot));
        const auto completion = first.writeCompletion(reminderRow(u"B"_s), Date(7));
        QVERIFY(completion);
        // A temporary file lies beside its target and is named after it: a dot, the target's name,
        // sixteen hexadecimal digits and `.tmp`. One is planted in the root and one in the
        // commands folder, so cleaning only one of the two would fail the test.
        const QStringList leftovers {
            first.root() + u"/.WidgetTodayV2.json.0123456789abcdef.tmp"_s,
            first.commandsFolder() + u"/."_s + completion->fileName() + u".0123456789abcdef.tmp"_s,
        };
        for (const QString &leftover : leftovers)
            talvor::test::leaveTemporaryFile(leftover);

        // The cleaning happens in open(), so a second store on the same bundle is needed to set it
        // off. The finished snapshot and command beside the leftovers must survive it.
        const WidgetSharedStore store = *WidgetSharedStore::open(bundle);
        for (const QString &leftover : leftovers)
            QVERIFY2(!QFile::exists(leftover), qPrintable(leftover));
        QCOMPARE(store.readSnapshot(), std::optional<WidgetSnapshot>(snapshot));
        QCOMPARE(store.pendingCompletions().value(), QList<WidgetCompletion> {*completion});
    }

    void readCapsHoldOnTheReadItself_data()
    {
        QTest::addColumn<bool>("command");
        // How many bytes the file is longer than the cap; 0 is the largest file that may still be
        // read.
        QTest::addColumn<qsizetype>("extra");
        QTest::addColumn<bool>("read");

        QTest::newRow("snapshot of exactly 1 MiB") << false << qsizetype(0) << true;
        QTest::newRow("snapshot a byte over") << false << qsizetype(1) << false;
        QTest::newRow("snapshot far over") << false << qsizetype(5 * 1024 * 1024) << false;
        QTest::newRow("command of exactly 64 KiB") << true << qsizetype(0) << true;
        QTest::newRow("command a byte over") << true << qsizetype(1) << false;
    }

    void readCapsHoldOnTheReadItself()
    {
        QFETCH(bool, command);
        QFETCH(qsizetype, extra);
        QFETCH(bool, read);
        const WidgetSharedStore store(dataFolder() + u"/group.test"_s);
        if (command) {
            // The command is valid and rightly named, and trailing white space does not change
            // what it says, so the size alone can decide whether it is read.
            const WidgetCompletion completion{QUuid::createUuid(), reminderRow(u"A"_s), Date(5), false};
            QVERIFY(writeBytes(store.commandPath(completion.id),
                               paddedTo(completion.encode(), WidgetSharedStore::maximumCommandBytes + extra)));
            // An oversized command is left out of the list; the call itself still succeeds.
            QCOMPARE(store.pendingCompletions()->size(), read ? 1 : 0);
        } else {
            const WidgetSnapshot snapshot{Date(1), {reminderRow(u"A"_s)}, u"en_US"_s, false};
            QVERIFY(writeBytes(store.snapshotPath(),
                               paddedTo(snapshot.encode(), WidgetSharedStore::maximumSnapshotBytes + extra)));
            QCOMPARE(store.readSnapshot().has_value(), read);
        }
    }

    void writingACommandNeedsAnOpenReminderRow_data()
    {
        QTest::addColumn<WidgetTask>("row");
        QTest::addColumn<bool>("written");

        WidgetTask done = reminderRow(u"A"_s);
        done.done = true;
        WidgetTask withoutItem = reminderRow(u"A"_s);
        // No identifier at all and, below, an identifier that is an empty string are different
        // states of the optional, and both must be refused.
        withoutItem.itemIdentifier.reset();
        WidgetTask emptyItem = reminderRow(u"A"_s);
        emptyItem.itemIdentifier = QString();
        QTest::newRow("open reminder") << reminderRow(u"A"_s) << true;
        QTest::newRow("event") << eventRow(u"B"_s) << false;
        QTest::newRow("done") << done << false;
        QTest::newRow("no item identifier") << withoutItem << false;
        QTest::newRow("empty item identifier") << emptyItem << false;
    }

    void writingACommandNeedsAnOpenReminderRow()
    {
        QFETCH(WidgetTask, row);
        QFETCH(bool, written);
        const WidgetSharedStore store(dataFolder() + u"/group.test"_s);
        const auto completion = store.writeCompletion(row, Date(77));
        QCOMPARE(completion.hasValue(), written);
        if (!written) {
            QCOMPARE(completion.error().code, Code::ValidationMissingMandatoryProperty);
            // The row is checked before the disk is touched, so a refused row does not even leave
            // an empty commands folder behind.
            QVERIFY(!QFileInfo::exists(store.commandsFolder()));
            return;
        }
        QCOMPARE(completion->task, row);
        QCOMPARE(completion->requestedAt, Date(77));
        QVERIFY(!completion->failed);
        QVERIFY(!completion->id.isNull());
        QCOMPARE(modeOf(store.commandsFolder()), 0700);
        QCOMPARE(modeOf(store.commandPath(completion->id)), 0600);
        // The command read back must equal the one returned by the write, including its id and
        // date.
        QCOMPARE(store.pendingCompletions().value(), QList<WidgetCompletion>{*completion});
    }

    void pendingCommandsAreTheReadableOnesOldestFirst()
    {
        const WidgetSharedStore store(dataFolder() + u"/group.test"_s);
        // A commands folder that was never made counts as an empty list, not as an error.
        QCOMPARE(store.pendingCompletions()->size(), 0);
        QVERIFY(store.writeCompletion(reminderRow(u"late"_s), Date(300)));
        QVERIFY(store.writeCompletion(reminderRow(u"early"_s), Date(100)));
        // A command marked as failed stays pending. Its date, 200, puts it between the two written
        // above, although it is stored last.
        const WidgetCompletion failed{QUuid::createUuid(), reminderRow(u"failed"_s), Date(200), true};
        QVERIFY(store.rewriteCompletion(failed));

        // The readable commands planted from here on are dated 1, earlier than the three above, so
        // one taken by mistake would show up at the front of the list.
        const QString folder = store.commandsFolder() + u'/';
        // Named other than its content's id.
        const WidgetCompletion misnamed{QUuid::createUuid(), reminderRow(u"misnamed"_s), Date(1), false};
        QVERIFY(writeBytes(folder + talvor::newUuidText() + u".json"_s, misnamed.encode()));
        // The lower-case name of a right id is not its name either.
        const WidgetCompletion lowerCase{QUuid::createUuid(), reminderRow(u"lower"_s), Date(1), false};
        QVERIFY(writeBytes(folder + lowerCase.fileName().toLower(), lowerCase.encode()));
        const WidgetCompletion otherExtension{QUuid::createUuid(), reminderRow(u"txt"_s), Date(1), false};
        QVERIFY(writeBytes(folder + talvor::uuidText(otherExtension.id) + u".txt"_s, otherExtension.encode()));
        // Cut-off JSON under a well-formed name: the file is skipped and does not spoil the
        // listing of the others.
        QVERIFY(writeBytes(folder + talvor::newUuidText() + u".json"_s, "{\"id\":"));
        // Here the content is valid and the link's name matches the id, so being a symbolic link
        // is the only reason to pass it over.
        const WidgetCompletion linked{QUuid::createUuid(), reminderRow(u"linked"_s), Date(1), false};
        QVERIFY(writeBytes(folder + u"target"_s, linked.encode()));
        QVERIFY(QFile::link(folder + u"target"_s, store.commandPath(linked.id)));
        // A plain blocking open of a FIFO waits until somebody writes to it, so a listing that
        // tried to read this one like a regular file would hang.
        QVERIFY(::mkfifo(QFile::encodeName(folder + talvor::newUuidText() + u".json"_s).constData(), 0600) == 0);
        // The folder now holds eleven entries: the three commands made through the store, then the
        // misnamed, lower-case, `.txt` and cut-off files, the target, its link, the FIFO and this
        // folder. The count further down needs QDir::System, or the FIFO would be missing from it.
        QVERIFY(QDir().mkdir(folder + talvor::newUuidText() + u".json"_s));

        // Sorted by request date: 100, 200, 300.
        QCOMPARE(ids(store.pendingCompletions().value()),
                 QStringList({u"reminder-early"_s, u"reminder-failed"_s, u"reminder-late"_s}));
        // Nothing was removed.
        QCOMPARE(QDir(store.commandsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 11);
    }

    void anUnlistableFolderIsAnError()
    {
        const WidgetSharedStore store(dataFolder() + u"/group.test"_s);
        // A regular file takes the place of the commands folder. Unlike a missing folder this must
        // be reported, or a caller would take commands it cannot see for no commands.
        QVERIFY(writeBytes(store.commandsFolder(), "not a folder"));
        const auto pending = store.pendingCompletions();
        QVERIFY(!pending.hasValue());
        QCOMPARE(pending.error().code, Code::FolderUnreadable);
        QCOMPARE(pending.error().file.code, ENOTDIR);
    }

    void removingACommand()
    {
        const WidgetSharedStore store(dataFolder() + u"/group.test"_s);
        const WidgetCompletion completion = store.writeCompletion(reminderRow(u"A"_s), Date(1)).value();
        QVERIFY(store.removeCompletion(completion.id));
        QVERIFY(store.pendingCompletions()->isEmpty());
        // The file is already gone, and the error keeps the system's ENOENT, by which a caller can
        // tell this from other failures.
        const auto again = store.removeCompletion(completion.id);
        QVERIFY(!again.hasValue());
        QCOMPARE(again.error().code, Code::FileNotRemoved);
        QCOMPARE(again.error().file.code, ENOENT);
    }

    void aRemovalReachesTheDiskOrFails()
    {
        const WidgetSharedStore store(dataFolder() + u"/group.test"_s);
        const WidgetCompletion first = store.writeCompletion(reminderRow(u"A"_s), Date(1)).value();
        const WidgetCompletion second = store.writeCompletion(reminderRow(u"B"_s), Date(2)).value();
        // The recorder's paths are compared with the canonical path, which differs from the plain
        // one when a parent folder is a symbolic link.
        const QString folder = QFileInfo(store.commandsFolder()).canonicalFilePath();
        // Forgets the syncs of the two writes above, so that the list below holds only what the
        // removal did.
        FsyncRecorder::instance().clear();
        QVERIFY(store.removeCompletion(first.id));
        // Deleting a file changes its folder, so it is the folder that must be synced for the
        // removal to outlast a power cut.
        QCOMPARE(FsyncRecorder::instance().syncedPaths(), QStringList{folder});

        // From here a sync of the folder fails, and the removal must pass that on as
        // FileNotRemoved with EIO instead of claiming success.
        FsyncRecorder::instance().failFor(folder);
        const auto unsynced = store.removeCompletion(second.id);
        FsyncRecorder::instance().clear();
        QVERIFY(!unsynced.hasValue());
        QCOMPARE(unsynced.error().code, Code::FileNotRemoved);
        QCOMPARE(unsynced.error().file.code, EIO);
    }

    void theIntentCompletesAnOpenReminderRow_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("occurrence");
        QTest::addColumn<bool>("written");

        QTest::newRow("due reminder") << u"reminder-due"_s << u"2025:3:14:9:30:_|Europe/Moscow"_s << true;
        QTest::newRow("undated reminder") << u"reminder-undated"_s << u"none"_s << true;
        // The id is in the snapshot, but its row carries the signature of 14 March and the intent
        // names 15 March. Both must match, so a tap on an outdated widget does not complete
        // another occurrence.
        QTest::newRow("occurrence changed") << u"reminder-due"_s << u"2025:3:15:9:30:_|Europe/Moscow"_s << false;
        // Id and signature both match a row here, and only its done state stands in the way.
        QTest::newRow("done reminder") << u"reminder-done"_s << u"none"_s << false;
        QTest::newRow("event row") << u"event-E"_s << u"none"_s << false;
        QTest::newRow("unknown row") << u"reminder-gone"_s << u"none"_s << false;
    }

    void theIntentCompletesAnOpenReminderRow()
    {
        QFETCH(QString, id);
        QFETCH(QString, occurrence);
        QFETCH(bool, written);
        const BundleInfo bundle = bundleWithGroup(u"group.test"_s);
        const WidgetSharedStore store = *WidgetSharedStore::open(bundle);
        WidgetTask done = reminderRow(u"done"_s);
        done.done = true;
        // Two rows of the same id: the open one is found, not the first.
        WidgetTask doneTwin = reminderRow(u"due"_s, u"2025:3:14:9:30:_|Europe/Moscow"_s);
        doneTwin.done = true;
        const WidgetSnapshot snapshot{Date(1),
                                      {doneTwin, reminderRow(u"due"_s, u"2025:3:14:9:30:_|Europe/Moscow"_s),
                                       reminderRow(u"undated"_s), done, eventRow(u"E"_s)},
                                      u"en_US"_s, true};
        QVERIFY(store.writeSnapshot(snapshot));

        // The intent opens its own store from the bundle. It is the same bundle as above, so the
        // command lands in the folder that `store` looks at.
        const auto completion = CompleteReminderIntent(id, occurrence).writeCommand(Date(500), bundle);
        QCOMPARE(completion.hasValue(), written);
        if (!written) {
            // A row that is not found gives the same code as a snapshot that is not there.
            QCOMPARE(completion.error().code, Code::FileReadNoSuchFile);
            QVERIFY(store.pendingCompletions()->isEmpty());
            return;
        }
        QCOMPARE(completion->task.id, id);
        QVERIFY(!completion->task.done);
        QCOMPARE(completion->requestedAt, Date(500));
        QCOMPARE(store.pendingCompletions().value(), QList<WidgetCompletion>{*completion});
    }

    void theIntentNeedsASnapshot()
    {
        const BundleInfo bundle = bundleWithGroup(u"group.test"_s);
        const WidgetSharedStore store = *WidgetSharedStore::open(bundle);
        // forRow() takes the signature from the row, so the intent stays tied to the occurrence
        // that was shown.
        const CompleteReminderIntent intent = CompleteReminderIntent::forRow(reminderRow(u"A"_s));
        QCOMPARE(intent.occurrence(), u"none"_s);
        QCOMPARE(intent.writeCommand(Date(1), bundle).error().code, Code::FileReadNoSuchFile);
        // Valid JSON that is not a snapshot is treated like a missing file.
        QVERIFY(writeBytes(store.snapshotPath(), "{}"));
        QCOMPARE(intent.writeCommand(Date(1), bundle).error().code, Code::FileReadNoSuchFile);
        QVERIFY(store.writeSnapshot({Date(1), {reminderRow(u"A"_s)}, u"en_US"_s, true}));
        // The snapshot is in place by now, but this group is refused, so there is no store to look
        // in and the code is again the same.
        QCOMPARE(intent.writeCommand(Date(1), bundleWithGroup(u"$(GROUP)"_s)).error().code, Code::FileReadNoSuchFile);
        // The same intent succeeds once the snapshot holds its row, so the failures above did not
        // come from the intent itself.
        QVERIFY(intent.writeCommand(Date(1), bundle));
    }
};

TALVOR_TEST_MAIN(TestWidgetSharedStore)
#include "tst_widgetsharedstore.moc"
