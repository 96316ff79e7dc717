/*
 * Checks the writer that saves snapshots in the background, in particular what happens when new
 * ones arrive faster than they are written. A call to write() returns a future, and the writer
 * also emits `written` for each write it really carries out, so the tests compare the two with
 * each other and with the file on disk. They cover overlapping writes, a writer destroyed in the
 * middle of its work, and writes that cannot succeed.
 */
#include "store/widgetcontract/WidgetSnapshotWriter.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>

using namespace Qt::StringLiterals;
using talvor::Date;
using talvor::Result;
using talvor::WidgetContractError;
using talvor::WidgetSharedStore;
using talvor::WidgetSnapshot;
using talvor::WidgetSnapshotWriter;
using talvor::WidgetTask;
using SnapshotOutcome = Result<void, WidgetContractError>;

namespace {

// `count` reminder rows, told apart from those of other snapshots by `tag`.
WidgetSnapshot taggedSnapshot(const QString &tag, int count)
{
    // The date is fixed, so two calls with the same tag and count give equal snapshots. The tests
    // rely on this when they build the expected value anew.
    WidgetSnapshot snapshot{Date(760'000'000), {}, u"de_DE"_s, true};
    for (int i = 0; i < count; ++i) {
        WidgetTask task;
        task.id = u"reminder-%1-%2"_s.arg(tag).arg(i);
        task.title = u"Pay the rent · %1"_s.arg(tag);
        task.isReminder = true;
        task.itemIdentifier = task.id;
        snapshot.tasks.append(std::move(task));
    }
    return snapshot;
}

// The outcome is the signal's first argument, which QSignalSpy keeps as a QVariant.
SnapshotOutcome snapshotOutcomeOf(const QList<QVariant> &signal)
{
    return signal.first().value<SnapshotOutcome>();
}

} // namespace

class TestWidgetSnapshotWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newestSnapshotWinsWhenWritesOverlap()
    {
        QTemporaryDir folder;
        const WidgetSharedStore store(folder.filePath(u"group"_s));
        WidgetSnapshotWriter writer(store);
        QSignalSpy written(&writer, &WidgetSnapshotWriter::written);
        // The first is under way while the others are given: the newest of them takes the
        // place of the one before it, and only it follows; both callers learn its outcome.
        QFuture<SnapshotOutcome> first = writer.write(taggedSnapshot(u"first"_s, 2000));
        QFuture<SnapshotOutcome> second = writer.write(taggedSnapshot(u"second"_s, 2000));
        QFuture<SnapshotOutcome> third = writer.write(taggedSnapshot(u"third"_s, 3));
        // Three calls give two signals, one for `first` and one for `third`, since `second` was
        // replaced before its turn.
        QTRY_COMPARE(written.count(), 2);
        QCOMPARE(store.readSnapshot(), std::optional<WidgetSnapshot>(taggedSnapshot(u"third"_s, 3)));
        for (const QList<QVariant> &signal : written)
            QVERIFY(snapshotOutcomeOf(signal));
        // The future of the replaced snapshot must finish too, or whoever waits for it would wait
        // forever.
        for (QFuture<SnapshotOutcome> *future : {&first, &second, &third}) {
            QVERIFY(future->isFinished());
            QVERIFY(future->result());
        }

        // The queue has run empty by now; a further call must start a new write.
        writer.write(taggedSnapshot(u"fourth"_s, 1));
        QTRY_COMPARE(written.count(), 3);
        QCOMPARE(store.readSnapshot(), std::optional<WidgetSnapshot>(taggedSnapshot(u"fourth"_s, 1)));
    }

    void quittingMidWriteLeavesTheNewestWholeFile()
    {
        QTemporaryDir folder;
        const WidgetSharedStore store(folder.filePath(u"group"_s));
        // Declared outside the block so that it outlives the writer.
        QFuture<SnapshotOutcome> newer;
        {
            WidgetSnapshotWriter writer(store);
            writer.write(taggedSnapshot(u"older"_s, 3000));
            // The block ends while the writes may still be going on. The writer's destructor has
            // to see the newest snapshot through, so the future is finished right after the block,
            // without any event loop running.
            newer = writer.write(taggedSnapshot(u"newer"_s, 3000));
        }
        QVERIFY(newer.isFinished());
        QVERIFY(newer.result());
        QCOMPARE(store.readSnapshot(), std::optional<WidgetSnapshot>(taggedSnapshot(u"newer"_s, 3000)));
        // No temporary file of an unfinished write is left beside it.
        QCOMPARE(QDir(store.root()).entryList(QDir::Files | QDir::Hidden), QStringList{u"WidgetTodayV2.json"_s});
    }

    void failedWriteIsReported_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("folderInTheWay");
        QTest::addColumn<int>("code");
        // `blocker` is a regular file, so no folder can be made below it and the system answers
        // ENOTDIR.
        QTest::newRow("shared folder under a file") << u"blocker/group"_s << false << ENOTDIR;
        // The snapshot's own path is taken by a folder, which a file cannot replace.
        QTest::newRow("a folder in the snapshot's place") << u"group"_s << true << EISDIR;
    }

    void failedWriteIsReported()
    {
        QFETCH(QString, root);
        QFETCH(bool, folderInTheWay);
        QFETCH(int, code);
        QTemporaryDir folder;
        QFile blocker(folder.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const WidgetSharedStore store(folder.filePath(root));
        if (folderInTheWay)
            QVERIFY(QDir().mkpath(store.snapshotPath() + u"/kept"_s));

        WidgetSnapshotWriter writer(store);
        QSignalSpy written(&writer, &WidgetSnapshotWriter::written);
        QFuture<SnapshotOutcome> writing = writer.write(taggedSnapshot(u"refused"_s, 1));
        QVERIFY(written.wait(5000));
        const SnapshotOutcome outcome = snapshotOutcomeOf(written.first());
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().code, WidgetContractError::Code::FileNotWritten);
        QCOMPARE(outcome.error().file.code, code);
        // The future and the signal must tell of the same error.
        QCOMPARE(writing.result().error(), outcome.error());
        QCOMPARE(store.readSnapshot(), std::nullopt);
    }
};

TALVOR_TEST_MAIN(TestWidgetSnapshotWriter)

#include "tst_widgetsnapshotwriter.moc"
