/*
 * Reads, recovers and writes the notes envelope on disk, one process at a time. A load answers
 * from the cache when there is one; otherwise it creates the folder, takes the lock and reads the
 * primary, then the backup, then starts a new store. A commit validates first, takes the same
 * lock, compares the file with what was cached, and writes the backup before the primary. The
 * cached envelope, its bytes and the file's identity describe one version and are set and dropped
 * together, since the comparison rests on them. Loading from disk, recovering and committing under
 * the lock expect the caller to hold it.
 */
#include "notes/store/LocalNotesFile.h"

#include "core/BoundedFileRead.h"
#include "core/Quarantine.h"
#include "core/Sha256.h"
#include "core/UuidText.h"
#include "notes/store/NotesStoreLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Larger than any notes file the program writes; a bigger file is refused unread.
constexpr qint64 largestFile = qint64(1) << 31;

// The copies of refused files kept in quarantine: the newest 20, none older than 30 days. The
// refused file itself stays where it is.
constexpr int refusedCopiesKept = 20;
constexpr double refusedCopiesMaximumAge = 2'592'000;

using Error = LocalNotesStoreError;

Error saveFailed(const FileError &error)
{
    return Error::saveFailed(error.description);
}

// Reads errno, so it has to run before another system call can overwrite it: take() builds its
// error before closing the descriptor.
Error lastSaveFailure(const QString &what)
{
    return Error::saveFailed(u"%1: %2"_s.arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

// Whether anything (a link included) is at `path`.
bool entryExists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The exclusive lock on the lock file, held for the life of the object.
class ExclusiveLock {
public:
    static Result<std::unique_ptr<ExclusiveLock>, Error> take(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        // A link at this path is refused instead of followed. Close-on-exec matters because a
        // started program that inherited the descriptor would keep the lock after this object
        // closes its own.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return Failure {lastSaveFailure(u"Cannot open the lock file %1"_s.arg(path))};
        int locked;
        // A signal can interrupt the wait, which is no failure. Otherwise the call blocks until
        // the other holder lets go; there is no timeout.
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const Error error = lastSaveFailure(u"Cannot lock %1"_s.arg(path));
            ::close(fd);
            return Failure {error};
        }
        return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd));
    }
    // Closing the only descriptor releases the lock. The lock file itself stays on disk: if it
    // were removed, two processes could each lock a different file of that name.
    ~ExclusiveLock() { ::close(m_fd); }
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

private:
    explicit ExclusiveLock(int fd) : m_fd(fd) {}
    int m_fd;
};

// A separate file is locked because the notes file is replaced at each write: a lock on it would
// stay with the old inode and exclude nobody who opens the new one.
Result<std::unique_ptr<ExclusiveLock>, Error> lockStore(const NotesFileLocations &locations)
{
    return ExclusiveLock::take(QDir(locations.directory).filePath(LocalNotesFile::lockName.toString()));
}

} // namespace

std::optional<NotesFileIdentity> NotesFileIdentity::of(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Joins both parts into one number: 5 s and 20 ns give 5'000'000'020. The change time is taken
    // along with the modification time because a program can set the latter back, but not the
    // former.
    const auto nanoseconds = [](const timespec &time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return NotesFileIdentity {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                              nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

NotesFileAccess NotesFileAccess::standard()
{
    return {[](const QString &path) { return readFileOfAtMost(path, largestFile, LinkPolicy::Refuse); },
            [](const QString &path, const QByteArray &bytes) { return writeFileDurably(path, bytes); }};
}

LocalNotesFile::LocalNotesFile(std::optional<QString> explicitBaseDirectory, QString defaultFolderName,
                               const Clock &clock, NotesFileAccess access)
    : m_explicitBaseDirectory(std::move(explicitBaseDirectory)),
      m_defaultFolderName(std::move(defaultFolderName)),
      m_clock(clock),
      m_access(std::move(access))
{
}

Date LocalNotesFile::now() const
{
    return wholeSeconds(m_clock.now());
}

std::optional<QString> LocalNotesFile::directoryPath() const
{
    if (m_explicitBaseDirectory)
        return *m_explicitBaseDirectory;
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a data folder there is no path to build on; fileLocations() turns the missing value
    // into Unavailable.
    if (appData.isEmpty())
        return std::nullopt;
    return QDir(appData).filePath(u"Notes"_s);
}

// Runs before lockStore(), since the lock file can only be created in a folder that exists.
Result<NotesFileLocations, Error> LocalNotesFile::fileLocations() const
{
    const std::optional<QString> path = directoryPath();
    if (!path)
        return Failure {Error::of(Error::Kind::Unavailable)};
    const QString &directory = *path;
    if (auto made = makePrivateFolder(directory); !made)
        return Failure {saveFailed(made.error())};
    const QDir folder(directory);
    return NotesFileLocations {directory, folder.filePath(primaryName.toString()),
                               folder.filePath(backupName.toString())};
}

NotesEnvelope LocalNotesFile::defaultEnvelope() const
{
    NotesEnvelope envelope;
    const Date created = now();
    envelope.folders.append({inboxFolderID.toString(), m_defaultFolderName, 1, created, created});
    return envelope;
}

// `file` may be none when the identity is uncertain; the next commit then reads the file and
// compares bytes instead of trusting the identity.
void LocalNotesFile::cache(NotesEnvelope envelope, QByteArray bytes, std::optional<NotesFileIdentity> file)
{
    m_envelope = std::move(envelope);
    m_envelopeBytes = std::move(bytes);
    m_envelopeFile = file;
}

void LocalNotesFile::dropCache()
{
    m_envelope.reset();
    m_envelopeBytes.clear();
    m_envelopeFile.reset();
}

// The caller gets its own copy, which it may change freely before handing it to commit(). A cached
// envelope is returned without a look at the disk, so a change by another process shows up only at
// the next commit.
Result<NotesEnvelope, Error> LocalNotesFile::loadEnvelope()
{
    if (m_envelope)
        return *m_envelope;
    const auto locations = fileLocations();
    if (!locations)
        return Failure {locations.error()};
    const auto lock = lockStore(*locations);
    if (!lock)
        return Failure {lock.error()};
    return loadFromDisk(*locations);
}

// Three cases: the primary exists, only the backup exists, or neither does. Needs the lock, and
// fills the cache on each successful path.
Result<NotesEnvelope, Error> LocalNotesFile::loadFromDisk(const NotesFileLocations &locations)
{
    if (entryExists(locations.primary)) {
        const std::optional<NotesFileIdentity> before = NotesFileIdentity::of(locations.primary);
        const auto bytes = m_access.read(locations.primary);
        if (!bytes)
            return Failure {saveFailed(bytes.error())};
        // A file replaced while it was read is not known by what was read.
        const std::optional<NotesFileIdentity> read =
            NotesFileIdentity::of(locations.primary) == before ? before : std::nullopt;
        auto decoded = NotesEnvelope::decode(*bytes);
        if (decoded) {
            cache(*decoded, *bytes, read);
            return std::move(decoded).value();
        }
        const Error problem = decoded.error();
        // Only these two kinds let the backup take over. After any other refusal the primary stays
        // in place and its error goes to the caller, whatever the backup holds.
        const bool recoverable = problem.kind == Error::Kind::InvalidData || problem.kind == Error::Kind::Damaged;
        if (recoverable && entryExists(locations.backup)) {
            if (const auto backup = m_access.read(locations.backup)) {
                // The backup is decoded before the primary is touched, so an unreadable backup
                // does not cause the primary to be moved.
                if (const auto fromBackup = NotesEnvelope::decode(*backup)) {
                    if (auto recovered = recoverFromBackup(*backup, *fromBackup, locations); !recovered)
                        return Failure {recovered.error()};
                    return *fromBackup;
                }
            }
        }
        // No usable backup: the caller gets the primary's own error. Nothing is cached, so the
        // next load tries the file again.
        keepRefusedFile(locations.primary, *bytes, problem);
        return Failure {problem};
    }

    if (entryExists(locations.backup)) {
        const auto bytes = m_access.read(locations.backup);
        if (!bytes)
            return Failure {saveFailed(bytes.error())};
        auto decoded = NotesEnvelope::decode(*bytes);
        // An unreadable backup is reported rather than answered with a new store, whose later
        // commits would overwrite it.
        if (!decoded)
            return Failure {decoded.error()};
        if (auto written = m_access.write(locations.primary, *bytes); !written)
            return Failure {saveFailed(written.error())};
        cache(*decoded, *bytes, NotesFileIdentity::of(locations.primary));
        m_recoveredFromBackup = true;
        return std::move(decoded).value();
    }

    // Calls commitLocked() because the lock is already held: commit() would open the lock file a
    // second time and wait forever for this very lock. With no primary on disk, the check and the
    // backup are skipped.
    if (auto committed = commitLocked(defaultEnvelope(), false, locations); !committed)
        return Failure {committed.error()};
    return *m_envelope;
}

Result<void, Error> LocalNotesFile::recoverFromBackup(const QByteArray &data, const NotesEnvelope &envelope,
                                                      const NotesFileLocations &locations)
{
    // The new UUID gives each damaged file a name of its own; a rename onto an existing name would
    // replace the file kept there earlier.
    const QString preserved =
        QDir(locations.directory).filePath(u"local-notes-v1.corrupt-"_s + newUuidText() + u".json"_s);
    if (::rename(QFile::encodeName(locations.primary).constData(), QFile::encodeName(preserved).constData()) != 0)
        return Failure {lastSaveFailure(u"Cannot move %1 aside"_s.arg(locations.primary))};
    qCWarning(lcNotesStore, "The notes file was damaged; it is kept as %s and the backup takes its place",
              qPrintable(preserved));
    if (auto written = m_access.write(locations.primary, data); !written) {
        // A failed write may still have put the new file in place. The damaged file goes back only
        // when its name is free, so it never replaces that one.
        if (!entryExists(locations.primary))
            std::ignore = ::rename(QFile::encodeName(preserved).constData(),
                                   QFile::encodeName(locations.primary).constData()); // the copy stays either way
        return Failure {saveFailed(written.error())};
    }
    cache(envelope, data, NotesFileIdentity::of(locations.primary));
    m_recoveredFromBackup = true;
    return {};
}

void LocalNotesFile::keepRefusedFile(const QString &path, const QByteArray &bytes, const Error &why)
{
    // Repeated loads of the same refused file would otherwise add a copy each time. The digest is
    // stored only after a copy succeeded, so a failed attempt is made again at the next load.
    const QString digest = sha256Hex(bytes);
    if (digest == m_lastKeptDigest)
        return;
    const auto copy = Quarantine::keep(path, bytes);
    if (!copy) {
        qCWarning(lcNotesStore, "The notes file %s is refused (%s) and no copy could be kept: %s", qPrintable(path),
                  qPrintable(why.description()), qPrintable(copy.error().description));
        return;
    }
    m_lastKeptDigest = digest;
    Quarantine::prune(QFileInfo(path).absolutePath(), refusedCopiesKept, m_clock.now(), refusedCopiesMaximumAge);
    qCWarning(lcNotesStore, "The notes file %s is refused (%s); it stays in place and a copy is kept as %s",
              qPrintable(path), qPrintable(why.description()), qPrintable(*copy));
}

Result<void, Error> LocalNotesFile::commit(NotesEnvelope envelope, bool updatingBackup)
{
    // Checked before the folder, the lock or a file is touched, so an invalid envelope changes
    // nothing on disk.
    if (auto valid = envelope.validate(); !valid)
        return Failure {valid.error()};
    const auto locations = fileLocations();
    if (!locations)
        return Failure {locations.error()};
    const auto lock = lockStore(*locations);
    if (!lock)
        return Failure {lock.error()};
    return commitLocked(std::move(envelope), updatingBackup, *locations);
}

Result<void, Error> LocalNotesFile::commitLocked(NotesEnvelope envelope, bool updatingBackup,
                                                 const NotesFileLocations &locations)
{
    envelope.schemaVersion = NotesEnvelope::currentVersion;
    // Done before encoding, so that the bytes written and the envelope cached below carry the same
    // times.
    envelope.truncateDatesToWholeSeconds();
    auto bytes = envelope.encoded();
    if (!bytes)
        return Failure {bytes.error()};

    if (const std::optional<NotesFileIdentity> onDiskFile = NotesFileIdentity::of(locations.primary)) {
        QByteArray onDisk = m_envelopeBytes;
        // With the identity unchanged, the cached bytes stand for the file and the read is saved.
        // Otherwise the file is read, as it may have been replaced.
        if (!m_envelope || !m_envelopeFile || *onDiskFile != *m_envelopeFile) {
            const auto read = m_access.read(locations.primary);
            if (!read)
                return Failure {saveFailed(read.error())};
            onDisk = *read;
        }
        if (!m_envelope || onDisk != m_envelopeBytes) {
            const auto current = NotesEnvelope::decode(onDisk);
            if (!current)
                return Failure {current.error()};
            // Compares with the cached envelope, not the new one, whose revision the caller has
            // already raised. With 7 cached and 8 on disk, another process has committed and the
            // change is refused. Without a cached envelope there is nothing the change could be
            // based on, so a file found on disk is refused too.
            if (!m_envelope || current->storeRevision != m_envelope->storeRevision) {
                // What this store holds is older than the file: the next load reads the file.
                dropCache();
                return Failure {Error::of(Error::Kind::ChangedExternally)};
            }
        }
        // The backup goes first, so an interruption between the two writes leaves the primary as
        // it was. It normally receives the previous version; with `updatingBackup` it receives the
        // new one, so that what the change removed does not live on there.
        if (auto written = m_access.write(locations.backup, updatingBackup ? *bytes : onDisk);
            !written && !written.error().inPlace)
            return Failure {saveFailed(written.error())};
    }
    // A write whose last step failed (the sync of the folder) has put the new envelope in
    // place: the cache follows the file, or the next commit would take the change for one
    // made by another process.
    if (auto written = m_access.write(locations.primary, *bytes); !written) {
        if (!written.error().inPlace)
            return Failure {saveFailed(written.error())};
        qCWarning(lcNotesStore, "The notes are saved; their folder could not be synced: %s",
                  qPrintable(written.error().description));
    }
    cache(std::move(envelope), std::move(bytes).value(), NotesFileIdentity::of(locations.primary));
    return {};
}

} // namespace talvor
