/*
 * Pins the two outcomes of opening a memory pressure source: a watch that runs and has no reason
 * to give, or one that stays off and says why. The failing half uses paths in a temporary folder;
 * the other needs the kernel's own file and is skipped where that can't be written.
 */
#include "platform/memorypressure/MemoryPressureWatch.h"
#include "tests/support/TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace talvor;

class TestMemoryPressureWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A file that takes no trigger leaves the watch quiet, with a reason naming the file.
    void aSourceWithoutTriggersLeavesTheWatchQuiet_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a folder") << QString();
    }
    void aSourceWithoutTriggersLeavesTheWatchQuiet()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        // An empty name selects the folder itself, a path that exists but is no file.
        const QString path = name.isEmpty() ? folder.path() : folder.filePath(name);
        const MemoryPressureWatch watch(path);
        QVERIFY(!watch.isWatching());
        // Has to come before the next check: QVERIFY leaves the test here, so an empty optional is
        // not dereferenced.
        QVERIFY(watch.unavailableReason());
        QVERIFY(watch.unavailableReason()->startsWith(path));
    }

    void theKernelsPressureFileTakesBothTriggers()
    {
        if (!QFileInfo(QString::fromLatin1(MemoryPressureWatch::systemPath)).isWritable())
            QSKIP("this kernel offers no writable memory pressure file");
        const MemoryPressureWatch watch;
        QVERIFY2(watch.isWatching(), qPrintable(watch.unavailableReason().value_or(QString())));
        QVERIFY(!watch.unavailableReason());
    }
};

TALVOR_TEST_MAIN(TestMemoryPressureWatch)
#include "tst_memorypressurewatch.moc"
