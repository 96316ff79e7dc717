#pragma once

#include <QString>

namespace talvor {

// The one error of the notes store, of its file, its note operations and its cloud side.
// Equal when the case and its payload are equal.
struct LocalNotesStoreError {
    enum class Kind {
        // `version`: the file's schema version.
        UnsupportedVersion,
        // `message`: which rule the data broke, in English.
        InvalidData,
        // `expected` and `actual` revisions of the note.
        RevisionConflict,
        // `message`: what the file system or the encoder said.
        SaveFailed,
        Unavailable,
        Damaged,
        ChangedExternally,
        FolderNotFound,
        NoteNotFound,
        // The store is bound to another cloud account.
        AccountChanged,
        // A note id that belongs to a deleted note was asked for again.
        NoteDeleted,
        // A body over the limit that a note must stay within to be trashed and synced.
        NoteTooLarge,
        // A folder name over the limit that a folder must stay within to be synced.
        FolderNameTooLong,
    };

    Kind kind = Kind::Unavailable;
    qint64 version = 0;
    QString message;
    quint64 expected = 0;
    quint64 actual = 0;

    static LocalNotesStoreError unsupportedVersion(qint64 version)
    {
        return {Kind::UnsupportedVersion, version, {}, 0, 0};
    }
    static LocalNotesStoreError invalidData(QString message)
    {
        return {Kind::InvalidData, 0, std::move(message), 0, 0};
    }
    static LocalNotesStoreError revisionConflict(quint64 expected, quint64 actual)
    {
        return {Kind::RevisionConflict, 0, {}, expected, actual};
    }
    static LocalNotesStoreError saveFailed(QString message) { return {Kind::SaveFailed, 0, std::move(message), 0, 0}; }
    static LocalNotesStoreError of(Kind kind) { return {kind, 0, {}, 0, 0}; }

    // The text shown to the user, in the interface language.
    QString description() const;

    bool operator==(const LocalNotesStoreError &) const = default;
};

} // namespace talvor
