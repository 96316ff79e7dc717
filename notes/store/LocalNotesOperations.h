#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "notes/records/LocalNoteDocument.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteKind.h"
#include "notes/store/LocalNotesFile.h"
#include "notes/store/LocalNotesStoreError.h"
#include "notes/store/NoteTrashRecord.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

struct LocalNotesCreateResult {
    LocalNoteDocument document;
    // False when a note with the id already existed and was returned unchanged.
    bool created = false;

    bool operator==(const LocalNotesCreateResult &) const = default;
};

struct LocalNotesSnapshot {
    QList<NoteFolder> folders;
    // In stored order.
    QList<LocalNoteDocument> notes;
    bool recoveredFromBackup = false;
};

// The note and folder operations of the notes store. Each loads the envelope, changes a
// copy and, when something changed, raises the store revision by one and commits once; one
// that fails leaves the file and the cache as they were. Lists of notes come newest first.
class LocalNotesOperations {
public:
    // How long a trashed note can be restored: 30 days.
    static constexpr double trashRetentionSeconds = 2'592'000;
    // The prefix of the id of a restored note, followed by the trash record's id.
    static constexpr QStringView restoredPrefix = u"restored-";
    // The account label of every folder.
    static constexpr QStringView accountLabel = u"Talvor";

    explicit LocalNotesOperations(LocalNotesFile &file) : m_file(file) {}

    Result<QList<LocalNoteDocument>, LocalNotesStoreError> allNotes();
    Result<QList<LocalNoteDocument>, LocalNotesStoreError> notes(const QString &folderID);
    Result<LocalNoteDocument, LocalNotesStoreError> note(const QString &id);

    // A note under a caller-chosen id (see NotesSyncRecord::isValidCloudIdentifier). An id that
    // exists returns its note unchanged; the id of a deleted note gives NoteDeleted; a body
    // over the sync limit gives NoteTooLarge.
    Result<LocalNotesCreateResult, LocalNotesStoreError>
    createNote(const QString &id, const QString &folderID, const QString &bodyHTML, std::optional<NoteKind> kind);
    // RevisionConflict when the stored revision is not `expectedRevision`.
    Result<LocalNoteDocument, LocalNotesStoreError> updateNote(const QString &id, const QString &bodyHTML,
                                                               quint64 expectedRevision);
    Result<LocalNoteDocument, LocalNotesStoreError> moveNote(const QString &id, const QString &folderID);

    // Moves the note into the trash with its content and records its deletion; the backup
    // receives the new state too.
    Result<void, LocalNotesStoreError> trashNote(const QString &id, Date deletedAt);
    // Drops the content of trash records whose retention ran out at `now`.
    Result<void, LocalNotesStoreError> expireTrash(Date now);
    // Expires, then lists the trash records to show, latest deletion first.
    Result<QList<NoteTrashRecord>, LocalNotesStoreError> purgeExpiredTrash(Date now);
    // Brings the note of a trash record back as "restored-" + the record's id.
    Result<LocalNoteDocument, LocalNotesStoreError> restoreTrashedNote(const QString &trashID, Date now);

    Result<NoteFolder, LocalNotesStoreError> createFolder(const QString &name);
    Result<void, LocalNotesStoreError> renameFolder(const QString &id, const QString &name);

    // Gives the kind transcript to those of the notes that have no kind.
    Result<void, LocalNotesStoreError> markAsTranscripts(const QSet<QString> &ids);

    Result<LocalNotesSnapshot, LocalNotesStoreError> snapshot();

private:
    // Raises the store revision and commits.
    Result<void, LocalNotesStoreError> commitChange(NotesEnvelope &envelope, bool updatingBackup);

    LocalNotesFile &m_file;
};

} // namespace talvor
