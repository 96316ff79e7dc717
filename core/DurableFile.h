#pragma once

#include "core/Date.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// A failed file-system call: the errno it gave and a readable description.
struct FileError {
    int code = 0;
    QString description;
    // The call failed after the new content took the place of the file (a write whose last
    // step, the sync of the folder, failed): the file holds the new content, so what a store
    // keeps in memory must follow it, not the content it replaced.
    bool inPlace = false;

    bool operator==(const FileError &) const = default;
};

// The error of the failed call that left `errno`: "<what> <path>: <the system's text>".
FileError lastFileError(const QString &what, const QString &path);

// Creates `path` and its missing parents with mode 0700. An existing folder keeps its mode.
Result<void, FileError> makeFolder(const QString &path);

// Creates the folder when missing and sets its mode to 0700 again.
Result<void, FileError> makePrivateFolder(const QString &path);

// Replaces `path` with `bytes` so that a reader sees the old or the new content and the new
// content is on the disk when this returns: a 0600 temporary file in the same folder is
// written and synced, renamed over the target, and the folder is synced. Missing parent
// folders are created 0700. A failure after the rename is `inPlace`.
Result<void, FileError> writeFileDurably(const QString &path, const QByteArray &bytes);

// The first steps of writeFileDurably, for a caller that renames the file over `path` and
// syncs the folder itself: a 0600 temporary file beside `path` holding `bytes`, synced (missing
// parent folders are created 0700). Answers its path.
Result<QString, FileError> writeTemporaryFileBeside(const QString &path, const QByteArray &bytes);

// Syncs a folder, so that a rename or a removal in it is on the disk when this returns.
Result<void, FileError> syncFolder(const QString &folder);

// Deletes from `folder` the temporary files of writeFileDurably calls that were interrupted
// (".<file name>.<16 hexadecimal digits>.tmp") and last changed more than `minimumAgeSeconds`
// before `now`; younger ones may belong to a write under way. Other files stay. Returns how
// many were deleted; 0 when the folder cannot be listed.
int removeLeftoverTemporaryFiles(const QString &folder, Date now, double minimumAgeSeconds = 60);
// The same in `root` and in every folder below it (links not followed): the start-up upkeep of
// a folder the program writes, whatever its stores keep in it.
int removeLeftoverTemporaryFilesBelow(const QString &root, Date now, double minimumAgeSeconds = 60);

// The kernel's name of the running boot; empty when it cannot be read. Writes that were not
// synced in an earlier boot may have reached the disk in part.
const QString &bootIdentifier();

// Reads a whole file.
Result<QByteArray, FileError> readWholeFile(const QString &path);

} // namespace talvor
