/*
 * Measures and removes whole file trees, walking them by open folder descriptors and entry names
 * instead of full paths, so a folder renamed during the walk does not lead it elsewhere. Links met
 * in the walk are not followed: they add nothing to a size, and removal takes the link and leaves
 * its target. removeFileTree first checks that the entry's real parent lies in the given root,
 * then leaves the work to removeAt, which calls itself for subfolders.
 */
#include "core/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <tuple>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Takes over the descriptor `folder` and closes it on every path. What cannot be read counts as 0,
// so the sum can be too low.
qint64 folderSize(int folder)
{
    // From here the listing owns the descriptor and closedir closes it; only when fdopendir fails
    // is it closed by hand.
    DIR *listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return 0;
    }
    qint64 total = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            total += info.st_size;
        } else if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry has become a link since fstatat looked
            // at it.
            const int child = ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                total += folderSize(child);
        }
    }
    ::closedir(listing);
    return total;
}

// Removes the entry `name` of the open folder `parent`; `path` names it in errors.
Result<void, FileError> removeAt(int parent, const char *name, const QString &path)
{
    struct stat info {};
    // An entry that is already gone counts as removed, here and at the unlinkat calls below.
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Result<void, FileError>() : Failure{lastFileError(QStringLiteral("Cannot read"), path)};
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT)
            return Failure{lastFileError(QStringLiteral("Cannot remove"), path)};
        return {};
    }
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // Replaced by a link since it was looked at: remove the link.
        if (errno == ELOOP || errno == ENOTDIR) {
            if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT)
                return Failure{lastFileError(QStringLiteral("Cannot remove"), path)};
            return {};
        }
        return Failure{lastFileError(QStringLiteral("Cannot open"), path)};
    }
    DIR *listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return Failure{lastFileError(QStringLiteral("Cannot list"), path)};
    }
    // Only the first failure is kept, and the loop goes on, so as much as possible is removed. The
    // folder itself then stays, and the caller gets the error.
    std::optional<FileError> first;
    while (const dirent *entry = ::readdir(listing)) {
        const char *child = entry->d_name;
        if (qstrcmp(child, ".") == 0 || qstrcmp(child, "..") == 0)
            continue;
        Result<void, FileError> removed = removeAt(::dirfd(listing), child, path + u'/' + QFile::decodeName(child));
        if (!removed && !first)
            first = removed.error();
    }
    ::closedir(listing);
    if (first)
        return Failure{*first};
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        return Failure{lastFileError(QStringLiteral("Cannot remove"), path)};
    return {};
}

bool isInside(const QString &path, const QString &root)
{
    // The slash keeps neighbours apart: "/data/ab" is not inside "/data/a". The root itself counts
    // as inside, so its direct entries can be removed.
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace

bool pathExists(const QString &path)
{
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is missing still exists here.
    return ::lstat(native(path).constData(), &info) == 0;
}

qint64 fileTreeSize(const QString &path)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return info.st_size;
    if (!S_ISDIR(info.st_mode))
        return 0;
    const int folder = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return folder < 0 ? 0 : folderSize(folder);
}

Result<void, FileError> removeFileTree(const QString &path, const QString &root)
{
    // Drops a trailing slash; with one, fileName() below would be empty.
    const QString cleaned = QDir::cleanPath(path);
    const QFileInfo place(cleaned);
    const QString parent = place.absolutePath();
    if (!pathExists(parent))
        return {};
    // Resolves the links in the parent only. Resolving the whole path would judge a link by its
    // target, while it is the link that gets removed.
    const QString realParent = QFileInfo(parent).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing root refuses the
    // removal.
    if (realParent.isEmpty() || realRoot.isEmpty() || !isInside(realParent, realRoot))
        return Failure{FileError{EXDEV, QStringLiteral("Refused to remove %1: its folder lies outside %2").arg(cleaned, root)}};
    const int folder = ::open(native(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Failure{lastFileError(QStringLiteral("Cannot open"), parent)};
    Result<void, FileError> removed = removeAt(folder, native(place.fileName()).constData(), cleaned);
    ::close(folder);
    // Makes the removal last through a crash.
    if (removed)
        std::ignore = syncFolder(parent); // the removal stands; a failed sync only delays it on disk
    return removed;
}

} // namespace talvor
