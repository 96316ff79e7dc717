#include "core/TreeWatcher.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace talvor;

namespace {

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write("x") == 1;
}

// More changes than the system queues (its default holds 16,384), in `folder`; the names
// alternate, so that the system cannot fold them into one.
bool overflowQueue(const QString &folder)
{
    const QByteArray a = QFile::encodeName(folder + QStringLiteral("/a"));
    const QByteArray b = QFile::encodeName(folder + QStringLiteral("/b"));
    if (!touch(QString::fromLocal8Bit(a)) || !touch(QString::fromLocal8Bit(b)))
        return false;
    for (int i = 0; i < 20000; ++i) {
        if (::utimensat(AT_FDCWD, (i % 2 ? a : b).constData(), nullptr, 0) != 0)
            return false;
    }
    return true;
}

} // namespace

class TreeWatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFolderThatGoesIsWatchedWhereItComesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("replaced by another folder") << QStringLiteral("replace");
        QTest::newRow("deleted and made again") << QStringLiteral("recreate");
        QTest::newRow("moved away and back") << QStringLiteral("return");
        // The system's queue is full while the folder is replaced: its own news is dropped.
        QTest::newRow("replaced while changes are dropped") << QStringLiteral("overflow");
    }

    // The folder's own name stays watched: what is written there later is told, and the old
    // folder, wherever it went, tells nothing more.
    void aFolderThatGoesIsWatchedWhereItComesBack()
    {
        QFETCH(QString, how);
        QTemporaryDir home;
        const QString parent = home.filePath(QStringLiteral("account"));
        const QString folder = parent + QStringLiteral("/calendar");
        const QString away = home.filePath(QStringLiteral("away"));
        QVERIFY(QDir().mkpath(folder));
        TreeWatcher watcher(10);
        QVERIFY(watcher.watch({parent, folder}));
        QVERIFY(watcher.takeReported().isEmpty());

        if (how == QStringLiteral("overflow"))
            QVERIFY(overflowQueue(parent));
        if (how == QStringLiteral("recreate")) {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            QVERIFY(QDir().rename(folder, away));
        }
        if (how == QStringLiteral("return"))
            QVERIFY(QDir().rename(away, folder));
        else
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(watcher.takeReported().contains(folder));
        QVERIFY(watcher.watches(folder));

        QSignalSpy changed(&watcher, &TreeWatcher::changed);
        QTRY_VERIFY(!changed.isEmpty());
        changed.clear();
        QVERIFY(touch(folder + QStringLiteral("/event.ics")));
        QCOMPARE(watcher.takeReported(), QSet<QString>{folder});
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toStringList(), QStringList{folder});

        if (QFileInfo::exists(away)) {
            QVERIFY(touch(away + QStringLiteral("/event.ics")));
            QVERIFY(watcher.takeReported().isEmpty());
        }
    }
};

TALVOR_TEST_MAIN(TreeWatcherTest)
#include "tst_treewatcher.moc"
