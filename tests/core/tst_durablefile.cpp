#include "core/DurableFile.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace talvor;

namespace {
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// A file last changed `age` seconds before `now`.
void leaveFile(const QString &path, Date now, double age)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("partial");
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(now.addingSeconds(-age).toDateTime(), QFileDevice::FileModificationTime));
}
} // namespace

class DurableFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesPrivateFileAndFolders()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("a/b/file.json"));
        ::umask(022);
        QVERIFY(writeFileDurably(path, "first").hasValue());
        QCOMPARE(readWholeFile(path).value(), QByteArray("first"));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(root.filePath(QStringLiteral("a"))), mode_t(0700));
        QCOMPARE(modeOf(root.filePath(QStringLiteral("a/b"))), mode_t(0700));
    }

    void replacesWithoutLeavingTemporaries()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("file"));
        QVERIFY(writeFileDurably(path, "old").hasValue());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QVERIFY(writeFileDurably(path, "new content").hasValue());
        QCOMPARE(readWholeFile(path).value(), QByteArray("new content"));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    }

    void reportsFailureWithDescription()
    {
        QTemporaryDir root;
        const QString blocker = root.filePath(QStringLiteral("plain"));
        QVERIFY(writeFileDurably(blocker, "x").hasValue());
        const auto result = writeFileDurably(blocker + QStringLiteral("/inside.json"), "y");
        QVERIFY(!result.hasValue());
        QCOMPARE(result.error().code, ENOTDIR);
        QVERIFY(result.error().description.contains(QStringLiteral("plain")));

        const auto missing = readWholeFile(root.filePath(QStringLiteral("absent")));
        QVERIFY(!missing.hasValue());
        QCOMPARE(missing.error().code, ENOENT);
    }

    void leftoverTemporaryFilesAreRemovedOnceOld()
    {
        QTemporaryDir root;
        const Date now = Date::fromDateTime(QDateTime::currentDateTimeUtc());
        const QStringList removed{QStringLiteral(".store.json.0123456789abcdef.tmp"), QStringLiteral(".a.b.00000000ffffffff.tmp")};
        const QStringList kept{
            QStringLiteral(".young.json.0123456789abcdef.tmp"), // a write that may be under way
            QStringLiteral("notes.tmp"),                        // not ours
            QStringLiteral(".x.tmp"),
            QStringLiteral(".store.json.0123456789ABCDEF.tmp"),
            QStringLiteral(".store.json.0123456789abcdef.tmp.keep"),
            QStringLiteral("store.json"),
        };
        for (const QString &name : removed + kept)
            leaveFile(root.filePath(name), now, name.startsWith(QStringLiteral(".young")) ? 30 : 120);
        QVERIFY(QDir().mkdir(root.filePath(QStringLiteral(".folder.0123456789abcdef.tmp"))));

        QCOMPARE(removeLeftoverTemporaryFiles(root.path(), now), int(removed.size()));
        QStringList left = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);
        QStringList expected = kept;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo(root.filePath(QStringLiteral(".folder.0123456789abcdef.tmp"))).isDir());
        QCOMPARE(removeLeftoverTemporaryFiles(root.filePath(QStringLiteral("missing")), now), 0);
    }

    void privateFolderResetsMode()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data"));
        QVERIFY(makePrivateFolder(folder).hasValue());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QVERIFY(makePrivateFolder(folder).hasValue());
        QCOMPARE(modeOf(folder), mode_t(0700));
    }
};

TALVOR_TEST_MAIN(DurableFileTest)
#include "tst_durablefile.moc"
