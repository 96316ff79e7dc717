/*
 * Exercises a typed key-value store that keeps its values in one JSON file, mostly in a fresh
 * temporary folder per test. The usual path is to prepare a file, open a store on it, change
 * values, then open a second store on the same path to see what reached the disk. One group covers
 * types, strict reads and change signals. The other covers files that are damaged, newer,
 * unreadable or impossible to write, checking the reported error, the bytes left on disk and the
 * values still held in memory.
 */
#include "core/DurableFile.h"
#include "platform/defaults/DefaultsFileFormat.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/LeftoverFile.h"
#include "tests/support/TestMain.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>
#include <sys/stat.h>

using namespace talvor;
using namespace Qt::StringLiterals;

// The macro specialises a Qt template, so it has to stand outside any namespace and name the types
// in full.
Q_DECLARE_METATYPE(talvor::DefaultsValue)
Q_DECLARE_METATYPE(talvor::DefaultsValue::Type)

namespace {

// The mask drops the file type bits, leaving only the permissions. When stat fails, the zeroed
// struct makes the result 0, which cannot pass for the 0600 the tests expect.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// The copies of a damaged defaults file, in the quarantine folder beside it.
QStringList corruptCopiesIn(const QString &folder)
{
    // A folder that does not exist lists as empty, so the same call also proves that nothing was
    // quarantined.
    return QDir(folder + u"/Quarantine"_s).entryList({u"defaults.json.*.corrupt"_s}, QDir::Files);
}

} // namespace

class UserDefaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardStoreLivesInConfigFolder()
    {
        QCOMPARE(UserDefaults::standard().filePath(), test::temporaryHome() + u"/.config/Talvor/defaults.json"_s);
    }

    // Rows pair a value with the type it must still have after a reload. Many are chosen because
    // plain JSON would blur them with a neighbouring type.
    void valuesKeepTheirTypeAcrossReload_data()
    {
        QTest::addColumn<DefaultsValue>("value");
        QTest::addColumn<DefaultsValue::Type>("type");

        using Type = DefaultsValue::Type;
        QTest::newRow("integer") << DefaultsValue(12) << Type::Integer;
        // This is 2^53 + 1, which a double cannot hold: passing through one would give
        // 9007199254740992 and fail the comparison.
        QTest::newRow("integer beyond doubles") << DefaultsValue(qint64(9007199254740993)) << Type::Integer;
        QTest::newRow("largest integer") << DefaultsValue(std::numeric_limits<qint64>::max()) << Type::Integer;
        QTest::newRow("smallest integer") << DefaultsValue(std::numeric_limits<qint64>::min()) << Type::Integer;
        QTest::newRow("string of digits") << DefaultsValue(u"12"_s) << Type::String;
        QTest::newRow("empty string") << DefaultsValue(QString()) << Type::String;
        // Without a recorded type, 2.0 and the integer 2 could not be told apart once written as a
        // JSON number.
        QTest::newRow("whole double") << DefaultsValue(2.0) << Type::Double;
        // The sum is 0.30000000000000004, so a writer that shortens it to 0.3 fails here.
        QTest::newRow("double") << DefaultsValue(0.1 + 0.2) << Type::Double;
        // JSON has no literal for infinity, so the format needs its own way to write it.
        QTest::newRow("infinity") << DefaultsValue(-std::numeric_limits<double>::infinity()) << Type::Double;
        QTest::newRow("false") << DefaultsValue(false) << Type::Boolean;
        QTest::newRow("date") << DefaultsValue(Date(712345678.125)) << Type::Date;
        // The explicit length of 9 is needed because the first byte is zero and would end a C
        // string at once. The space after \xff also ends the escape, since the b that follows is a
        // hex digit.
        QTest::newRow("data") << DefaultsValue(QByteArray("\0\xff binary", 9)) << Type::Data;
        QTest::newRow("empty array") << DefaultsValue(DefaultsValue::Array{}) << Type::Array;
        // Four elements that all resemble 1 differ only in type, and the nested array checks that
        // types are kept at depth.
        QTest::newRow("mixed array")
            << DefaultsValue(DefaultsValue::Array{1, u"1"_s, 1.0, true, DefaultsValue::Array{u"nested"_s}}) << Type::Array;
        QTest::newRow("dictionary")
            << DefaultsValue(DefaultsValue::Dictionary{{u"count"_s, 3}, {u"when"_s, Date(5)},
                                                       {u"inner"_s, DefaultsValue::Dictionary{{u"flag"_s, true}}}})
            << Type::Dictionary;
    }

    void valuesKeepTheirTypeAcrossReload()
    {
        QFETCH(DefaultsValue, value);
        QFETCH(DefaultsValue::Type, type);
        QTemporaryDir root;
        const QString path = root.filePath(u"defaults.json"_s);
        {
            // The inner scope destroys the first store before the second opens, so the value read
            // below can only come from the file.
            UserDefaults defaults(path);
            QVERIFY(defaults.set(u"key"_s, value).hasValue());
        }
        UserDefaults reloaded(path);
        QVERIFY(!reloaded.problem());
        const auto read = reloaded.object(u"key"_s);
        QVERIFY(read);
        // The type is compared on its own, so the test does not depend on how equality treats
        // values such as 2 and 2.0.
        QCOMPARE(read->type(), type);
        QVERIFY(*read == value);
        // Only the owner may read or write the file.
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    // A read of the wrong type gives the fallback, which is 0, false or an empty optional, and
    // never a converted value.
    void readsAreTypeStrict_data()
    {
        QTest::addColumn<DefaultsValue>("stored");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<std::optional<QString>>("string");
        QTest::addColumn<std::optional<QStringList>>("stringArray");

        // A test column accepts only its exact declared type, so absent results are passed as
        // typed optionals instead of std::nullopt.
        const std::optional<QString> noText;
        const std::optional<QStringList> noList;
        QTest::newRow("integer") << DefaultsValue(7) << qint64(7) << false << noText << noList;
        QTest::newRow("digits") << DefaultsValue(u"7"_s) << qint64(0) << false << std::optional(u"7"_s) << noList;
        QTest::newRow("whole double") << DefaultsValue(7.0) << qint64(0) << false << noText << noList;
        QTest::newRow("true") << DefaultsValue(true) << qint64(0) << true << noText << noList;
        // Together with the row above: true does not read as the integer 1, and 1 does not read as
        // true.
        QTest::newRow("one") << DefaultsValue(1) << qint64(1) << false << noText << noList;
        QTest::newRow("strings") << DefaultsValue(QStringList{u"a"_s, u"b"_s}) << qint64(0) << false << noText
                                 << std::optional(QStringList{u"a"_s, u"b"_s});
        // An empty array counts as a list with no strings, which differs from having no list at
        // all.
        QTest::newRow("no strings") << DefaultsValue(DefaultsValue::Array{}) << qint64(0) << false << noText
                                    << std::optional(QStringList{});
        // One element of another type voids the whole list. It is neither skipped nor converted,
        // so the result is not a, c.
        QTest::newRow("number among strings") << DefaultsValue(DefaultsValue::Array{u"a"_s, 2, u"c"_s}) << qint64(0)
                                              << false << noText << noList;
        QTest::newRow("dictionary") << DefaultsValue(DefaultsValue::Dictionary{{u"a"_s, u"b"_s}}) << qint64(0)
                                    << false << noText << noList;
    }

    void readsAreTypeStrict()
    {
        QFETCH(DefaultsValue, stored);
        QTemporaryDir root;
        UserDefaults defaults(root.filePath(u"defaults.json"_s));
        QVERIFY(defaults.set(u"key"_s, stored).hasValue());
        QTEST(defaults.integer(u"key"_s), "integer");
        QTEST(defaults.boolean(u"key"_s), "boolean");
        QTEST(defaults.string(u"key"_s), "string");
        QTEST(defaults.stringArray(u"key"_s), "stringArray");
    }

    // Three of the six calls change something: the first set, the switch from a string to the
    // integer 1, and the first remove. Repeating a value or removing an absent key succeeds
    // without a signal.
    void signalsOnlyRealChanges()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"defaults.json"_s);
        UserDefaults defaults(path);
        QSignalSpy changed(&defaults, &UserDefaults::valueChanged);

        QVERIFY(defaults.set(u"theme"_s, u"light"_s).hasValue());
        QVERIFY(defaults.set(u"theme"_s, u"light"_s).hasValue());
        QVERIFY(defaults.set(u"theme"_s, 1).hasValue());
        QVERIFY(defaults.remove(u"theme"_s).hasValue());
        QVERIFY(defaults.remove(u"theme"_s).hasValue());
        QVERIFY(defaults.remove(u"never"_s).hasValue());

        QCOMPARE(changed.size(), 3);
        for (const auto &arguments : changed)
            QCOMPARE(arguments.at(0).toString(), u"theme"_s);
        // A new store reads the file, which shows that the removal was saved and not just applied
        // in memory.
        QVERIFY(!UserDefaults(path).contains(u"theme"_s));
    }

    void openingRemovesLeftoverTemporaryFiles()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"defaults.json"_s);
        // The temporary store creates a valid file first, so the test can show that clean-up
        // leaves the real file alone.
        QVERIFY(UserDefaults(path).set(u"a"_s, 1).hasValue());
        const QByteArray stored = readWholeFile(path).value();
        // The name is a dot, the defaults file's name, 16 hex digits and .tmp. It must keep
        // matching the names that the clean-up looks for.
        const QString leftover = root.filePath(u".defaults.json.0123456789abcdef.tmp"_s);
        test::leaveTemporaryFile(leftover);

        UserDefaults defaults(path);
        QVERIFY(!QFile::exists(leftover));
        QCOMPARE(readWholeFile(path).value(), stored);
        QCOMPARE(defaults.integer(u"a"_s), 1);
    }

    // Each row gives the bytes of a file and a fragment that the problem's detail must contain, so
    // a file rejected for another reason fails the test.
    void damagedFileIsCopiedAsideBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");

        QTest::newRow("empty") << QByteArray() << u"not JSON"_s;
        QTest::newRow("truncated") << QByteArray(R"({"format":1,"values":{"a":{"t":"int","v":1)") << u"not JSON"_s;
        QTest::newRow("array") << QByteArray("[1,2]") << u"no format version"_s;
        QTest::newRow("format 0") << QByteArray(R"({"format":0,"values":{}})") << u"format version 0"_s;
        // Guards against cutting 1.5 down to the supported version 1.
        QTest::newRow("fractional format") << QByteArray(R"({"format":1.5,"values":{}})") << u"format version 1.5"_s;
        QTest::newRow("untyped value") << QByteArray(R"({"format":1,"values":{"a":12}})") << u"values/a"_s;
        QTest::newRow("fraction as integer") << QByteArray(R"({"format":1,"values":{"a":{"t":"int","v":1.5}}})")
                                             << u"not an integer"_s;
        QTest::newRow("string as integer") << QByteArray(R"({"format":1,"values":{"a":{"t":"int","v":"12"}}})")
                                           << u"not an integer"_s;
        // QByteArray::fromBase64 skips characters outside the alphabet by default, so a plain
        // decode would turn this into empty data without an error.
        QTest::newRow("bad data") << QByteArray(R"({"format":1,"values":{"a":{"t":"data","v":"@@"}}})")
                                  << u"Base64"_s;
        QTest::newRow("unknown type") << QByteArray(R"({"format":1,"values":{"a":{"t":"url","v":"x"}}})")
                                      << u"unknown type"_s;
        // The first element is valid and the second holds 0 where a Boolean belongs. The detail
        // must give the zero-based position, hence a[1].
        QTest::newRow("deep element")
            << QByteArray(R"({"format":1,"values":{"a":{"t":"array","v":[{"t":"bool","v":true},{"t":"bool","v":0}]}}})")
            << u"values/a[1]: not a Boolean"_s;
    }

    // Opening makes the copy but leaves the damaged file in place; only the first successful set
    // replaces it. The checks follow that order, so the original bytes exist somewhere at every
    // step.
    void damagedFileIsCopiedAsideBeforeItIsReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir root;
        const QString path = root.filePath(u"defaults.json"_s);
        QVERIFY(writeFileDurably(path, content).hasValue());

        UserDefaults defaults(path);
        const auto problem = defaults.problem();
        QVERIFY(problem);
        QCOMPARE(problem->error, DefaultsError::Damaged);
        QVERIFY2(problem->detail.contains(reason), qPrintable(problem->detail));
        // Several rows hold an entry for this key, yet nothing from a damaged file is taken over.
        QVERIFY(!defaults.contains(u"a"_s));

        const QStringList copies = corruptCopiesIn(root.path());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(problem->preservedCopyPath, root.filePath(u"Quarantine/"_s + copies.first()));
        QCOMPARE(readWholeFile(problem->preservedCopyPath).value(), content);
        QCOMPARE(modeOf(problem->preservedCopyPath), mode_t(0600));
        QVERIFY(defaults.problemDescription().contains(problem->preservedCopyPath));
        // Still the damaged bytes: opening alone must not rewrite the file.
        QCOMPARE(readWholeFile(path).value(), content);

        QVERIFY(defaults.set(u"a"_s, 1).hasValue());
        QCOMPARE(UserDefaults(path).integer(u"a"_s), 1);
        // The write that replaced the defaults file must not touch the preserved copy.
        QCOMPARE(readWholeFile(problem->preservedCopyPath).value(), content);
    }

    // A file with a higher format version is not damaged, so it is neither copied aside nor
    // overwritten. Changes last only as long as the store object, and each write returns the
    // error.
    void newerFormatIsLeftAloneAndWritesWaitForTheRun()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"defaults.json"_s);
        // The theme entry has a form that version 1 also uses, while the extra entry has a type it
        // does not know. Neither is loaded, because the version alone decides.
        const QByteArray content = R"({"format":2,"values":{"theme":{"t":"string","v":"dark"},"extra":{"t":"colour","v":1}}})";
        QVERIFY(writeFileDurably(path, content).hasValue());

        UserDefaults defaults(path);
        const auto problem = defaults.problem();
        QVERIFY(problem);
        QCOMPARE(problem->error, DefaultsError::NewerFormat);
        QVERIFY2(problem->detail.contains(u"format version 2"_s), qPrintable(problem->detail));
        QVERIFY(defaults.problemDescription().contains(path));
        QVERIFY(!defaults.contains(u"theme"_s));
        QVERIFY(corruptCopiesIn(root.path()).isEmpty());

        QSignalSpy changed(&defaults, &UserDefaults::valueChanged);
        const auto result = defaults.set(u"theme"_s, u"light"_s);
        // The set fails as far as the disk goes, yet the value is readable and announced below.
        // Callers must not take an error to mean that the value was refused.
        QVERIFY(!result.hasValue());
        QCOMPARE(result.error().error, DefaultsError::NewerFormat);
        QCOMPARE(defaults.string(u"theme"_s), std::optional(u"light"_s));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!defaults.remove(u"theme"_s).hasValue());
        QCOMPARE(readWholeFile(path).value(), content);
        QCOMPARE(UserDefaults(path).problem()->error, DefaultsError::NewerFormat);
    }

    // A folder at the path makes reading fail whichever user runs the test, whereas removed
    // permission bits would not stop root.
    void fileThatCannotBeReadIsNeverReplaced()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"defaults.json"_s);
        QVERIFY(QDir(root.path()).mkdir(u"defaults.json"_s));

        UserDefaults defaults(path);
        QCOMPARE(defaults.problem()->error, DefaultsError::Unreadable);
        const auto result = defaults.set(u"theme"_s, u"light"_s);
        QVERIFY(!result.hasValue());
        QCOMPARE(result.error().error, DefaultsError::Unreadable);
        QCOMPARE(defaults.string(u"theme"_s), std::optional(u"light"_s));
        QVERIFY(QFileInfo(path).isDir());
        // There are no bytes to preserve, so unlike a damaged file this leaves no quarantine copy.
        QVERIFY(corruptCopiesIn(root.path()).isEmpty());
    }

    void damagedFileThatCannotBeCopiedIsNeverReplaced()
    {
        // A readable file that is not JSON, in a folder nobody can write to.
        const QString path = u"/proc/version"_s;
        const QByteArray before = readWholeFile(path).value();

        UserDefaults defaults(path);
        // The content is damaged as well, but the failed copy decides the error. It also blocks
        // later writes, since replacing the file would lose the only copy.
        QCOMPARE(defaults.problem()->error, DefaultsError::NotPreserved);
        const auto result = defaults.set(u"theme"_s, u"light"_s);
        QVERIFY(!result.hasValue());
        QCOMPARE(result.error().error, DefaultsError::NotPreserved);
        QCOMPARE(readWholeFile(path).value(), before);
    }

    // A regular file sits where the parent folder should be, so the folder cannot be created and
    // the write fails. Removing it lets the next write succeed.
    void failedWriteIsReportedAndClearedByTheNextOne()
    {
        QTemporaryDir root;
        const QString blocker = root.filePath(u"Talvor"_s);
        QVERIFY(writeFileDurably(blocker, "a file where the folder belongs").hasValue());
        UserDefaults defaults(blocker + u"/defaults.json"_s);
        // A path with nothing stored at it is an ordinary first start, not a problem; the trouble
        // appears only on writing.
        QVERIFY(!defaults.problem());
        QSignalSpy problems(&defaults, &UserDefaults::problemChanged);

        const auto failed = defaults.set(u"workdayStartHour"_s, 8);
        QVERIFY(!failed.hasValue());
        QCOMPARE(failed.error().error, DefaultsError::WriteFailed);
        QCOMPARE(defaults.problem(), std::optional(failed.error()));
        QVERIFY(defaults.problemDescription().contains(blocker));
        QCOMPARE(problems.size(), 1);
        // The value stays in memory although it was not saved.
        QCOMPARE(defaults.integer(u"workdayStartHour"_s), 8);

        QVERIFY(QFile::remove(blocker));
        // The same value again is written now, not taken for a change already saved.
        QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
        QVERIFY(defaults.set(u"workdayStartHour"_s, 8).hasValue());
        // The value in memory was already 8, so no change is signalled even though this call is
        // the first to write it.
        QVERIFY(changes.isEmpty());
        QCOMPARE(UserDefaults(blocker + u"/defaults.json"_s).integer(u"workdayStartHour"_s), 8);
        QVERIFY(!defaults.problem());
        // One signal when the problem appeared and one when it cleared. The next successful write
        // changes nothing about the problem, so the count stays at 2.
        QCOMPARE(problems.size(), 2);
        QVERIFY(defaults.set(u"workdayEndHour"_s, 17).hasValue());
        QCOMPARE(problems.size(), 2);
        UserDefaults reloaded(blocker + u"/defaults.json"_s);
        QCOMPARE(reloaded.integer(u"workdayStartHour"_s), 8);
        QCOMPARE(reloaded.integer(u"workdayEndHour"_s), 17);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
TALVOR_TEST_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
