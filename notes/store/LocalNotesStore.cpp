/*
 * Puts an awaitable face on the note operations and the cloud bookkeeping: each call is packed
 * into a closure, handed to the worker queue, and its Result comes back through the returned task.
 * m_operations and m_cloud share the one m_file, so a change made through either is seen by the
 * other. Going through m_worker is what keeps them from touching the file and its cached envelope
 * at the same time; a method that called them directly would break that. Rules about notes,
 * folders and trash are decided in those two objects, not here.
 */
#include "notes/store/LocalNotesStore.h"

namespace talvor {

// Members are built in declaration order, whatever the order of this list. m_file has to stay
// declared before m_operations and m_cloud, because both are given a reference to it.
LocalNotesStore::LocalNotesStore(std::optional<QString> explicitBaseDirectory, QString defaultFolderName,
                                 const Clock &clock, NotesFileAccess access)
    : m_file(std::move(explicitBaseDirectory), std::move(defaultFolderName), clock, std::move(access)),
      m_operations(m_file),
      m_cloud(m_file)
{
}

// Members are destroyed in reverse order, so m_worker, declared last, goes first. A closure still
// running uses m_file, m_operations or m_cloud through `this`, and they are still alive while the
// queue shuts down. Declaring m_worker earlier would take them away under a running call.
LocalNotesStore::~LocalNotesStore() = default;

LocalNotesStore::Outcome<LocalNotesStore::Envelope> LocalNotesStore::loadEnvelope()
{
    return m_worker.run([this] { return m_file.loadEnvelope(); });
}

LocalNotesStore::Outcome<QList<LocalNoteDocument>> LocalNotesStore::allNotes()
{
    return m_worker.run([this] { return m_operations.allNotes(); });
}

LocalNotesStore::Outcome<QList<LocalNoteDocument>> LocalNotesStore::notes(QString folderID)
{
    // The closure takes ownership of the argument, since this function can return before the
    // worker reads it. Capturing the parameter by reference would leave the worker with a dangling
    // string.
    return m_worker.run([this, folderID = std::move(folderID)] { return m_operations.notes(folderID); });
}

LocalNotesStore::Outcome<LocalNoteDocument> LocalNotesStore::note(QString id)
{
    return m_worker.run([this, id = std::move(id)] { return m_operations.note(id); });
}

LocalNotesStore::Outcome<LocalNotesStore::CreateResult>
LocalNotesStore::createNote(QString id, QString folderID, QString bodyHTML, std::optional<NoteKind> kind)
{
    return m_worker.run([this, id = std::move(id), folderID = std::move(folderID), bodyHTML = std::move(bodyHTML),
                         kind] { return m_operations.createNote(id, folderID, bodyHTML, kind); });
}

LocalNotesStore::Outcome<LocalNoteDocument> LocalNotesStore::updateNote(QString id, QString bodyHTML,
                                                                        quint64 expectedRevision)
{
    // The revision is compared when the closure runs, not when the caller asks. If a call ahead in
    // the queue moved the note from revision 5 to 6, an update that expects 5 ends in
    // RevisionConflict.
    return m_worker.run([this, id = std::move(id), bodyHTML = std::move(bodyHTML), expectedRevision] {
        return m_operations.updateNote(id, bodyHTML, expectedRevision);
    });
}

LocalNotesStore::Outcome<LocalNoteDocument> LocalNotesStore::moveNote(QString id, QString folderID)
{
    return m_worker.run(
        [this, id = std::move(id), folderID = std::move(folderID)] { return m_operations.moveNote(id, folderID); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::trashNote(QString id, Date deletedAt)
{
    return m_worker.run([this, id = std::move(id), deletedAt] { return m_operations.trashNote(id, deletedAt); });
}

LocalNotesStore::Outcome<QList<NoteTrashRecord>> LocalNotesStore::purgeExpiredTrash(Date now)
{
    // Expiring and listing happen inside one closure, so no other call can change the trash
    // between the two steps. `now` comes from the caller, so time spent waiting in the queue does
    // not shift the cutoff.
    return m_worker.run([this, now] { return m_operations.purgeExpiredTrash(now); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::expireTrash(Date now)
{
    return m_worker.run([this, now] { return m_operations.expireTrash(now); });
}

LocalNotesStore::Outcome<LocalNoteDocument> LocalNotesStore::restoreTrashedNote(QString trashID, Date now)
{
    // trashID is the id of the trash record, a hash, and not the id the note had before it was
    // deleted.
    return m_worker.run(
        [this, trashID = std::move(trashID), now] { return m_operations.restoreTrashedNote(trashID, now); });
}

LocalNotesStore::Outcome<NoteFolder> LocalNotesStore::createFolder(QString name)
{
    return m_worker.run([this, name = std::move(name)] { return m_operations.createFolder(name); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::renameFolder(QString id, QString name)
{
    return m_worker.run(
        [this, id = std::move(id), name = std::move(name)] { return m_operations.renameFolder(id, name); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::markAsTranscripts(QSet<QString> ids)
{
    return m_worker.run([this, ids = std::move(ids)] { return m_operations.markAsTranscripts(ids); });
}

LocalNotesStore::Outcome<LocalNotesStore::Snapshot> LocalNotesStore::snapshot()
{
    // One closure gathers folders and notes together. Awaiting them as separate calls would let
    // another change land in between and give a mismatched pair.
    return m_worker.run([this] { return m_operations.snapshot(); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::bindCloudAccount(QString account)
{
    return m_worker.run([this, account = std::move(account)] { return m_cloud.bindCloudAccount(account); });
}

LocalNotesStore::Outcome<NotesCloudSyncState> LocalNotesStore::cloudSyncState()
{
    return m_worker.run([this] { return m_cloud.cloudSyncState(); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::rememberCloudZone(QString zone)
{
    return m_worker.run([this, zone = std::move(zone)] { return m_cloud.rememberCloudZone(zone); });
}

LocalNotesStore::Outcome<int> LocalNotesStore::applyCloudDocuments(QList<NotesSyncRecord> documents)
{
    // Cloud changes wait in the same queue as the user's edits, so neither interrupts the other
    // halfway. Between two awaited cloud calls, however, an edit can run, so a sync pass must not
    // assume that the store stood still.
    return m_worker.run([this, documents = std::move(documents)] { return m_cloud.applyCloudDocuments(documents); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::recordDocumentBaseline(NotesSyncRecord document)
{
    return m_worker.run([this, document = std::move(document)] { return m_cloud.recordDocumentBaseline(document); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::mergeCloudTrash(QList<NoteTrashRecord> records)
{
    return m_worker.run([this, records = std::move(records)] { return m_cloud.mergeCloudTrash(records); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::recordTrashBaseline(NoteTrashRecord record)
{
    return m_worker.run([this, record = std::move(record)] { return m_cloud.recordTrashBaseline(record); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::setCloudQuarantine(QSet<QString> keys, bool quarantined)
{
    return m_worker.run(
        [this, keys = std::move(keys), quarantined] { return m_cloud.setCloudQuarantine(keys, quarantined); });
}

LocalNotesStore::Outcome<void> LocalNotesStore::quarantineCloudPayload(QByteArray payload)
{
    return m_worker.run([this, payload = std::move(payload)] { return m_cloud.quarantineCloudPayload(payload); });
}

LocalNotesStore::Outcome<bool> LocalNotesStore::hasUnconfirmedChanges()
{
    // The answer holds for the moment the closure ran; a call queued behind it may already have
    // changed the store when the caller resumes.
    return m_worker.run([this] { return m_cloud.hasUnconfirmedChanges(); });
}

LocalNotesStore::Outcome<bool> LocalNotesStore::isNoteConfirmedInCloud(QString id, QSet<QString> heldBackKeys)
{
    return m_worker.run([this, id = std::move(id), heldBackKeys = std::move(heldBackKeys)] {
        return m_cloud.isNoteConfirmedInCloud(id, heldBackKeys);
    });
}

} // namespace talvor
