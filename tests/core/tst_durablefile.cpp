/*
 * Writes files into fresh temporary folders and checks what a caller and the disk see afterwards:
 * content, permission bits, error codes, the names left in the folder and the count of leftovers
 * removed. Ages of leftover files are set against a `now` that is also handed to the removal
 * functions, so the outcome doesn't depend on how long a test takes. One test makes a sync fail
 * through the shared FsyncRecorder and clears it again before checking anything.
 */
#include "core/DurableFile.h"
#include "tests/support/FsyncRecorder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace talvor;

namespace {
// Gives only the nine permission bits, so results compare directly with octal modes such as 0600.
// The struct starts zeroed, so a path that stat can't read is expected to show as mode 0, which
// matches none of the checks.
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
    // The bytes must reach the file before its time is set. Data still buffered would be written
    // on close and move the modification time back to the present, making an old file look young.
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
        // With umask 022 an ordinary create would give 0644 for a file and 0755 for a folder.
        // Finding 0600 and 0700 below shows that the modes don't come from the umask. Neither
        // folder exists beforehand, so the write also creates both levels.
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
        // The file stood at 0604 before the second write, so the old mode isn't carried over to
        // the new content.
        QCOMPARE(modeOf(path), mode_t(0600));
        // Temporary names begin with a dot and show up only with QDir::Hidden. Comparing the whole
        // listing catches one under any name.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file")});
    }

    void reportsFailureWithDescription()
    {
        QTemporaryDir root;
        const QString blocker = root.filePath(QStringLiteral("plain"));
        QVERIFY(writeFileDurably(blocker, "x").hasValue());
        // A plain file stands where a folder is needed, hence ENOTDIR. The description has to
        // contain the name of that file.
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
        // Both names have the form that counts as a leftover: a dot, a name which may itself
        // contain dots, another dot, sixteen lower-case hex digits and `.tmp`. The kept names each
        // miss part of it, except the young one, which is spared by its age alone.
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
        // QDir::Files leaves folders out of this listing, so the folder with a matching name is
        // checked separately below.
        QStringList left = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);
        QStringList expected = kept;
        // Both lists are sorted the same way because the order of a directory listing needn't
        // match the order written above.
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFileInfo(root.filePath(QStringLiteral(".folder.0123456789abcdef.tmp"))).isDir());
        // A folder that doesn't exist counts as nothing removed, not as an error.
        QCOMPARE(removeLeftoverTemporaryFiles(root.filePath(QStringLiteral("missing")), now), 0);
    }

    // A write whose last step fails, the sync of the folder after the rename, says that the
    // new content is in place.
    void aFailureAfterTheRenameSaysTheContentIsInPlace()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("file.json"));
        QVERIFY(writeFileDurably(path, "old").hasValue());
        test::FsyncRecorder &syncs = test::FsyncRecorder::instance();
        syncs.clear();
        syncs.failFor(QFileInfo(root.path()).canonicalFilePath());
        const auto written = writeFileDurably(path, "new");
        // Clearing comes before the checks, since a failing check returns from the test at once
        // and would skip it, leaving the shared recorder set up for the tests that follow.
        syncs.clear();
        QVERIFY(!written.hasValue());
        QCOMPARE(written.error().code, EIO);
        QVERIFY(written.error().inPlace);
        QCOMPARE(readWholeFile(path).value(), QByteArray("new"));
        // Here the path runs through a plain file, so the write fails before any rename and must
        // not claim that its content is in place.
        const auto refused = writeFileDurably(root.filePath(QStringLiteral("file.json/inside")), "x");
        QVERIFY(!refused.hasValue());
        QVERIFY(!refused.error().inPlace);
    }

    void leftoversBelowAFolderAreRemovedInEveryFolder()
    {
        QTemporaryDir root;
        const Date now = Date::fromDateTime(QDateTime::currentDateTimeUtc());
        // One leftover lies in the root, one a level down, one three levels down for a target
        // whose own name starts with a dot, and one inside a hidden folder.
        const QStringList removed{QStringLiteral(".a.json.0123456789abcdef.tmp"),
                                  QStringLiteral("Notes/.local-notes-v1.json.0123456789abcdef.tmp"),
                                  QStringLiteral("Models/Staging/M-1/..talvor-model.json.0123456789abcdef.tmp"),
                                  QStringLiteral(".hidden/.b.0123456789abcdef.tmp")};
        const QStringList kept{QStringLiteral("Notes/.young.json.0123456789abcdef.tmp"),
                               QStringLiteral("Notes/local-notes-v1.json")};
        for (const QString &name : removed + kept) {
            QVERIFY(QDir().mkpath(QFileInfo(root.filePath(name)).path()));
            leaveFile(root.filePath(name), now, name.contains(QStringLiteral("young")) ? 30 : 120);
        }
        // A link leads nowhere the upkeep goes.
        QTemporaryDir outside;
        // This file is old enough and has a matching name, so only the refusal to follow the link
        // keeps it.
        leaveFile(outside.filePath(QStringLiteral(".c.0123456789abcdef.tmp")), now, 120);
        QVERIFY(QFile::link(outside.path(), root.filePath(QStringLiteral("linked"))));

        QCOMPARE(removeLeftoverTemporaryFilesBelow(root.path(), now), int(removed.size()));
        for (const QString &name : removed)
            QVERIFY2(!QFileInfo::exists(root.filePath(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(root.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral(".c.0123456789abcdef.tmp"))));
    }

    void privateFolderResetsMode()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data"));
        QVERIFY(makePrivateFolder(folder).hasValue());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // The second call meets an existing folder: it must succeed and also bring 0755 back to
        // 0700.
        QVERIFY(makePrivateFolder(folder).hasValue());
        QCOMPARE(modeOf(folder), mode_t(0700));
    }
};

TALVOR_TEST_MAIN(DurableFileTest)
#include "tst_durablefile.moc"
