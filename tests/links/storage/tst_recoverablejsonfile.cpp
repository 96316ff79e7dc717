/*
 * Checks how a small versioned JSON record is loaded, saved, backed up, restored and set aside in
 * a quarantine folder. A test puts known content at the file and backup paths with place, makes
 * one call, then reads the result back with observe, so the disk is compared as well as the
 * returned value and issue. Failures come either from real obstacles, such as a folder or plain
 * file in the way, or from write and read functions passed into load and save. Tests that use a
 * temporary folder share nothing, while those that call fileURL share one application data folder
 * and must leave it usable for each other.
 */
#include "core/Quarantine.h"
#include "links/storage/RecoverableJSONFile.h"
#include "tests/support/DescriptorsUsedUp.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace talvor;
using talvor::test::DescriptorsUsedUp;
using namespace Qt::StringLiterals;
using File = RecoverableJSONFile;

namespace {

// The test record: a text in a versioned document, version 1 only.
Result<QString, File::DecodeFailure> decodeText(const QByteArray &bytes)
{
    // Cut-off or empty bytes give a null document, and "[]" gives an array. Both fail the object
    // test below and count as damaged.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return Failure{File::DecodeFailure::damaged(u"not a record"_s)};
    // An absent or non-numeric version reads as 0, so such an object is reported as an
    // incompatible format and not as damage.
    const int version = document.object().value(u"version"_s).toInt();
    if (version != 1)
        return Failure{File::IncompatibleFormat{u"unsupported test format version %1"_s.arg(version)}};
    // An absent text reads as an empty string, so a record with version 1 decodes even without
    // one.
    return document.object().value(u"text"_s).toString();
}

// Its output must be the same bytes for the same text, because the tests compare whole files with
// it. QJsonObject keeps its keys sorted and the compact form adds no spacing, so "A" gives
// {"text":"A","version":1}.
Result<QByteArray, QString> encodeText(const QString &text)
{
    return QJsonDocument(QJsonObject{{u"version"_s, 1}, {u"text"_s, text}}).toJson(QJsonDocument::Compact);
}

// The decoder comes first and the encoder second. Tests that need a different decoder or encoder
// build their own pair around one of these two functions.
const File::Codec<QString> codec{decodeText, encodeText};

// The bytes a save of this text is expected to leave on disk. Taking the value unchecked is fine
// here because encodeText has no failing path.
QByteArray document(const QString &text)
{
    return encodeText(text).value();
}

// The document stops before its value, so the parser rejects it and the result is damage, not an
// unknown version.
const QByteArray damagedBytes = "{\"version\":1,\"text\":";
// Well-formed JSON whose version is 2, so decoding gets past the object test and fails on the
// version. This keeps the newer-format cases apart from the damaged ones.
const QByteArray newerBytes = R"({"version":2,"text":"from a newer program"})";

// Writes nothing and reports a fixed error, so expected messages can end in "No space left on
// device" word for word. The third field of FileError keeps its default here; the folder sync test
// sets it to true.
Result<void, FileError> failingWrite(const QByteArray &, const QString &)
{
    return Failure{FileError{ENOSPC, u"No space left on device"_s}};
}

mode_t modeOf(const QString &path)
{
    // Starting from zeros makes the result 0 when the path cannot be examined, which equals none
    // of the modes the tests expect. The mask drops the file type bits and keeps the permission
    // bits, for example 0600.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// What lies at a path: nothing, a file with its bytes, or a non-empty folder.
struct Entry {
    // Only Bytes carries content. For the other two kinds the bytes stay empty, which lets the
    // default comparison work on both members.
    enum class Kind { Missing, Bytes, Folder };
    Kind kind = Kind::Missing;
    QByteArray bytes;

    // Two folders compare equal whatever they hold, since a folder's content is not recorded.
    // Tests that care about a file inside a folder have to observe that file itself.
    bool operator==(const Entry &) const = default;
};

Entry missing()
{
    return {};
}
Entry content(const QByteArray &bytes)
{
    return {Entry::Kind::Bytes, bytes};
}
Entry folder()
{
    return {Entry::Kind::Folder, {}};
}

// Qt Test picks up this overload to print both sides of a failed comparison. It frees the returned
// text with delete[], hence qstrdup and not a plain literal.
char *toString(const Entry &entry)
{
    switch (entry.kind) {
    case Entry::Kind::Missing:
        return qstrdup("missing");
    case Entry::Kind::Folder:
        return qstrdup("folder");
    case Entry::Kind::Bytes:
        break;
    }
    return QTest::toString(entry.bytes);
}

// Missing leaves the path as it is and deletes nothing, so the caller must start from an unused
// path. A failed QVERIFY here returns from this function only; the test is marked as failed but
// its body goes on.
void place(const Entry &entry, const QString &path)
{
    switch (entry.kind) {
    case Entry::Kind::Missing:
        break;
    case Entry::Kind::Bytes:
        QVERIFY(writeFileDurably(path, entry.bytes).hasValue());
        break;
    case Entry::Kind::Folder:
        // Writing a file below the path relies on writeFileDurably to create the folder. The
        // content matters: a rename cannot replace a folder that is not empty, so such a path
        // resists being overwritten.
        QVERIFY(writeFileDurably(path + u"/inside"_s, "x").hasValue());
        break;
    }
}

// The counterpart of place: what was placed compares equal to what is observed as long as nothing
// changed it. The folder test has to come before the read, because the bytes of a folder cannot be
// read and value() expects a success.
Entry observe(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return missing();
    if (info.isDir())
        return folder();
    return content(readWholeFile(path).value());
}

// Hidden files are asked for explicitly, as QDir leaves out names starting with a dot otherwise. A
// quarantine folder that does not exist gives an empty list, so callers can test for "no copies"
// without creating it.
QStringList quarantined(const QString &folder)
{
    return QDir(folder + u"/Quarantine"_s).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A fresh private copy of `bytes`, named after `original`, in the quarantine folder beside it.
bool isQuarantineCopy(const std::optional<QString> &copy, const QString &original, const QByteArray &bytes)
{
    // An issue may carry no path at all, which must count as a mismatch and not be dereferenced.
    if (!copy)
        return false;
    const QFileInfo info(*copy);
    const QString expectedFolder = QFileInfo(original).absolutePath() + u"/Quarantine"_s;
    // Upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12. A lower-case identifier does
    // not match.
    static const QString uuid = u"[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"_s;
    // The original name is escaped because the dot in "doc.json" would otherwise match any
    // character. The whole name has the form doc.json, a dot, the identifier, then .corrupt, and
    // the anchors allow nothing before or after it.
    const QRegularExpression name(u"^"_s + QRegularExpression::escape(QFileInfo(original).fileName()) + u"\\."_s + uuid
                                  + u"\\.corrupt$"_s);
    // Besides place, name and bytes, both modes are checked: the copy must be 0600 and its folder
    // 0700, whatever modes the original and its folder have.
    return info.absolutePath() == expectedFolder && name.match(info.fileName()).hasMatch()
        && observe(*copy) == content(bytes) && modeOf(*copy) == 0600 && modeOf(expectedFolder) == 0700;
}

// Says which path an issue should name. Quarantine copies get a new name each time, so the table
// cannot hold their paths and names the kind instead, which load() then checks against the source
// file's name and bytes.
enum class PathKind { None, File, Backup, FileCopy, BackupCopy };

// Call this after the last write to the path, since writing sets a new modification time. For a
// folder that includes creating files in it.
void setModificationTime(const QString &path, double unixSeconds)
{
    // The first element is the access time and the second the modification time, and both get the
    // same value. The cast drops any fraction of a second.
    timespec times[2];
    times[0].tv_sec = time_t(unixSeconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// Lets the data tables store these types in a QVariant for addColumn and QFETCH. The macro has to
// stand outside any namespace, so it follows the anonymous one.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(PathKind)

class RecoverableJSONFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The folder is created with mode 0700 while the file itself is not, so asking for a path must
    // not make an absent document look like an existing one.
    void fileURLPreparesPrivateDataFolder()
    {
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Confirms that the data folder lies under the temporary home before anything is created
        // there.
        QCOMPARE(dataFolder, test::temporaryHome() + u"/.local/share/Talvor"_s);

        const auto url = File::fileURL(u"object-links.json"_s);
        QVERIFY(url.hasValue());
        QCOMPARE(url.value(), dataFolder + u"/object-links.json"_s);
        QVERIFY(QFileInfo(dataFolder).isDir());
        QVERIFY(!QFileInfo::exists(url.value()));
        QCOMPARE(modeOf(dataFolder), mode_t(0700));

        ::chmod(QFile::encodeName(dataFolder).constData(), 0755);
        // The folder now exists with mode 0755. A second call has to tighten it back to 0700,
        // which shows that the mode is applied to existing folders as well as new ones.
        QVERIFY(File::fileURL(u"quarantine-probe"_s).hasValue());
        QCOMPARE(modeOf(dataFolder), mode_t(0700));
        QVERIFY(!QFileInfo::exists(dataFolder + u"/quarantine-probe"_s));
    }

    // A plain file takes the place of the data folder, so the folder cannot be made. The issue
    // must then name the folder, not the requested file, and block writes.
    void fileURLReportsUnpreparableFolder()
    {
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Earlier tests may have left the folder behind, and a file can only take its name once
        // the folder is gone.
        QDir(dataFolder).removeRecursively();
        QVERIFY(writeFileDurably(dataFolder, "not a folder").hasValue());

        const auto url = File::fileURL(u"object-links.json"_s);
        // Runs into the same obstacle on purpose to learn the system's wording, so it has to
        // happen while the file is still in the way.
        const QString description = makePrivateFolder(dataFolder).error().description;
        // Removed before the checks because a failing check leaves the function at once, and the
        // leftover file would then break later tests that use the data folder.
        QFile::remove(dataFolder);

        QVERIFY(!url.hasValue());
        const LocalStoreIssue expected{u"Cannot prepare local storage: "_s + description, dataFolder, true};
        QCOMPARE(url.error().issue, expected);
        QCOMPARE(url.error().description(), expected.message);
    }

    // Each row gives the starting state, the two obstacles, and then the expected outcome. In the
    // rows with an issue, writes are blocked unless the backup was restored.
    void load_data()
    {
        QTest::addColumn<Entry>("file");
        QTest::addColumn<Entry>("backup");
        QTest::addColumn<bool>("quarantineUnavailable");
        QTest::addColumn<bool>("writesFail");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<PathKind>("path");
        QTest::addColumn<bool>("blocksWrites");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("copies");

        // In the value column an empty string stands for "nothing loaded", and in the message
        // column for "no issue".
        const QString none;
        const QString newer = u"The local file uses a newer unsupported format and was left untouched: "_s;
        const QString uncopied = u"The local file is unreadable and could not be copied to quarantine. It was left untouched: "_s;
        const QString unreadable = u"The local file is unreadable. A quarantine copy was created; no empty replacement was written."_s;
        const QString repaired = u"The local file was damaged and restored from its last-good backup."_s;
        const QString bothLost = u"The local file and its backup are unreadable. Both were preserved; writing is blocked."_s;
        const QString recreated = u"The primary local file was missing and was restored from its last-good backup."_s;
        const QString neither = u"Neither the primary local file nor a readable backup is available: "_s;
        const Entry good = content(document(u"primary"_s));
        const Entry goodBackup = content(document(u"backup"_s));
        const Entry damaged = content(damagedBytes);

        // clang-format off
        QTest::newRow("file decodes") << good << missing() << false << false
            << u"primary"_s << none << PathKind::None << false << false << 0;
        // The damaged backup leaves no trace in the outcome: no issue and no copy, since a file
        // that decodes settles the load.
        QTest::newRow("file decodes, backup not looked at") << good << damaged << false << false
            << u"primary"_s << none << PathKind::None << false << false << 0;
        QTest::newRow("first start") << missing() << missing() << false << false
            << none << none << PathKind::None << false << false << 0;
        // The good backup must not be restored here. Doing so would replace data that a newer
        // program can still read with older content.
        QTest::newRow("newer format, good backup left unused") << content(newerBytes) << goodBackup << false << false
            << none << newer + u"unsupported test format version 2"_s << PathKind::FileCopy << true << false << 1;
        QTest::newRow("newer format, no quarantine") << content(newerBytes) << missing() << true << false
            << none << newer + u"unsupported test format version 2"_s << PathKind::File << true << false << 0;
        // A good backup exists, yet it is not restored. The damaged bytes could not be set aside
        // first, and a restore would destroy the only copy of them.
        QTest::newRow("damaged, no quarantine") << damaged << goodBackup << true << false
            << none << uncopied + u"not a record"_s << PathKind::File << true << false << 0;
        // The wording of a failed folder read comes from the system, so the row holds a marker
        // that load() replaces with the actual text.
        QTest::newRow("file is a folder") << folder() << goodBackup << false << false
            << none << uncopied + u"{fileError}"_s << PathKind::File << true << false << 0;
        QTest::newRow("damaged, no backup") << damaged << missing() << false << false
            << none << unreadable << PathKind::FileCopy << true << false << 1;
        QTest::newRow("empty, no backup") << content({}) << missing() << false << false
            << none << unreadable << PathKind::FileCopy << true << false << 1;
        // The damaged bytes go to quarantine before the backup's content takes their place, so
        // there is one copy and the issue points to it. Writing stays allowed.
        QTest::newRow("damaged, good backup") << damaged << goodBackup << false << false
            << u"backup"_s << repaired << PathKind::FileCopy << false << true << 1;
        QTest::newRow("empty, good backup") << content({}) << goodBackup << false << false
            << u"backup"_s << repaired << PathKind::FileCopy << false << true << 1;
        // The backup is "[]", valid JSON but no record. Both files are copied, and the issue names
        // the copy of the backup, not that of the main file.
        QTest::newRow("damaged, damaged backup") << damaged << content("[]") << false << false
            << none << bothLost << PathKind::BackupCopy << true << false << 2;
        QTest::newRow("damaged, newer backup") << damaged << content(newerBytes) << false << false
            << none << bothLost << PathKind::BackupCopy << true << false << 2;
        // A folder cannot be copied, so only the main file reaches quarantine and the issue falls
        // back to naming that copy.
        QTest::newRow("damaged, backup is a folder") << damaged << folder() << false << false
            << none << bothLost << PathKind::FileCopy << true << false << 1;
        // The backup decodes, but its content could not be written in place of the file. The
        // outcome is the same as with two unreadable files: nothing is loaded, two copies exist
        // and writing is blocked.
        QTest::newRow("damaged, good backup, restore fails") << damaged << goodBackup << false << true
            << none << bothLost << PathKind::BackupCopy << true << false << 2;
        // With no damaged bytes to preserve there is no copy, so the issue names the backup that
        // was used.
        QTest::newRow("missing, good backup") << missing() << goodBackup << false << false
            << u"backup"_s << recreated << PathKind::Backup << false << true << 0;
        QTest::newRow("missing, damaged backup") << missing() << damaged << false << false
            << none << neither + u"not a record"_s << PathKind::BackupCopy << true << false << 1;
        QTest::newRow("missing, newer backup") << missing() << content(newerBytes) << false << false
            << none << neither + u"unsupported test format version 2"_s << PathKind::BackupCopy << true << false << 1;
        QTest::newRow("missing, backup is a folder") << missing() << folder() << false << false
            << none << neither + u"{backupError}"_s << PathKind::Backup << true << false << 0;
        // The reason after the prefix comes from the failed write, not from decoding, as the
        // backup itself was fine.
        QTest::newRow("missing, good backup, restore fails") << missing() << goodBackup << false << true
            << none << neither + u"No space left on device"_s << PathKind::BackupCopy << true << false << 1;
        // clang-format on
    }

    void load()
    {
        QFETCH(Entry, file);
        QFETCH(Entry, backup);
        QFETCH(bool, quarantineUnavailable);
        QFETCH(bool, writesFail);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(PathKind, path);
        QFETCH(bool, blocksWrites);
        QFETCH(bool, restored);
        QFETCH(int, copies);

        QTemporaryDir root;
        const QString filePath = root.filePath(u"doc.json"_s);
        const QString backupPath = File::backupPath(filePath);
        // Fixes the backup's name as the file name plus ".backup". Existing backups would no
        // longer be found if it changed.
        QCOMPARE(backupPath, root.filePath(u"doc.json.backup"_s));
        place(file, filePath);
        place(backup, backupPath);
        // A plain file with the folder's name keeps the quarantine folder from being created, so
        // copying must fail.
        if (quarantineUnavailable)
            place(content("in the way"), root.filePath(u"Quarantine"_s));
        // The markers are filled in before the load by reading the same paths, so both sides of
        // the comparison meet the same failure.
        if (message.contains(u"{fileError}"_s))
            message.replace(u"{fileError}"_s, readWholeFile(filePath).error().description);
        if (message.contains(u"{backupError}"_s))
            message.replace(u"{backupError}"_s, readWholeFile(backupPath).error().description);

        const auto result = File::load(filePath, codec, writesFail ? File::DurableWrite(failingWrite) : File::writeDurably);

        // The presence of a value is compared first, so that a row expecting none does not go on
        // to read one.
        QCOMPARE(result.value.has_value(), !value.isEmpty());
        if (result.value)
            QCOMPARE(*result.value, value);
        QCOMPARE(result.issue.has_value(), !message.isEmpty());
        QCOMPARE(result.allowsWrites, !blocksWrites);
        if (result.issue) {
            QCOMPARE(result.issue->message, message);
            QCOMPARE(result.issue->blocksWrites, blocksWrites);
            switch (path) {
            case PathKind::None:
                QFAIL("an issue without an expected path");
            case PathKind::File:
                QCOMPARE(result.issue->path, filePath);
                break;
            case PathKind::Backup:
                QCOMPARE(result.issue->path, backupPath);
                break;
            case PathKind::FileCopy:
                // The copy must hold the bytes placed at the start. After a restore the file
                // itself holds something else, so it cannot serve as the reference.
                QVERIFY(isQuarantineCopy(result.issue->path, filePath, file.bytes));
                break;
            case PathKind::BackupCopy:
                QVERIFY(isQuarantineCopy(result.issue->path, backupPath, backup.bytes));
                break;
            }
        }
        // A restore must reproduce the backup byte for byte. In the other rows the file is as it
        // was placed, including those where the restoring write failed.
        QCOMPARE(observe(filePath), restored ? backup : file);
        if (restored)
            QCOMPARE(modeOf(filePath), mode_t(0600));
        // The backup stays in place and unchanged in all rows, even where a copy of it went to
        // quarantine.
        QCOMPARE(observe(backupPath), backup);
        QCOMPARE(quarantined(root.path()).size(), copies);
    }

    void emptyFileIsDamagedForAnyDecoder()
    {
        // This decoder accepts empty bytes as an empty text, so the refusals below must come from
        // load and save themselves and not from the codec.
        const File::Codec<QString> lenient{[](const QByteArray &bytes) -> Result<QString, File::DecodeFailure> {
                                               return QString::fromUtf8(bytes);
                                           },
                                           encodeText};
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(writeFileDurably(path, {}).hasValue());

        const auto loaded = File::load(path, lenient);
        QVERIFY(!loaded.value);
        QVERIFY(!loaded.allowsWrites);

        // Saving makes the same judgement as loading. The empty file is not treated as a first
        // start that may be overwritten.
        const auto saved = File::save(u"new"_s, path, lenient, false);
        QVERIFY(!saved.hasValue());
        QVERIFY(saved.error().issue.blocksWrites);
        QCOMPARE(observe(path), content({}));
    }

    void firstSaveWritesBackupThenFile()
    {
        const auto url = File::fileURL(u"first-save.json"_s);
        QVERIFY(url.hasValue());
        const QString path = url.value();
        QStringList written;
        // Notes the target of each write and passes it on, so the files really are written and
        // their order can be checked.
        const File::DurableWrite recording = [&](const QByteArray &bytes, const QString &target) {
            written << target;
            return File::writeDurably(bytes, target);
        };

        QVERIFY(File::save(u"A"_s, path, codec, false, {}, recording).hasValue());

        // The backup has to be written first. There is no earlier content to back up, so both
        // files end up with "A" even though the previous content was asked for.
        QCOMPARE(written, (QStringList{File::backupPath(path), path}));
        QCOMPARE(observe(path), content(document(u"A"_s)));
        QCOMPARE(observe(File::backupPath(path)), content(document(u"A"_s)));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(File::backupPath(path)), mode_t(0600));
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));
        QCOMPARE(*File::load(path, codec).value, u"A"_s);
    }

    // The last column is the backup's text after saving A, B and C in turn: the save before the
    // last when previous content is kept, the last one when new content is kept.
    void backupFollowsChoice_data()
    {
        QTest::addColumn<bool>("backupNewData");
        QTest::addColumn<Entry>("initialFile");
        QTest::addColumn<QString>("backupAfter");

        QTest::newRow("previous content") << false << missing() << u"B"_s;
        QTest::newRow("new content") << true << missing() << u"C"_s;
        QTest::newRow("previous content, file without backup") << false << content(document(u"old"_s)) << u"B"_s;
        QTest::newRow("new content, file without backup") << true << content(document(u"old"_s)) << u"C"_s;
    }

    void backupFollowsChoice()
    {
        QFETCH(bool, backupNewData);
        QFETCH(Entry, initialFile);
        QFETCH(QString, backupAfter);

        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        place(initialFile, path);
        // Loading a sound file without a backup must not create one; the first save does that.
        const auto loaded = File::load(path, codec);
        QVERIFY(!loaded.issue);
        QVERIFY(!QFileInfo::exists(File::backupPath(path)));

        QStringList backups;
        // The backup is read after each save. Keeping previous content gives A, A, B from nothing
        // and old, A, B from an existing file, while keeping new content gives A, B, C in both
        // cases.
        for (const QString &text : {u"A"_s, u"B"_s, u"C"_s}) {
            QVERIFY(File::save(text, path, codec, backupNewData).hasValue());
            backups << decodeText(readWholeFile(File::backupPath(path)).value()).value();
        }

        QCOMPARE(observe(path), content(document(u"C"_s)));
        QCOMPARE(backups.last(), backupAfter);
        // The condition covers both tests joined by ||. "old" is expected only when a file existed
        // and previous content was to be kept.
        const QString firstBackup = initialFile.kind == Entry::Kind::Missing || backupNewData ? u"A"_s : u"old"_s;
        QCOMPARE(backups.first(), firstBackup);
        QVERIFY(quarantined(root.path()).isEmpty());
    }

    // A file that still decodes may be overwritten even if its content is not what was last saved.
    // The other program's text is not lost: it becomes the backup and pushes out "A".
    void overwritesValidFileChangedByAnotherProgram()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(File::save(u"A"_s, path, codec, false).hasValue());
        QVERIFY(writeFileDurably(path, document(u"edited elsewhere"_s)).hasValue());

        QVERIFY(File::save(u"B"_s, path, codec, false).hasValue());

        QCOMPARE(observe(path), content(document(u"B"_s)));
        QCOMPARE(observe(File::backupPath(path)), content(document(u"edited elsewhere"_s)));
    }

    // The first three rows fail in save's own reading of the file, the fourth passes decoding and
    // fails only the caller's check, and the last cannot be read at all.
    void refusesFileThatNoLongerPasses_data()
    {
        QTest::addColumn<Entry>("file");
        QTest::addColumn<Entry>("backup");
        QTest::addColumn<bool>("checkRejects");
        QTest::addColumn<bool>("copied");

        const Entry good = content(document(u"on disk"_s));
        QTest::newRow("invalid JSON") << content(damagedBytes) << content(document(u"backup"_s)) << false << true;
        QTest::newRow("emptied") << content({}) << missing() << false << true;
        QTest::newRow("newer format") << content(newerBytes) << content(document(u"backup"_s)) << false << true;
        QTest::newRow("fails the store's own check") << good << missing() << true << true;
        QTest::newRow("unreadable, cannot be copied") << folder() << missing() << false << false;
    }

    void refusesFileThatNoLongerPasses()
    {
        QFETCH(Entry, file);
        QFETCH(Entry, backup);
        QFETCH(bool, checkRejects);
        QFETCH(bool, copied);

        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        place(file, path);
        place(backup, File::backupPath(path));
        // Returning false means the existing bytes are not acceptable. An empty CheckExisting,
        // used in the other rows, adds no check beyond decoding.
        const File::CheckExisting rejectAll = [](const QByteArray &) { return false; };

        const auto saved = File::save(u"new"_s, path, codec, true, checkRejects ? rejectAll : File::CheckExisting{});

        QVERIFY(!saved.hasValue());
        const LocalStoreIssue &issue = saved.error().issue;
        QCOMPARE(issue.message, u"The local file changed or became unreadable before saving. It was not overwritten."_s);
        QVERIFY(issue.blocksWrites);
        // With a copy in quarantine the issue leads there. Without one, the file itself is the
        // only place left to name.
        if (copied)
            QVERIFY(isQuarantineCopy(issue.path, path, file.bytes));
        else
            QCOMPARE(issue.path, path);
        QCOMPARE(observe(path), file);
        // New content was to go to the backup too, so an unchanged backup shows that the refusal
        // comes before the first write.
        QCOMPARE(observe(File::backupPath(path)), backup);
        QCOMPARE(quarantined(root.path()).size(), copied ? 1 : 0);
    }

    void backupFailureStopsOnlyThisSave()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(File::save(u"A"_s, path, codec, false).hasValue());
        // Fails for the backup path alone. The file's own write would succeed, so its unchanged
        // content shows that it was not attempted.
        const File::DurableWrite failsForBackup = [&](const QByteArray &bytes, const QString &target) {
            return target == File::backupPath(path) ? failingWrite(bytes, target) : File::writeDurably(bytes, target);
        };

        const auto failed = File::save(u"B"_s, path, codec, false, {}, failsForBackup);

        QVERIFY(!failed.hasValue());
        // The false at the end means that writes are not blocked: the data on disk is sound and
        // only this attempt failed.
        QCOMPARE(failed.error().issue, (LocalStoreIssue{u"Cannot update the local backup: No space left on device"_s,
                                                        File::backupPath(path), false}));
        QCOMPARE(observe(path), content(document(u"A"_s)));
        QCOMPARE(observe(File::backupPath(path)), content(document(u"A"_s)));
        QVERIFY(quarantined(root.path()).isEmpty());

        // The same save now works and moves both files on by one step: the file goes from A to B,
        // and the backup holds A, the content just replaced.
        QVERIFY(File::save(u"B"_s, path, codec, false).hasValue());
        QCOMPARE(observe(path), content(document(u"B"_s)));
        QCOMPARE(observe(File::backupPath(path)), content(document(u"A"_s)));
    }

    // Encoding has to come before any write, otherwise a text that cannot be encoded could leave a
    // backup without its file.
    void encodingFailureWritesNothing()
    {
        const File::Codec<QString> unencodable{decodeText, [](const QString &) -> Result<QByteArray, QString> {
                                                   return Failure{u"text too long"_s};
                                               }};
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);

        const auto saved = File::save(u"A"_s, path, unencodable, false);

        QVERIFY(!saved.hasValue());
        QCOMPARE(saved.error().issue, (LocalStoreIssue{u"Cannot encode local data: text too long"_s, path, false}));
        // Hidden entries are included so that a leftover temporary file would show up. The two dot
        // entries are left out because they would make any folder count as non-empty.
        QVERIFY(QDir(root.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void initialBackupFailureLeavesFileUnwritten()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        // A folder that is not empty stands where the first backup should go, so the real write
        // function fails and none has to be passed in.
        place(folder(), File::backupPath(path));

        const auto saved = File::save(u"A"_s, path, codec, false);

        QVERIFY(!saved.hasValue());
        const LocalStoreIssue &issue = saved.error().issue;
        const QString prefix = u"Cannot create the initial local backup: "_s;
        // The reason after the prefix is the system's own, so the test only asks that there is
        // one.
        QVERIFY2(issue.message.startsWith(prefix) && issue.message.size() > prefix.size(), qPrintable(issue.message));
        QCOMPARE(issue.path, File::backupPath(path));
        QVERIFY(!issue.blocksWrites);
        QCOMPARE(observe(path), missing());
    }

    // The backup is written before the file, so a failure in between leaves them apart: the backup
    // already holds B and the file still A. Both decode, which is why later saves stay allowed.
    void finalWriteFailureKeepsWritesAllowed()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(File::save(u"A"_s, path, codec, false).hasValue());
        const File::DurableWrite failsForFile = [&](const QByteArray &bytes, const QString &target) {
            return target == path ? failingWrite(bytes, target) : File::writeDurably(bytes, target);
        };

        const auto failed = File::save(u"B"_s, path, codec, true, {}, failsForFile);

        QVERIFY(!failed.hasValue());
        QCOMPARE(failed.error().issue, (LocalStoreIssue{u"Cannot save local data: No space left on device"_s, path, false}));
        QCOMPARE(observe(path), content(document(u"A"_s)));
        QCOMPARE(observe(File::backupPath(path)), content(document(u"B"_s)));

        QVERIFY(File::save(u"B"_s, path, codec, true).hasValue());
        QCOMPARE(observe(path), content(document(u"B"_s)));
    }

    // A write whose only failure was the folder's sync after its rename put the content in
    // place: the save counts as done, first or not, and the next one starts from it.
    void aSaveInPlaceBeforeItsFolderSyncFailedIsSaved_data()
    {
        QTest::addColumn<bool>("firstSave");
        QTest::newRow("first save") << true;
        QTest::newRow("later save") << false;
    }

    void aSaveInPlaceBeforeItsFolderSyncFailedIsSaved()
    {
        QFETCH(bool, firstSave);
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        if (!firstSave)
            QVERIFY(File::save(u"A"_s, path, codec, true).hasValue());
        // Writes the bytes for real and then reports a failure. It serves both targets, so the
        // backup's write and the file's write each have to be accepted as done.
        const File::DurableWrite syncFails = [](const QByteArray &bytes, const QString &target) -> Result<void, FileError> {
            if (const auto written = File::writeDurably(bytes, target); !written)
                return written;
            // The true marks content that is already in place. Without it the same kind of error
            // stops the save, as the tests using failingWrite show.
            return Failure{FileError{EIO, u"Cannot sync folder: Input/output error"_s, true}};
        };

        QVERIFY(File::save(u"B"_s, path, codec, true, {}, syncFails).hasValue());
        QCOMPARE(*File::load(path, codec).value, u"B"_s);
        QCOMPARE(observe(File::backupPath(path)), content(document(u"B"_s)));
        QVERIFY(File::save(u"C"_s, path, codec, true).hasValue());
        QCOMPARE(*File::load(path, codec).value, u"C"_s);
    }

    // A sound file that cannot be read this time stops that save and nothing more: it is not
    // copied to quarantine, and the next save goes through.
    void readFailureStopsOnlyThisSave()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(File::save(u"A"_s, path, codec, true).hasValue());

        // Held outside the block so that the outcome outlives the shortage of file descriptors and
        // can be examined once files can be opened again.
        std::optional<Result<void, File::SaveFailure>> failed;
        {
            // Lasts only to the end of this block. The checks that follow open files themselves
            // and would fail if it were still in force.
            const DescriptorsUsedUp usedUp;
            failed.emplace(File::save(u"B"_s, path, codec, true));
        }

        QVERIFY(!failed->hasValue());
        const LocalStoreIssue &issue = failed->error().issue;
        const QString prefix = u"Cannot read the local file before saving: "_s;
        QVERIFY2(issue.message.startsWith(prefix) && issue.message.size() > prefix.size(), qPrintable(issue.message));
        QCOMPARE(issue.path, path);
        // Contrast this with a file that was read and found damaged, where the same call would
        // block writes and make a copy.
        QVERIFY(!issue.blocksWrites);
        QVERIFY(quarantined(root.path()).isEmpty());
        QCOMPARE(observe(path), content(document(u"A"_s)));
        QCOMPARE(observe(File::backupPath(path)), content(document(u"A"_s)));

        QVERIFY(File::save(u"B"_s, path, codec, true).hasValue());
        QCOMPARE(*File::load(path, codec).value, u"B"_s);
    }

    // A first save that reported failure is not what the next load finds, even where its
    // write got as far as the rename before the folder's sync failed.
    void failedFirstSaveLeavesNothingToLoad_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("backupFails");
        QTest::newRow("file not written") << false << false;
        QTest::newRow("file renamed, sync failed") << true << false;
        QTest::newRow("backup not written") << false << true;
        QTest::newRow("backup renamed, sync failed") << true << true;
    }

    void failedFirstSaveLeavesNothingToLoad()
    {
        QFETCH(bool, renamed);
        QFETCH(bool, backupFails);
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        // The one path whose write is reported as failed. When it is the file, the backup has
        // already been written successfully by then.
        const QString failing = backupFails ? File::backupPath(path) : path;
        const File::DurableWrite failsForFile = [&](const QByteArray &bytes, const QString &target) -> Result<void, FileError> {
            if (target != failing)
                return File::writeDurably(bytes, target);
            if (renamed)
                std::ignore = File::writeDurably(bytes, target); // the failure reported is the folder's sync
            // Reports the plain failure without the mark that the content is in place, so the save
            // must treat it as not done even where the bytes have arrived.
            return failingWrite(bytes, target);
        };

        const auto failed = File::save(u"A"_s, path, codec, false, {}, failsForFile);

        QVERIFY(!failed.hasValue());
        const LocalStoreIssue expected =
            backupFails ? LocalStoreIssue{u"Cannot create the initial local backup: No space left on device"_s,
                                          File::backupPath(path), false}
                        : LocalStoreIssue{u"Cannot save local data: No space left on device"_s, path, false};
        QCOMPARE(failed.error().issue, expected);
        // Both paths must be empty again. A backup left behind would be restored by the next load
        // as the last good content, bringing back a text whose save had been reported as failed.
        QCOMPARE(observe(path), missing());
        QCOMPARE(observe(File::backupPath(path)), missing());
        const auto loaded = File::load(path, codec);
        QVERIFY(!loaded.value);
        QVERIFY(!loaded.issue);
    }

    // A file that cannot be read this time is not damaged: the load fails and refuses writes,
    // nothing is copied aside or restored over it, and the next load reads it again.
    void loadReadFailureIsNotDamage()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(File::save(u"A"_s, path, codec, false).hasValue());
        // After two saves the file holds B and the backup A, so a load that fell back to the
        // backup would show by its value.
        QVERIFY(File::save(u"B"_s, path, codec, false).hasValue());
        // Only the main file fails to read. The backup stays readable, so leaving it unused is a
        // decision of load and not a second failure.
        const File::Read failsForFile = [&](const QString &target) -> Result<QByteArray, FileError> {
            if (target == path)
                return Failure{FileError{EIO, u"Input/output error"_s}};
            return readWholeFile(target);
        };

        const auto loaded = File::load(path, codec, File::writeDurably, failsForFile);

        QVERIFY(!loaded.value);
        QVERIFY(!loaded.allowsWrites);
        // A separate flag tells this case from damage, which also yields no value and refuses
        // writes.
        QVERIFY(loaded.readFailed);
        QCOMPARE(loaded.issue->message, u"Cannot read the local file: Input/output error"_s);
        QVERIFY(quarantined(root.path()).isEmpty());
        QCOMPARE(observe(path), content(document(u"B"_s)));
        const auto again = File::load(path, codec);
        QCOMPARE(again.value, std::optional(u"B"_s));
        QVERIFY(!again.issue);
    }

    void quarantineCopiesAreFreshPrivateCopies()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"doc.json"_s);
        QVERIFY(writeFileDurably(path, damagedBytes).hasValue());

        const auto first = Quarantine::copy(path);
        // Loosening the folder to 0755 afterwards makes the second copy responsible for bringing
        // it back to 0700. The check of either copy includes the folder's mode.
        QVERIFY(first.hasValue());
        ::chmod(QFile::encodeName(root.filePath(u"Quarantine"_s)).constData(), 0755);
        const auto second = Quarantine::copy(path);
        QVERIFY(second.hasValue());

        // The same source copied twice gives two files, so a later copy does not overwrite an
        // earlier one.
        QVERIFY(first.value() != second.value());
        QVERIFY(isQuarantineCopy(first.value(), path, damagedBytes));
        QVERIFY(isQuarantineCopy(second.value(), path, damagedBytes));
        QCOMPARE(observe(path), content(damagedBytes));

        const QString unreadable = root.filePath(u"folder.json"_s);
        place(folder(), unreadable);
        // The failed attempt must not leave a partial file either, hence the count of 2 below.
        QVERIFY(!Quarantine::copy(unreadable).hasValue());
        QCOMPARE(quarantined(root.path()).size(), 2);
    }

    // Ages are in seconds before a fixed moment. The second column lists positions in the first,
    // counted from 0, whose files must go.
    void pruneQuarantine_data()
    {
        QTest::addColumn<QList<double>>("ages");
        QTest::addColumn<QList<int>>("deleted");

        constexpr double hour = 3600;
        constexpr double maxAge = 2'592'000;
        QList<double> young;
        // Gives ages of 1 to 25 hours, the newest first. The 20 newest are positions 0 to 19, so
        // positions 20 to 24, aged 21 to 25 hours, are deleted although they are well within the
        // age limit.
        for (int i = 1; i <= 25; ++i)
            young << i * hour;
        QTest::newRow("25 young files keep the 20 newest") << young << QList<int>{20, 21, 22, 23, 24};
        // Four files are below the count limit, so only age decides. A file exactly as old as the
        // limit stays and one a second older goes.
        QTest::newRow("age limit applies among the newest")
            << QList<double>{hour, maxAge, maxAge + 1, 2 * maxAge} << QList<int>{2, 3};
        QTest::newRow("nothing to prune") << QList<double>{hour, 2 * hour} << QList<int>{};
    }

    void pruneQuarantine()
    {
        QFETCH(QList<double>, ages);
        QFETCH(QList<int>, deleted);

        QTemporaryDir root;
        const QString quarantine = root.filePath(u"Quarantine"_s);
        // A fixed moment is passed to prune, so the ages do not depend on the clock or on how long
        // the test runs.
        const Date now(760'000'000);
        QStringList names;
        for (qsizetype i = 0; i < ages.size(); ++i) {
            // Every other copy is hidden: hidden files count like the others.
            names << (i % 2 ? u".copy-%1"_s : u"copy-%1"_s).arg(i, 2, 10, QLatin1Char('0'));
            const QString path = quarantine + u'/' + names.last();
            place(content("copy"), path);
            setModificationTime(path, now.unixSeconds() - ages[i]);
        }
        // A folder is neither counted nor deleted, however old.
        const QString nested = quarantine + u"/nested"_s;
        // The folder is filled before its time is set, because creating the file inside it changes
        // that time.
        place(folder(), nested);
        setModificationTime(nested, now.unixSeconds() - 100 * 2'592'000.0);

        // The return value is the number of files deleted, which the age or count limit alone can
        // account for.
        QCOMPARE(Quarantine::prune(root.path(), 20, now, 2'592'000), int(deleted.size()));

        QStringList kept;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!deleted.contains(int(i)))
                kept << names[i];
        // Names were collected by position, but the folder listing is sorted by name, and the
        // hidden ".copy-01" comes before "copy-00".
        kept.sort();
        QCOMPARE(quarantined(root.path()), kept);
        QCOMPARE(observe(nested), folder());
        QCOMPARE(observe(nested + u"/inside"_s), content("x"));
    }

    void pruneNeverFollowsLinks()
    {
        QTemporaryDir root;
        QTemporaryDir elsewhere;
        const Date now(760'000'000);
        const double old = now.unixSeconds() - 100 * 2'592'000.0;
        const QString outside = elsewhere.filePath(u"precious"_s);
        // Old enough to be deleted if a link to it were followed, so its survival proves
        // something.
        place(content("keep me"), outside);
        setModificationTime(outside, old);

        // A link inside the folder: neither the link nor what it points to is touched.
        const QString quarantine = root.filePath(u"Quarantine"_s);
        const QString copy = quarantine + u"/doc.json.copy.corrupt"_s;
        place(content("copy"), copy);
        setModificationTime(copy, old);
        const QString link = quarantine + u"/link.corrupt"_s;
        QVERIFY(QFile::link(outside, link));
        // The one deletion is the old regular copy, which shows that pruning did run here and
        // passed over the link.
        QCOMPARE(Quarantine::prune(root.path(), 20, now, 2'592'000), 1);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(observe(outside), content("keep me"));
        QCOMPARE(observe(copy), missing());

        // A link in place of the folder lists nothing.
        QTemporaryDir linked;
        QVERIFY(QFile::link(elsewhere.path(), linked.filePath(u"Quarantine"_s)));
        // Keeping 0 files with an age limit of 0 would delete everything in a real folder, so a
        // result of 0 shows that the linked folder was not entered.
        QCOMPARE(Quarantine::prune(linked.path(), 0, now, 0), 0);
        QCOMPARE(observe(outside), content("keep me"));
    }

    // Neither an absent quarantine folder nor an absent parent is an error; both simply give 0
    // deletions, so a caller can prune without checking first.
    void pruneWithoutQuarantineFolder()
    {
        QTemporaryDir root;
        QCOMPARE(Quarantine::prune(root.path(), 20, Date(760'000'000), 2'592'000), 0);
        QCOMPARE(Quarantine::prune(root.filePath(u"absent"_s), 20, Date(760'000'000), 2'592'000), 0);
    }
};

// The test class is declared in this source file, so the moc output has to be included after it.
TALVOR_TEST_MAIN(RecoverableJSONFileTest)
#include "tst_recoverablejsonfile.moc"
