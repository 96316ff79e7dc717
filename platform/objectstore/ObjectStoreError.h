#pragma once

#include <QString>

namespace talvor {

// Why a store did not load, or a fetch or save failed.
struct ObjectStoreError {
    enum class Kind {
        // Loading: the file could not be opened or created.
        CannotOpen,
        // Loading: the file is not a SQLite database.
        NotADatabase,
        // Loading: the database fails its integrity check.
        Damaged,
        // Loading: the database's layout is not one this model knows.
        UnknownSchema,
        // Loading: the database was written for a newer model version.
        NewerSchema,
        // Loading: upgrading the database to the model's version failed; it was left as it was.
        MigrationFailed,
        // No store is loaded.
        NoStore,
        // A value is missing or of the wrong type for its attribute.
        InvalidValue,
        ReadFailed,
        SaveFailed,
    };

    Kind kind = Kind::ReadFailed;
    // The database file; empty for a memory store.
    QString path;
    // What SQLite or the check said.
    QString detail;
    // The SQLite result code, when SQLite reported the failure.
    int sqliteCode = 0;

    // In the interface language, read when asked.
    QString description() const;

    // Whether a failed load shows that the file itself is damaged: SQLite found it corrupt or
    // no database, it fails its check, or its layout is unknown. A newer layout, a failed
    // upgrade and a failure of the file system (a full disk, an I/O error, a lock, a missing
    // permission) do not: the file may load another time or in another version.
    bool showsDamagedFile() const;

    bool operator==(const ObjectStoreError &) const = default;
};

} // namespace talvor
