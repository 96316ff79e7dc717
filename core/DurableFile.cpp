/*
 * Replaces files so that a crash leaves the old or the new content, and clears up after writes
 * that were cut short. The order carries the guarantee: write a temporary file, sync it, rename it
 * over the target, sync the folder. Up to the rename a failure removes the temporary file and
 * leaves the target alone; after it the new content stays, and the error says so. The file name
 * pattern is shared by the writer and the clean-up, so the two must change together. System calls
 * report through errno, which lastFileError turns into a FileError.
 */
#include "core/DurableFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {

FileError lastFileError(const QString &what, const QString &path)
{
    // Taken first, since the calls that build the text may set errno themselves.
    const int code = errno;
    return FileError{code, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)))};
}

namespace {

// Owns one open descriptor; it cannot be copied, so no two objects close the same number.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { closeQuietly(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes and reports the result of close(2); the descriptor is released either way.
    bool close()
    {
        // Given up before the call, so the destructor cannot close the number again after it may
        // have been reused for another file.
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    void closeQuietly()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int m_fd;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked: of 10 bytes it may take 6, and the next round
        // offers the last 4. EINTR means a signal came before any byte was taken, so the same
        // bytes are offered again.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

Result<void, FileError> makeFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    if (native.isEmpty())
        return {};
    // Create each missing level with 0700, like `mkdir -p -m 0700`.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        // A level ends before a slash or at the end of the path: "/a/b" makes "/a", then "/a/b".
        // Starting at 1 steps over the leading slash.
        if (i < native.size() && native.at(i) != '/')
            continue;
        const QByteArray level = native.left(i);
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return Failure{lastFileError(QStringLiteral("Cannot create folder"), QFile::decodeName(level))};
    }
    // mkdir answers EEXIST for a plain file as well, so what stands at the full path is checked
    // here. stat follows links, so a link to a folder passes.
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return Failure{lastFileError(QStringLiteral("Cannot read folder"), path)};
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return Failure{lastFileError(QStringLiteral("Cannot create folder"), path)};
    }
    return {};
}

Result<void, FileError> makePrivateFolder(const QString &path)
{
    if (auto made = makeFolder(path); !made)
        return made;
    // Needed even after a successful makeFolder, which leaves the mode of an existing folder as it
    // was.
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return Failure{lastFileError(QStringLiteral("Cannot set permissions of"), path)};
    return {};
}

Result<QString, FileError> writeTemporaryFileBeside(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (auto made = makeFolder(folder); !made)
        return Failure{made.error()};

    // The name removeLeftoverTemporaryFiles knows.
    const QString temporary = QStringLiteral("%1/.%2.%3.tmp")
                                  .arg(folder, target.fileName())
                                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // O_EXCL makes the open fail when the name is taken, so an existing file is never written
    // into.
    Descriptor fd(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid())
        return Failure{lastFileError(QStringLiteral("Cannot create"), temporary)};

    auto fail = [&](const QString &what) {
        // Built before unlink, which may overwrite errno.
        FileError error = lastFileError(what, temporary);
        ::unlink(temporaryName.constData());
        return Failure{error};
    };
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    if (::fchmod(fd.get(), 0600) != 0)
        return fail(QStringLiteral("Cannot set permissions of"));
    if (!writeAll(fd.get(), bytes))
        return fail(QStringLiteral("Cannot write"));
    // Must come before any rename: otherwise a crash could leave the target's name on a file whose
    // bytes never reached the disk.
    if (::fsync(fd.get()) != 0)
        return fail(QStringLiteral("Cannot sync"));
    if (!fd.close())
        return fail(QStringLiteral("Cannot close"));
    return temporary;
}

Result<void, FileError> writeFileDurably(const QString &path, const QByteArray &bytes)
{
    const auto temporary = writeTemporaryFileBeside(path, bytes);
    if (!temporary)
        return Failure{temporary.error()};
    const QByteArray temporaryName = QFile::encodeName(*temporary);
    const QFileInfo target(path);
    // Both names lie in one folder, so rename swaps the file in one step and a reader never finds
    // the target missing.
    if (::rename(temporaryName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        FileError error = lastFileError(QStringLiteral("Cannot replace %1 with").arg(path), *temporary);
        ::unlink(temporaryName.constData());
        return Failure{error};
    }
    Result<void, FileError> synced = syncFolder(target.absolutePath());
    // The rename has already happened, so the error is passed on with inPlace set to true.
    if (!synced)
        return Failure{FileError{synced.error().code, synced.error().description, true}};
    return synced;
}

Result<void, FileError> syncFolder(const QString &folder)
{
    // A rename changes the folder's entries, not the file, so the folder itself is opened and
    // synced.
    Descriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return Failure{lastFileError(QStringLiteral("Cannot open folder"), folder)};
    if (::fsync(fd.get()) != 0)
        return Failure{lastFileError(QStringLiteral("Cannot sync folder"), folder)};
    return {};
}

namespace {

int removeLeftovers(const QString &folder, Date now, double minimumAgeSeconds, QDirIterator::IteratorFlags flags)
{
    static const QRegularExpression temporaryName(QStringLiteral("^\\..+\\.[0-9a-f]{16}\\.tmp$"));
    int deleted = 0;
    QDirIterator entries(folder, {QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, flags);
    while (entries.hasNext()) {
        const QFileInfo info = entries.nextFileInfo();
        // The wildcard above is only a coarse filter: ".a.tmp" passes it but lacks the 16 digits,
        // and stays.
        if (!temporaryName.match(info.fileName()).hasMatch())
            continue;
        const QDateTime modified = info.lastModified();
        // A file exactly minimumAgeSeconds old stays, and so does one dated after `now`, whose age
        // is negative.
        if (modified.isValid() && now.secondsSince(Date::fromDateTime(modified)) <= minimumAgeSeconds)
            continue;
        if (QFile::remove(info.absoluteFilePath()))
            ++deleted;
    }
    return deleted;
}

} // namespace

int removeLeftoverTemporaryFiles(const QString &folder, Date now, double minimumAgeSeconds)
{
    return removeLeftovers(folder, now, minimumAgeSeconds, QDirIterator::NoIteratorFlags);
}

int removeLeftoverTemporaryFilesBelow(const QString &root, Date now, double minimumAgeSeconds)
{
    return removeLeftovers(root, now, minimumAgeSeconds, QDirIterator::Subdirectories);
}

const QString &bootIdentifier()
{
    // Read once per process; an empty result is kept as well.
    static const QString identifier = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }();
    return identifier;
}

Result<QByteArray, FileError> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // QFile gives no errno, so one is chosen: ENOENT lets a caller tell a missing file from
        // other failures, which are all EIO.
        const int code = file.error() == QFileDevice::OpenError && !file.exists() ? ENOENT : EIO;
        return Failure{FileError{code, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString())}};
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only error() tells a short read from a
    // whole file.
    if (file.error() != QFileDevice::NoError)
        return Failure{FileError{EIO, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString())}};
    return bytes;
}

} // namespace talvor
