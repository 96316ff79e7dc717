#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "notes/records/LocalNoteDocument.h"
#include "notes/records/NoteKind.h"
#include "notes/store/LocalNotesStoreError.h"
#include "notes/store/NoteTrashRecord.h"
#include "notes/store/NotesSyncRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

struct NotesFolderRecord {
    QString id;
    QString name;
    quint64 revision = 1;
    Date createdAt;
    Date updatedAt;

    bool operator==(const NotesFolderRecord &) const = default;
};

// The whole notes file: folders, notes, the deletion history, the trash and the bookkeeping
// of the cloud sync. Optional members stay absent until an operation sets them.
struct NotesEnvelope {
    // The versions that are read; every write stores the last one.
    static constexpr qint64 oldestReadVersion = 1;
    static constexpr qint64 currentVersion = 4;

    qint64 schemaVersion = currentVersion;
    quint64 storeRevision = 1;
    QList<NotesFolderRecord> folders;
    // A note without a kind counts as a note.
    QList<LocalNoteDocument> notes;
    // Document key to the fingerprint last confirmed in the cloud.
    std::optional<QMap<QString, QString>> syncBaselines;
    std::optional<QList<NotesSyncRecord>> tombstones;
    std::optional<QString> cloudAccount;
    std::optional<QList<NoteTrashRecord>> trash;
    std::optional<QSet<QString>> knownCloudZones;
    // Trash key to the trash digest last confirmed in the cloud.
    std::optional<QMap<QString, QString>> trashBaselines;
    std::optional<QSet<QString>> cloudQuarantinedKeys;
    // This computer's own copies of trash records whose shared record, merged from the cloud,
    // lost the note or dated its deletion earlier (a computer with a wrong clock): the note
    // stays restorable here until it expires by this computer's clock from this computer's
    // deletion date. Never synced, so that computers do not overwrite each other's records.
    std::optional<QList<NoteTrashRecord>> localTrashCopies;

    // The envelope of a file's bytes: UnsupportedVersion for a version outside those read,
    // InvalidData for a broken rule, Damaged for anything that does not decode.
    static Result<NotesEnvelope, LocalNotesStoreError> decode(const QByteArray &bytes);
    // The file's bytes: pretty-printed JSON, keys sorted, slashes not escaped, dates in
    // RFC 3339 form with whole seconds. SaveFailed for a date outside the years 1 to 9999.
    Result<QByteArray, LocalNotesStoreError> encoded() const;

    // InvalidData with the message of the first broken rule.
    Result<void, LocalNotesStoreError> validate() const;

    // Folders, then notes, then the tombstones as stored.
    QList<NotesSyncRecord> syncRecords() const;
    // Takes over one record, unchecked: a folder is added or renamed, a live note replaces the
    // note of its id, a deletion moves the note of its id into the trash.
    void apply(const NotesSyncRecord &record);

    // The document of a note, as syncRecords makes it.
    static NotesSyncRecord document(const LocalNoteDocument &note);
    // Adds a trash record, or moves the deletion of the same record already kept earlier.
    void addToTrash(const NoteTrashRecord &record);
    // The trash as this computer sees it: each record with this computer's own copy, when it
    // keeps one, in place of its deletion date and note.
    QList<NoteTrashRecord> localTrashView() const;
    // Every date cut to whole seconds, as the file keeps them.
    void truncateDatesToWholeSeconds();

    bool operator==(const NotesEnvelope &) const = default;
};

// The title shown for a body: its first non-empty line of text, at most 240 characters, or
// "Untitled".
QString noteTitle(const QString &bodyHTML);

// `date` without its fraction of a second.
Date wholeSeconds(Date date);

} // namespace talvor
