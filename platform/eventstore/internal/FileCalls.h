#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace talvor {

// The file-system calls through which the store changes its tree, so that a test can make one
// of them fail or watch it.
struct FileCalls {
    // Replaces a file atomically and durably.
    std::function<Result<void, FileError>(const QString &path, const QByteArray &bytes)> write;
    // Removes a file; a file that is gone already counts as removed.
    std::function<Result<void, FileError>(const QString &path)> unlink;
    // Makes the entries of a folder durable.
    std::function<Result<void, FileError>(const QString &folder)> syncFolder;
    // Renames a file or folder within one file system (EXDEV across them).
    std::function<Result<void, FileError>(const QString &from, const QString &to)> rename;

    // The calls of the system.
    static FileCalls system();

    // Unlinks the file and syncs its folder.
    Result<void, FileError> remove(const QString &path) const;
};

} // namespace talvor
