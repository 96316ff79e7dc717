#pragma once

#include "core/Clock.h"
#include "core/async/SerialQueue.h"
#include "notes/store/LocalNotesCloudSide.h"
#include "notes/store/LocalNotesFile.h"
#include "notes/store/LocalNotesOperations.h"

#include <QCoro/QCoroTask>

namespace talvor {

// The notes database: every folder, note, trashed note and piece of cloud bookkeeping in one
// JSON file. A serial store: it owns the file and its cached envelope and runs its calls one
// at a time, each to completion, on a worker thread of its own; callers await them. The
// operations are those of LocalNotesOperations and LocalNotesCloudSide over one
// LocalNotesFile.
class LocalNotesStore {
public:
    using StoreError = LocalNotesStoreError;
    using Envelope = NotesEnvelope;
    using FolderRecord = NotesFolderRecord;
    using CreateResult = LocalNotesCreateResult;
    using Snapshot = LocalNotesSnapshot;
    template <typename T> using Outcome = QCoro::Task<Result<T, StoreError>>;

    // `explicitBaseDirectory`: the store directory; absent in the application, which keeps
    // the notes in "Notes" in its data folder. `defaultFolderName`: the name of the first
    // folder of a new store.
    LocalNotesStore(std::optional<QString> explicitBaseDirectory, QString defaultFolderName,
                    const Clock &clock = Clock::system(), NotesFileAccess access = NotesFileAccess::standard());
    // Waits for the call under way.
    ~LocalNotesStore();
    LocalNotesStore(const LocalNotesStore &) = delete;
    LocalNotesStore &operator=(const LocalNotesStore &) = delete;

    Outcome<Envelope> loadEnvelope();
    // Where the notes file lives, not created; none without a data folder. Any thread.
    std::optional<QString> directoryPath() const { return m_file.directoryPath(); }

    Outcome<QList<LocalNoteDocument>> allNotes();
    Outcome<QList<LocalNoteDocument>> notes(QString folderID);
    Outcome<LocalNoteDocument> note(QString id);
    Outcome<CreateResult> createNote(QString id, QString folderID, QString bodyHTML, std::optional<NoteKind> kind);
    Outcome<LocalNoteDocument> updateNote(QString id, QString bodyHTML, quint64 expectedRevision);
    Outcome<LocalNoteDocument> moveNote(QString id, QString folderID);
    Outcome<void> trashNote(QString id, Date deletedAt);
    Outcome<QList<NoteTrashRecord>> purgeExpiredTrash(Date now);
    Outcome<void> expireTrash(Date now);
    Outcome<LocalNoteDocument> restoreTrashedNote(QString trashID, Date now);
    Outcome<NoteFolder> createFolder(QString name);
    Outcome<void> renameFolder(QString id, QString name);
    Outcome<void> markAsTranscripts(QSet<QString> ids);
    Outcome<Snapshot> snapshot();

    Outcome<void> bindCloudAccount(QString account);
    Outcome<NotesCloudSyncState> cloudSyncState();
    Outcome<void> rememberCloudZone(QString zone);
    Outcome<int> applyCloudDocuments(QList<NotesSyncRecord> documents);
    Outcome<void> recordDocumentBaseline(NotesSyncRecord document);
    Outcome<void> mergeCloudTrash(QList<NoteTrashRecord> records);
    Outcome<void> recordTrashBaseline(NoteTrashRecord record);
    Outcome<void> setCloudQuarantine(QSet<QString> keys, bool quarantined);
    Outcome<void> quarantineCloudPayload(QByteArray payload);
    Outcome<bool> hasUnconfirmedChanges();
    Outcome<bool> isNoteConfirmedInCloud(QString id, QSet<QString> heldBackKeys);

private:
    // Touched only on the worker thread.
    LocalNotesFile m_file;
    LocalNotesOperations m_operations;
    LocalNotesCloudSide m_cloud;
    SerialQueue m_worker;
};

} // namespace talvor
