#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"
#include "platform/eventstore/internal/FileRecord.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// One version of an item file: its bytes and the stamp of the descriptor they were read through.
struct FileSnapshot {
    FileStamp stamp;
    QByteArray bytes;
    // Why the bytes could not be read; empty when they were.
    QString problem;
    // The read failed (an I/O error, say) and may succeed when tried again.
    bool transient = false;
};

// The file-system calls through which the store reads its tree and changes it, so that a test
// can make one of them fail or watch it.
struct FileCalls {
    // Reads a whole file; a missing one fails with ENOENT.
    std::function<Result<QByteArray, FileError>(const QString &path)> read;
    // Reads an item file of at most `limit` bytes through one descriptor: open, fstat, read,
    // fstat again; a file that changes while it is read is read again, so that the stamp
    // describes the bytes. None when the file is gone.
    std::function<std::optional<FileSnapshot>(const QString &path, qint64 limit)> snapshot;
    // Replaces a file atomically and durably.
    std::function<Result<void, FileError>(const QString &path, const QByteArray &bytes)> write;
    // The first steps of that replacement: a temporary file beside `path` holding `bytes`,
    // synced, for `rename` over it and `syncFolder` after; answers its path.
    std::function<Result<QString, FileError>(const QString &path, const QByteArray &bytes)> writeTemporary;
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
