/*
 * Runs LocalNotesFile against real folders in a temporary directory and compares what it returns
 * with what is left on disk: bytes, permission bits, revisions and errors. A Store binds one
 * LocalNotesFile to a folder and a fake clock, and a second Store on the same folder plays another
 * process or the next start. Faults come in at two levels: tests swap the read and write functions
 * of NotesFileAccess, or steer the fsync defined here by its number in the sequence. The sync
 * counters belong to the whole process, so a test that uses them sets the count back to zero right
 * before the commit it aims at.
 */
#include "core/DurableFile.h"
#include "notes/store/LocalNotesFile.h"
#include "tests/notes/store/NotesFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// The test stands in for fsync(2): a forked child that is to die at its n-th sync ends there,
// as a process killed between two steps of a commit would.
namespace {
// Syncs are numbered from 1, so zero switches this off. It is set in forked children alone, whose
// copy of the variable leaves the test process untouched.
std::atomic<int> g_dieAtSync {0};
// Set in the test process itself, so the test has to put it back to zero after the commit.
std::atomic<int> g_failAtSync {0};
// Keeps counting through set-up work such as the first load.
std::atomic<int> g_syncs {0};
} // namespace

// Counts the syncs; the one chosen ends the process, or fails with EIO as a failing disk would.
extern "C" int fsync(int fd)
{
    // Both comparisons use this one result of the increment; reading the counter again could give
    // a number raised by another thread in between.
    const int sync = ++g_syncs;
    // Data written before this point stays visible to the parent although it was never synced,
    // because the kernel keeps it when a process ends. This models a killed process, not a power
    // cut.
    if (g_dieAtSync > 0 && sync == g_dieAtSync)
        ::_exit(0);
    // The comparison is for equality, so one sync fails and the later ones reach the disk again.
    if (g_failAtSync > 0 && sync == g_failAtSync) {
        errno = EIO;
        return -1;
    }
    // Goes straight to the system call, since a call to fsync here would come back to this
    // function.
    return int(::syscall(SYS_fsync, fd));
}

namespace {

using Error = LocalNotesStoreError;

// When stat fails the zeroed struct gives mode 0, so a missing file cannot pass a comparison with
// 0600 or 0700.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// A failed read gives an empty array. The refusal test uses this to compare a backup that was
// never created with its empty column.
QByteArray bytesAt(const QString &path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? *bytes : QByteArray();
}

// QVERIFY returns from this helper alone: a failed write marks the test as failed, but the caller
// goes on. Several tests call this before anything has made the notes folder, so they count on
// writeFileDurably to create it.
void put(const QString &path, const QByteArray &bytes)
{
    QVERIFY(writeFileDurably(path, bytes).hasValue());
}

// A folder that does not exist gives an empty list, the same as one without copies.
QStringList corruptCopies(const QString &folder)
{
    return QDir(folder).entryList({u"local-notes-v1.corrupt-*.json"_s}, QDir::Files);
}

QStringList quarantined(const QString &folder)
{
    return QDir(folder + u"/Quarantine"_s).entryList(QDir::Files);
}

// Whether the lock file is locked by somebody else right now.
bool lockIsHeld(const QString &folder)
{
    // The lock file is opened anew because flock locks belong to the open file description: a lock
    // taken through another descriptor conflicts even within this process. Without O_CREAT, asking
    // never creates the file.
    const int fd = ::open(QFile::encodeName(folder + u"/local-notes-v1.lock"_s).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the attempt return at once, and EWOULDBLOCK tells a lock held elsewhere from
    // other failures. If the attempt succeeds, the close below gives the lock up again.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Works on its own copy, so the caller's envelope still stands for the earlier state and can be
// compared or committed again.
NotesEnvelope withRevision(NotesEnvelope envelope, quint64 revision)
{
    envelope.storeRevision = revision;
    return envelope;
}

// The clock is declared before the file because members are built in that order and the file's
// constructor is given the clock.
struct Store {
    // In the initialiser list, folder means the parameter, which hides the member of the same
    // name; that member is built last.
    explicit Store(const QString &folder, NotesFileAccess access = NotesFileAccess::standard())
        : clock(Date(700'000'000)), file(folder, u"Notes"_s, clock, std::move(access)), folder(folder)
    {
    }
    QString primary() const { return folder + u"/local-notes-v1.json"_s; }
    QString backup() const { return folder + u"/local-notes-v1.backup.json"_s; }

    FakeClock clock;
    LocalNotesFile file;
    QString folder;
};

} // namespace

class LocalNotesFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see one another's files.
    void init()
    {
        // Replacing the value destroys the previous QTemporaryDir, which deletes its directory.
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        // This is just a path. The folder is not created here, so a test can begin with the state
        // of a first start.
        m_folder = m_dir->filePath(u"Notes"_s);
    }

    void firstStartWritesTheDefaultEnvelopeOnly()
    {
        Store store(m_folder);
        const auto envelope = store.file.loadEnvelope();
        QVERIFY(envelope);
        QCOMPARE(envelope->storeRevision, 1u);
        QCOMPARE(envelope->folders.size(), 1);
        QCOMPARE(envelope->folders[0].id, u"talvor-inbox"_s);
        QCOMPARE(envelope->folders[0].name, u"Notes"_s);
        QVERIFY(envelope->notes.isEmpty());
        QVERIFY(!envelope->trash && !envelope->tombstones && !envelope->syncBaselines);
        // Loading has already written the file: the returned envelope and the decoded bytes must
        // be the same.
        QCOMPARE(NotesEnvelope::decode(bytesAt(store.primary())).value(), *envelope);
        // There was no earlier content that a backup could hold.
        QVERIFY(!QFileInfo::exists(store.backup()));
        QVERIFY(!store.file.recoveredFromBackup());
        QCOMPARE(modeOf(store.primary()), 0600u);
        QCOMPARE(modeOf(m_folder), 0700u);
    }

    void theApplicationKeepsItsNotesInItsDataFolder()
    {
        LocalNotesFile file(std::nullopt, u"Notes"_s);
        const auto locations = file.fileLocations();
        QVERIFY(locations);
        QCOMPARE(locations->directory, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/Notes"_s);
        // Guards the test run itself: without a folder argument the path comes from the standard
        // locations, which must lie in the temporary home and not among the user's own notes.
        QVERIFY(locations->primary.startsWith(temporaryHome()));
    }

    // The second argument of commit chooses what the backup gets. With false it receives the
    // former primary: after revision 2 is committed, it holds revision 1. With true it receives
    // the new content: after revision 3, both files are identical.
    void theBackupFollowsOneStepBehindOrAlongside()
    {
        Store store(m_folder);
        const NotesEnvelope first = store.file.loadEnvelope().value();
        const QByteArray firstBytes = bytesAt(store.primary());
        NotesEnvelope second = withRevision(first, 2);
        second.folders[0].name = u"Second"_s;
        QVERIFY(store.file.commit(second, false));
        QCOMPARE(bytesAt(store.backup()), firstBytes);
        QCOMPARE(NotesEnvelope::decode(bytesAt(store.primary())).value(), second);

        QVERIFY(store.file.commit(withRevision(second, 3), true));
        QCOMPARE(bytesAt(store.backup()), bytesAt(store.primary()));
    }

    void permissionsAreNarrowedAgain()
    {
        put(m_folder + u"/local-notes-v1.json"_s, envelopeWith().encoded().value());
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_folder + u"/local-notes-v1.json"_s).constData(), 0644) == 0);
        Store store(m_folder);
        const NotesEnvelope envelope = store.file.loadEnvelope().value();
        // The folder has to be narrowed by the load alone; the files are checked after a commit,
        // which writes both of them.
        QCOMPARE(modeOf(m_folder), 0700u);
        QVERIFY(store.file.commit(withRevision(envelope, 2), false));
        QCOMPARE(modeOf(store.primary()), 0600u);
        QCOMPARE(modeOf(store.backup()), 0600u);
    }

    void olderVersionsAreWrittenBackAsTheCurrentOne()
    {
        QJsonObject old = jsonOf(envelopeWith());
        old[u"schemaVersion"_s] = 2;
        put(m_folder + u"/local-notes-v1.json"_s, bytesOf(old));
        Store store(m_folder);
        const NotesEnvelope envelope = store.file.loadEnvelope().value();
        // The loaded envelope still reports the version it was stored with; the number changes to
        // 4 when a commit encodes it.
        QCOMPARE(envelope.schemaVersion, 2);
        QVERIFY(store.file.commit(withRevision(envelope, 2), false));
        QCOMPARE(NotesEnvelope::decode(bytesAt(store.primary()))->schemaVersion, 4);
    }

    void damagedFileIsReplacedByTheBackupAndKept_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::newRow("broken JSON") << QByteArray("{\"schemaVersion\": 4, \"folders\": [");
        // This row is well-formed JSON that encodes without complaint, but its note names a folder
        // the envelope lacks, so it fails validation and not parsing.
        QTest::newRow("invalid data") << envelopeWith({noteRecord(u"N"_s, u"missing"_s)}).encoded().value();
    }
    void damagedFileIsReplacedByTheBackupAndKept()
    {
        QFETCH(QByteArray, damaged);
        // Revision 9 tells the recovered backup apart from a freshly made default envelope, which
        // has revision 1.
        const QByteArray good = withRevision(envelopeWith({noteRecord(u"N"_s)}), 9).encoded().value();
        put(m_folder + u"/local-notes-v1.json"_s, damaged);
        put(m_folder + u"/local-notes-v1.backup.json"_s, good);
        {
            Store store(m_folder);
            const auto envelope = store.file.loadEnvelope();
            QVERIFY(envelope);
            QCOMPARE(envelope->storeRevision, 9u);
            QVERIFY(store.file.recoveredFromBackup());
            QCOMPARE(bytesAt(store.primary()), good);
            const QStringList copies = corruptCopies(m_folder);
            QCOMPARE(copies.size(), 1);
            // The random identifier in the name is what lets a later copy of the same damage stand
            // beside the first one.
            QVERIFY(
                QRegularExpression(
                    u"^local-notes-v1\\.corrupt-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$"_s)
                    .match(copies[0])
                    .hasMatch());
            QCOMPARE(bytesAt(m_folder + u'/' + copies[0]), damaged);
        }
        // The same damage later gives a second copy; the first stays.
        put(m_folder + u"/local-notes-v1.json"_s, damaged);
        Store again(m_folder);
        QVERIFY(again.file.loadEnvelope());
        QCOMPARE(corruptCopies(m_folder).size(), 2);
    }

    void refusedFileWithoutUsableBackupIsNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("primary");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<Error>("error");
        const QByteArray good = envelopeWith().encoded().value();
        // Cutting the last five bytes takes the closing brace away, so the text can no longer be
        // parsed.
        const QByteArray broken = good.left(good.size() - 5);
        QJsonObject later = jsonOf(envelopeWith());
        later[u"schemaVersion"_s] = 5;
        const QByteArray invalidData = envelopeWith({noteRecord(u"N"_s, u"missing"_s)}).encoded().value();
        QTest::newRow("truncated, no backup") << broken << QByteArray() << Error::of(Error::Kind::Damaged);
        QTest::newRow("foreign file, no backup")
            << QByteArray(R"({"tasks": []})") << QByteArray() << Error::of(Error::Kind::Damaged);
        // With both files unusable, the error describes the primary, not the backup.
        QTest::newRow("invalid, damaged backup") << invalidData << broken << Error::invalidData(u"orphan note"_s);
        // A later version is not damage. Falling back to the good backup here would replace newer
        // notes with older ones, so the load has to refuse although a backup could be read.
        QTest::newRow("later version, good backup") << bytesOf(later) << good << Error::unsupportedVersion(5);
    }
    void refusedFileWithoutUsableBackupIsNeverTouched()
    {
        QFETCH(QByteArray, primary);
        QFETCH(QByteArray, backup);
        QFETCH(Error, error);
        put(m_folder + u"/local-notes-v1.json"_s, primary);
        if (!backup.isEmpty())
            put(m_folder + u"/local-notes-v1.backup.json"_s, backup);
        Store store(m_folder);
        QCOMPARE(store.file.loadEnvelope().error(), error);
        QCOMPARE(store.file.loadEnvelope().error(), error);
        // A commit must give the same refusal as the load and not write over content that could
        // not be read.
        QCOMPARE(store.file.commit(envelopeWith(), true).error(), error);
        QCOMPARE(bytesAt(store.primary()), primary);
        QCOMPARE(bytesAt(store.backup()), backup);
        QVERIFY(corruptCopies(m_folder).isEmpty());
        // One copy in quarantine, however often the file is refused.
        const QStringList copies = quarantined(m_folder);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(bytesAt(m_folder + u"/Quarantine/"_s + copies[0]), primary);
    }

    void missingFileIsRebuiltFromTheBackup()
    {
        const QByteArray good = withRevision(envelopeWith(), 5).encoded().value();
        put(m_folder + u"/local-notes-v1.backup.json"_s, good);
        Store store(m_folder);
        // Revision 5 shows that a missing primary beside a backup counts as a loss, not as a first
        // start, which would give revision 1.
        QCOMPARE(store.file.loadEnvelope()->storeRevision, 5u);
        QVERIFY(store.file.recoveredFromBackup());
        QCOMPARE(bytesAt(store.primary()), good);
        QCOMPARE(modeOf(store.primary()), 0600u);
        QVERIFY(corruptCopies(m_folder).isEmpty());
    }

    void missingFileWithBadBackupReportsTheBackup()
    {
        put(m_folder + u"/local-notes-v1.backup.json"_s, "[]");
        Store store(m_folder);
        QCOMPARE(store.file.loadEnvelope().error(), Error::of(Error::Kind::Damaged));
        // Starting afresh would hide the unreadable backup behind an empty set of notes, so no
        // primary may appear.
        QVERIFY(!QFileInfo::exists(store.primary()));
    }

    // Both load and commit have to refuse a symbolic link. The link must remain a link and its
    // target must keep its bytes, so the commit may neither replace the one nor write through to
    // the other.
    void linkInPlaceOfTheFileIsRefused()
    {
        const QString elsewhere = m_dir->filePath(u"elsewhere.json"_s);
        const QByteArray bytes = envelopeWith().encoded().value();
        put(elsewhere, bytes);
        QVERIFY(makeFolder(m_folder));
        QVERIFY(QFile::link(elsewhere, m_folder + u"/local-notes-v1.json"_s));
        Store store(m_folder);
        const auto loaded = store.file.loadEnvelope();
        QCOMPARE(loaded.error().kind, Error::Kind::SaveFailed);
        QVERIFY(loaded.error().description().contains(u"local-notes-v1.json"_s));
        QCOMPARE(store.file.commit(envelopeWith(), false).error().kind, Error::Kind::SaveFailed);
        QVERIFY(QFileInfo(store.primary()).isSymLink());
        QCOMPARE(bytesAt(elsewhere), bytes);
    }

    void changeByAnotherProcessIsNotOverwrittenAndIsReadNext()
    {
        Store mine(m_folder);
        const NotesEnvelope start = mine.file.loadEnvelope().value();
        Store theirs(m_folder);
        NotesEnvelope other = withRevision(theirs.file.loadEnvelope().value(), 2);
        other.folders[0].name = u"Theirs"_s;
        QVERIFY(theirs.file.commit(other, false));
        const QByteArray onDisk = bytesAt(mine.primary());

        // Both stores started from revision 1 and both now offer revision 2, so the revision
        // number alone could not reveal the conflict.
        NotesEnvelope edit = withRevision(start, 2);
        edit.folders[0].name = u"Mine"_s;
        QCOMPARE(mine.file.commit(edit, false).error(), Error::of(Error::Kind::ChangedExternally));
        QCOMPARE(bytesAt(mine.primary()), onDisk);
        // The refused store reads the file again and can go on from there.
        const NotesEnvelope reread = mine.file.loadEnvelope().value();
        QCOMPARE(reread.folders[0].name, u"Theirs"_s);
        QVERIFY(mine.file.commit(withRevision(reread, 3), false));
    }

    void changeInPlaceIsNoticedToo()
    {
        Store store(m_folder);
        const NotesEnvelope start = store.file.loadEnvelope().value();
        // Another program rewrites the file in place, keeping its size and inode.
        QByteArray other = bytesAt(store.primary());
        // One digit takes the place of another, which keeps the size. The pattern must match the
        // encoder's spelling, space included, because replace leaves the bytes unchanged when it
        // finds nothing.
        other.replace("\"storeRevision\": 1", "\"storeRevision\": 7");
        QFile file(store.primary());
        // ReadWrite opens the file without truncating it, so the write lands in the same inode,
        // unlike a replacement by rename.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(other), other.size());
        file.close();
        QCOMPARE(store.file.commit(withRevision(start, 2), false).error(), Error::of(Error::Kind::ChangedExternally));
        QCOMPARE(bytesAt(store.primary()), other);
    }

    void invalidEnvelopeIsNotWritten()
    {
        Store store(m_folder);
        NotesEnvelope envelope = withRevision(store.file.loadEnvelope().value(), 2);
        const QByteArray before = bytesAt(store.primary());
        envelope.folders[0].name = u"  "_s;
        // The commit asks for a backup as well, yet neither file may change: validation has to
        // come before the first write.
        QCOMPARE(store.file.commit(envelope, true).error(), Error::invalidData(u"invalid folder"_s));
        QCOMPARE(bytesAt(store.primary()), before);
        QVERIFY(!QFileInfo::exists(store.backup()));
    }

    // Dates are stored in whole seconds, so 700'000'123.5 comes back as 700'000'123. The store
    // that made the commit must return the shortened date too, or its envelope would differ from
    // the one a fresh store reads.
    void cacheAndFileAgreeOnDates()
    {
        Store store(m_folder);
        store.clock.set(Date(700'000'000.625));
        NotesEnvelope envelope = withRevision(store.file.loadEnvelope().value(), 2);
        envelope.folders[0].updatedAt = Date(700'000'123.5);
        QVERIFY(store.file.commit(envelope, false));
        const NotesEnvelope cached = store.file.loadEnvelope().value();
        Store fresh(m_folder);
        QCOMPARE(cached, fresh.file.loadEnvelope().value());
        QCOMPARE(cached.folders[0].updatedAt, Date(700'000'123));
        QCOMPARE(cached.folders[0].createdAt, Date(700'000'000));
    }

    void failedWritesLeaveThePrimaryAsItWas()
    {
        bool failBackup = false;
        bool failPrimary = false;
        NotesFileAccess access = NotesFileAccess::standard();
        // Taken before the member is replaced, so the wrapper below calls the standard function
        // and not itself.
        const auto write = access.write;
        // The flags are captured by reference, so flipping them later still affects the store that
        // was built with this function.
        access.write = [&](const QString &path, const QByteArray &bytes) -> Result<void, FileError> {
            // The two endings do not overlap: the backup's name ends in "v1.backup.json", which
            // does not match "v1.json".
            if ((failBackup && path.endsWith(u"backup.json"_s)) || (failPrimary && path.endsWith(u"v1.json"_s)))
                return Failure {FileError {ENOSPC, u"No space left on device"_s}};
            return write(path, bytes);
        };
        Store store(m_folder, access);
        const NotesEnvelope start = store.file.loadEnvelope().value();
        const QByteArray before = bytesAt(store.primary());

        failBackup = true;
        const auto backupFailed = store.file.commit(withRevision(start, 2), true);
        QCOMPARE(backupFailed.error(), Error::saveFailed(u"No space left on device"_s));
        // The backup is written before the primary, so a failure there must end the commit with
        // the primary untouched.
        QCOMPARE(bytesAt(store.primary()), before);

        failBackup = false;
        failPrimary = true;
        QCOMPARE(store.file.commit(withRevision(start, 2), true).error().kind, Error::Kind::SaveFailed);
        QCOMPARE(bytesAt(store.primary()), before);
        QCOMPARE(store.file.loadEnvelope().value(), start);

        failPrimary = false;
        // The failed attempts must not use up revision 2 or leave the store refusing: the same
        // commit succeeds once writing works.
        QVERIFY(store.file.commit(withRevision(start, 2), true));
    }

    void failedRecoveryPutsTheDamagedFileBack()
    {
        NotesFileAccess access = NotesFileAccess::standard();
        // Fails the store's own writes alone; put calls writeFileDurably directly and can still
        // prepare the files.
        access.write = [](const QString &, const QByteArray &) -> Result<void, FileError> {
            return Failure {FileError {EROFS, u"Read-only file system"_s}};
        };
        put(m_folder + u"/local-notes-v1.json"_s, "{");
        put(m_folder + u"/local-notes-v1.backup.json"_s, envelopeWith().encoded().value());
        Store store(m_folder, access);
        // The damage was recoverable, so the error reported is that of the failed write, not
        // Damaged.
        QCOMPARE(store.file.loadEnvelope().error(), Error::saveFailed(u"Read-only file system"_s));
        QCOMPARE(bytesAt(store.primary()), QByteArray("{"));
        // The damaged file must be back under its own name and not left as a corrupt copy, so that
        // a later start finds the same situation and can try again.
        QVERIFY(corruptCopies(m_folder).isEmpty());
        QVERIFY(!store.file.recoveredFromBackup());
    }

    void everyFileAccessHoldsTheLock()
    {
        int accesses = 0;
        bool unlockedAccess = false;
        const QString folder = m_folder;
        NotesFileAccess access = NotesFileAccess::standard();
        const NotesFileAccess standard = NotesFileAccess::standard();
        access.read = [&, folder](const QString &path) {
            ++accesses;
            unlockedAccess = unlockedAccess || !lockIsHeld(folder);
            return standard.read(path);
        };
        access.write = [&, folder](const QString &path, const QByteArray &bytes) {
            ++accesses;
            unlockedAccess = unlockedAccess || !lockIsHeld(folder);
            const auto written = standard.write(path, bytes);
            // Asked again after the write, so a lock given up halfway through would be noticed.
            unlockedAccess = unlockedAccess || !lockIsHeld(folder);
            return written;
        };
        Store store(m_folder, access);
        const NotesEnvelope envelope = store.file.loadEnvelope().value();
        QVERIFY(store.file.commit(withRevision(envelope, 2), false));
        // A touched file is read again before the next commit.
        QFile touched(store.primary());
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // Changes the modification time but not the content, so the commit must look at the file
        // again and still accept it.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(store.file.commit(withRevision(envelope, 3), true));
        Store second(m_folder, access);
        QVERIFY(second.file.loadEnvelope());
        // The exact count proves that the replaced functions really ran; had they been bypassed,
        // unlockedAccess would have stayed false and the check below would mean nothing.
        QCOMPARE(accesses, 7);
        QVERIFY(!unlockedAccess);
        QVERIFY(!lockIsHeld(m_folder));
    }

    void killedCommitLeavesTheOldOrTheNewFile_data()
    {
        QTest::addColumn<int>("dieAtSync");
        QTest::addColumn<bool>("newFile");
        // A commit syncs the backup's temporary file, the folder, the primary's temporary file
        // and the folder again.
        QTest::newRow("backup written, not renamed") << 1 << false;
        QTest::newRow("backup renamed, folder not synced") << 2 << false;
        QTest::newRow("primary written, not renamed") << 3 << false;
        // The fourth sync follows the primary's rename, so this is the first row in which the new
        // content is already in place.
        QTest::newRow("primary renamed, folder not synced") << 4 << true;
        QTest::newRow("not killed") << 0 << true;
    }
    void killedCommitLeavesTheOldOrTheNewFile()
    {
        QFETCH(int, dieAtSync);
        QFETCH(bool, newFile);
        Store store(m_folder);
        NotesEnvelope old = withRevision(store.file.loadEnvelope().value(), 2);
        old.notes.append(noteRecord(u"N"_s, u"talvor-inbox"_s));
        QVERIFY(store.file.commit(old, false));
        const QByteArray oldBytes = bytesAt(store.primary());
        NotesEnvelope next = withRevision(old, 3);
        // The long body makes the new file far larger than the old one, so a mixture of the two
        // could not pass for either.
        next.notes[0].bodyHTML = QString(200'000, u'x');
        const QByteArray newBytes = next.encoded().value();

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child inherits the count of the syncs made by the load and the commit above;
            // without this reset the chosen number would already have passed.
            g_syncs = 0;
            g_dieAtSync = dieAtSync;
            ::_exit(store.file.commit(next, true) ? 3 : 4);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Exit code 0 comes from the fsync above, 3 from a commit that ran to its end and 4 from
        // one that was refused. The child leaves through _exit, so it does not run the destructor
        // that would delete the temporary directory under the parent.
        QCOMPARE(WEXITSTATUS(status), dieAtSync == 0 ? 3 : 0);

        QCOMPARE(bytesAt(store.primary()), newFile ? newBytes : oldBytes);
        const QByteArray backup = bytesAt(store.backup());
        // The third case is needed for a death at sync 1: the backup then still holds revision 1
        // from the earlier commit, which is neither oldBytes nor newBytes but has to decode.
        QVERIFY(backup == oldBytes || backup == newBytes || NotesEnvelope::decode(backup));
        Store after(m_folder);
        QCOMPARE(after.file.loadEnvelope()->storeRevision, newFile ? 3u : 2u);
        // After a death at sync 2 or 3 the backup holds revision 3 and the primary revision 2. The
        // primary is intact, so it must be used and no recovery reported.
        QVERIFY(!after.file.recoveredFromBackup());
    }

    // A save killed before its renames leaves the hidden temporary files of the notes file and
    // of its backup; the upkeep of the next start over the data folder, once they are old
    // enough to belong to no save under way, removes them and the notes load as they were.
    void aKilledSaveLeavesNothingAfterTheNextStart()
    {
        Store store(m_folder);
        NotesEnvelope old = withRevision(store.file.loadEnvelope().value(), 2);
        old.notes.append(noteRecord(u"N"_s, u"talvor-inbox"_s));
        QVERIFY(store.file.commit(old, false));
        // Dying at sync 1 leaves the backup's temporary file. Dying at sync 3 leaves the
        // primary's, after the backup has been renamed into place, which makes two leftovers.
        for (const int dieAtSync : {1, 3}) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                g_syncs = 0;
                g_dieAtSync = dieAtSync;
                ::_exit(store.file.commit(withRevision(old, 3), true) ? 3 : 4);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
        }
        // The names start with a dot, so QDir lists them only with the Hidden flag.
        const auto temporaries = [this] { return QDir(m_folder).entryList({u".*.tmp"_s}, QDir::Files | QDir::Hidden); };
        QCOMPARE(temporaries().size(), 2);

        // A time two minutes ahead makes the leftovers look old enough without waiting.
        const Date aMinuteLater = Date::fromDateTime(QDateTime::currentDateTimeUtc()).addingSeconds(120);
        // The search starts at the parent of the notes folder, so it has to descend to find both
        // files.
        QCOMPARE(removeLeftoverTemporaryFilesBelow(m_dir->path(), aMinuteLater), 2);
        QCOMPARE(temporaries(), QStringList());
        Store next(m_folder);
        QCOMPARE(next.file.loadEnvelope().value(), old);
    }

    // The sync of the folder after a rename is the last step of a write: the file holds the
    // new content already, so the commit keeps it, and the next commit is not taken for a
    // change made by another process.
    void aFolderSyncThatFailsAfterTheRenameKeepsTheCommit_data()
    {
        QTest::addColumn<int>("failAtSync");
        // A commit syncs the backup's temporary file, the folder, the primary's temporary file
        // and the folder again.
        QTest::newRow("after the backup's rename") << 2;
        QTest::newRow("after the primary's rename") << 4;
    }

    void aFolderSyncThatFailsAfterTheRenameKeepsTheCommit()
    {
        QFETCH(int, failAtSync);
        Store store(m_folder);
        NotesEnvelope changed = withRevision(store.file.loadEnvelope().value(), 2);
        changed.notes.append(noteRecord(u"N"_s, u"talvor-inbox"_s));
        // The load above has already synced, so counting starts again here for the numbers in the
        // table to hold.
        g_syncs = 0;
        g_failAtSync = failAtSync;
        const auto committed = store.file.commit(changed, true);
        // Cleared before the first check, because a failing QVERIFY leaves the function at once
        // and the setting would carry over into later tests.
        g_failAtSync = 0;
        QVERIFY(committed);
        QCOMPARE(store.file.loadEnvelope().value().storeRevision, 2u);
        QVERIFY(store.file.commit(withRevision(changed, 3), true));
        Store after(m_folder);
        QCOMPARE(after.file.loadEnvelope()->storeRevision, 3u);
        QCOMPARE(after.file.loadEnvelope()->notes.size(), 1);
    }

private:
    // Optional so that init can put a new directory in place of the old one.
    std::optional<QTemporaryDir> m_dir;
    // Path of the notes folder inside m_dir, valid as long as that directory is kept.
    QString m_folder;
};

TALVOR_TEST_MAIN(LocalNotesFileTest)
#include "tst_localnotesfile.moc"
