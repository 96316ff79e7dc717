#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// The files around the local object store's main database: the recovery database and its
// marker beside it, and the "CorruptStores" folder that keeps copies of damaged databases.
class ObjectStoreFiles {
public:
    ObjectStoreFiles() = delete;

    using DurableWrite = std::function<Result<void, FileError>(const QString &path, const QByteArray &bytes)>;

    // "<folder>/<name without extension>-recovery.sqlite" ("Slot-recovery.sqlite").
    static QString recoveryPath(const QString &mainPath);
    // The recovery database's path with the extension "active" ("Slot-recovery.active").
    static QString markerPath(const QString &recoveryPath);
    // The database file with its "-wal" and "-shm" companions, in that order.
    static QStringList databaseFiles(const QString &databasePath);

    // Copies those of the database's files that exist into a new folder
    // "CorruptStores/<name without extension>-<UUID>" beside it (0700, copies 0600) and
    // answers the folder. None when no file exists, the folder cannot be made, or a copy
    // fails (what was copied stays). The originals are left as they are.
    static std::optional<QString> preserve(const QString &databasePath);

    // Writes the 8 bytes "recovery" to the marker durably, mode 0600, in a 0700 folder. On
    // failure no marker is left behind.
    static Result<void, FileError> createMarker(const QString &markerPath, const DurableWrite &write = writeFileDurably);
    // A marker is a regular file at its path.
    static bool markerExists(const QString &markerPath);
};

} // namespace talvor
