/*
 * Checks how a bundled document is found from its name and extension, both in the application's
 * own folders and in temporary ones handed in by the test. Folders are searched in order and the
 * first one holding a matching file wins. Names or extensions that would lead out of a folder give
 * no result, and neither does a directory.
 */
#include "platform/bundle/BundledResource.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

using talvor::bundledResourcePath;

class TestBundledResource : public QObject {
    Q_OBJECT

private:
    // Creates an empty file. The parent folders are made first, because opening a QFile for
    // writing does not create them.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void shippedDocumentsAreFound_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");

        QTest::newRow("privacy policy") << QStringLiteral("PrivacyPolicy") << QStringLiteral("html");
        QTest::newRow("terms of use") << QStringLiteral("TermsOfUse") << QStringLiteral("html");
        QTest::newRow("third-party notices") << QStringLiteral("ThirdPartyNotices") << QStringLiteral("txt");
    }

    void shippedDocumentsAreFound()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        const std::optional<QString> path = bundledResourcePath(name, extension);
        QVERIFY(path.has_value());
        // Files lie directly in the folder that is searched. The ending therefore shows that the
        // document came from the source folder, as the installed one ends in share/talvor.
        QVERIFY(path->endsWith(QStringLiteral("/resources/") + name + u'.' + extension));
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.size() > 0);
    }

    void missingDocuments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");

        QTest::newRow("unknown name") << QStringLiteral("Manual") << QStringLiteral("html");
        // The document exists with another extension, which must not be offered instead.
        QTest::newRow("wrong extension") << QStringLiteral("PrivacyPolicy") << QStringLiteral("pdf");
        QTest::newRow("empty name") << QString() << QStringLiteral("html");
        // Joined to the resources folder, this path leads back to a document that does exist.
        // Checking for existence alone would find it, so the name itself has to be refused.
        QTest::newRow("leaves the folder") << QStringLiteral("../resources/PrivacyPolicy") << QStringLiteral("html");
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
        QTest::newRow("extension with a path") << QStringLiteral("PrivacyPolicy") << QStringLiteral("html/x");
    }

    void missingDocuments()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(bundledResourcePath(name, extension), std::nullopt);
    }

    void installedFolderComesFirst()
    {
        const QStringList folders = talvor::bundledResourceFolders();
        QCOMPARE(folders.size(), 2);
        // The folder is relative to the executable and cleaned of "..": a program in /opt/app/bin
        // looks in /opt/app/share/talvor.
        QCOMPARE(folders.at(0), QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/talvor")));

        QTemporaryDir installed;
        QTemporaryDir source;
        touch(source.filePath(QStringLiteral("Notes.txt")));
        // The third argument takes the place of the default folders. The first folder is still
        // empty, so the search must go on to the second.
        QCOMPARE(bundledResourcePath(QStringLiteral("Notes"), QStringLiteral("txt"), {installed.path(), source.path()}),
                 std::optional<QString>(source.filePath(QStringLiteral("Notes.txt"))));
        // The source copy remains, so both folders now hold the file and only their order decides.
        touch(installed.filePath(QStringLiteral("Notes.txt")));
        QCOMPARE(bundledResourcePath(QStringLiteral("Notes"), QStringLiteral("txt"), {installed.path(), source.path()}),
                 std::optional<QString>(installed.filePath(QStringLiteral("Notes.txt"))));
    }

    void aFolderIsNotADocument()
    {
        QTemporaryDir folder;
        // The directory has exactly the name being looked for, so a test for mere existence would
        // accept it.
        QDir(folder.path()).mkdir(QStringLiteral("Notes.txt"));
        QCOMPARE(bundledResourcePath(QStringLiteral("Notes"), QStringLiteral("txt"), {folder.path()}), std::nullopt);
    }
};

TALVOR_TEST_MAIN(TestBundledResource)
#include "tst_bundledresource.moc"
