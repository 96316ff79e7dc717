/*
 * Carries out the note, folder and trash operations on a copy of the envelope that LocalNotesFile
 * hands out. A changing operation checks its preconditions, edits the copy and passes it to
 * commitChange(), which raises the store revision and has the file written; an early return before
 * that leaves the store as it was. Deleting moves a note's content to the trash and leaves a
 * tombstone under its id, expiry drops the content after the retention time, and restoring creates
 * a new note whose id derives from the trash record. Revisions of notes and folders rise with
 * their changes, and an edit must name the revision it started from.
 */
#include "notes/store/LocalNotesOperations.h"

#include "core/TextFolding.h"
#include "core/UuidText.h"
#include "notes/records/NoteText.h"
#include "notes/store/NotesSyncRecord.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using Error = LocalNotesStoreError;

// Equal times are ordered by id, highest first, so the result does not depend on the stored order:
// notes "a" and "b" of the same second come out as "b", "a".
QList<LocalNoteDocument> newestFirst(QList<LocalNoteDocument> documents)
{
    std::sort(documents.begin(), documents.end(), [](const LocalNoteDocument &a, const LocalNoteDocument &b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return codePointLess(b.id, a.id);
    });
    return documents;
}

NoteFolder folderValue(const NotesFolderRecord &folder, qint64 noteCount)
{
    return {folder.id,       folder.name,     LocalNotesOperations::accountLabel.toString(),
            noteCount,       folder.revision, folder.createdAt,
            folder.updatedAt};
}

// The pointer leads into `envelope.notes`, so it holds only until that list is changed or the
// envelope goes away. Null when no note has the id.
LocalNoteDocument *findNote(NotesEnvelope &envelope, const QString &id)
{
    const auto found = std::find_if(envelope.notes.begin(), envelope.notes.end(),
                                    [&id](const LocalNoteDocument &note) { return note.id == id; });
    return found == envelope.notes.end() ? nullptr : &*found;
}

bool hasFolder(const NotesEnvelope &envelope, const QString &id)
{
    return std::any_of(envelope.folders.begin(), envelope.folders.end(),
                       [&id](const NotesFolderRecord &folder) { return folder.id == id; });
}

// A store without a tombstone list counts as one without tombstones.
bool hasTombstone(const NotesEnvelope &envelope, const QString &id)
{
    return envelope.tombstones &&
        std::any_of(envelope.tombstones->begin(), envelope.tombstones->end(),
                    [&id](const NotesSyncRecord &tombstone) { return tombstone.id == id; });
}

// Changes the envelope only; the caller commits it together with the note change that caused it.
// An unknown id changes nothing.
void touchFolder(NotesEnvelope &envelope, const QString &id, Date now)
{
    for (NotesFolderRecord &folder : envelope.folders) {
        if (folder.id == id) {
            folder.revision += 1;
            folder.updatedAt = now;
            return;
        }
    }
}

// The cheap bound comes first, so that ordinary bodies are not converted: 1,000 units can never
// need more than 3,000 bytes. Only a body above the bound is encoded and measured exactly. An
// emoji of two units takes four bytes, well within the bound of six.
bool bodyTooLarge(const QString &bodyHTML)
{
    // A UTF-16 unit becomes at most three UTF-8 bytes.
    return bodyHTML.size() * 3 > NotesSyncRecord::maximumBodyBytes &&
        bodyHTML.toUtf8().size() > NotesSyncRecord::maximumBodyBytes;
}

// A character takes at least one UTF-16 unit, so a name whose size is within the limit passes
// without counting its characters.
bool nameTooLong(const QString &name)
{
    return name.size() > NotesSyncRecord::maximumNameCharacters &&
        characterCountUpTo(name, NotesSyncRecord::maximumNameCharacters) > NotesSyncRecord::maximumNameCharacters;
}

} // namespace

// Each commit raises the store revision by one, say from 7 to 8, whatever the number of records
// changed. LocalNotesFile compares this number to notice another process's commit, so a change
// must not reach the file without it. After a failed commit the raised number is lost with the
// caller's copy.
Result<void, Error> LocalNotesOperations::commitChange(NotesEnvelope &envelope, bool updatingBackup)
{
    envelope.storeRevision += 1;
    return m_file.commit(envelope, updatingBackup);
}

Result<QList<LocalNoteDocument>, Error> LocalNotesOperations::allNotes()
{
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    QList<LocalNoteDocument> documents;
    documents.reserve(envelope->notes.size());
    for (const LocalNoteDocument &note : envelope->notes)
        documents.append(note);
    return newestFirst(std::move(documents));
}

Result<QList<LocalNoteDocument>, Error> LocalNotesOperations::notes(const QString &folderID)
{
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    // An unknown folder is an error, while an existing folder without notes gives an empty list.
    if (!hasFolder(*envelope, folderID))
        return Failure {Error::of(Error::Kind::FolderNotFound)};
    QList<LocalNoteDocument> documents;
    for (const LocalNoteDocument &note : envelope->notes) {
        if (note.folderID == folderID)
            documents.append(note);
    }
    return newestFirst(std::move(documents));
}

Result<LocalNoteDocument, Error> LocalNotesOperations::note(const QString &id)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    if (const LocalNoteDocument *found = findNote(*envelope, id))
        return *found;
    return Failure {Error::of(Error::Kind::NoteNotFound)};
}

// Can be repeated with the same id: the first call creates the note, a later one finds it and
// writes nothing.
Result<LocalNotesCreateResult, Error> LocalNotesOperations::createNote(const QString &id, const QString &folderID,
                                                                       const QString &bodyHTML,
                                                                       std::optional<NoteKind> kind)
{
    if (!NotesSyncRecord::isValidCloudIdentifier(id))
        return Failure {Error::invalidData(u"invalid note identifier"_s)};
    if (bodyTooLarge(bodyHTML))
        return Failure {Error::of(Error::Kind::NoteTooLarge)};
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    // The stored note is returned as it is, with false for "created", even when the folder or body
    // passed in differs. This comes before the folder check, so a repeated call succeeds whatever
    // folder it names.
    if (const LocalNoteDocument *existing = findNote(*envelope, id))
        return LocalNotesCreateResult {*existing, false};
    // The id of a deleted note is not used again; a new note under it would contradict its
    // tombstone.
    if (hasTombstone(*envelope, id))
        return Failure {Error::of(Error::Kind::NoteDeleted)};
    if (!hasFolder(*envelope, folderID))
        return Failure {Error::of(Error::Kind::FolderNotFound)};
    // One time serves the note's two dates and its folder's update, so they agree exactly.
    const Date now = m_file.now();
    const LocalNoteDocument note {id, folderID, noteTitle(bodyHTML), bodyHTML, 1, now, now, kind};
    envelope->notes.append(note);
    touchFolder(*envelope, folderID, now);
    if (auto committed = commitChange(*envelope, false); !committed)
        return Failure {committed.error()};
    return LocalNotesCreateResult {note, true};
}

Result<LocalNoteDocument, Error> LocalNotesOperations::updateNote(const QString &id, const QString &bodyHTML,
                                                                  quint64 expectedRevision)
{
    if (bodyTooLarge(bodyHTML))
        return Failure {Error::of(Error::Kind::NoteTooLarge)};
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    LocalNoteDocument *note = findNote(*envelope, id);
    if (!note)
        return Failure {Error::of(Error::Kind::NoteNotFound)};
    // Guards against overwriting an edit the caller has not seen. If the caller read revision 3
    // and the note is now at 4, the edit is refused with both numbers; if it is still at 3, the
    // edit is stored as 4.
    if (note->revision != expectedRevision)
        return Failure {Error::revisionConflict(expectedRevision, note->revision)};
    note->bodyHTML = bodyHTML;
    note->title = noteTitle(bodyHTML);
    note->revision += 1;
    note->updatedAt = m_file.now();
    // Copied before the commit, so the caller receives the note with its new title, revision and
    // time. The folder is not touched by an edit, unlike by a creation, move or deletion.
    const LocalNoteDocument updated = *note;
    if (auto committed = commitChange(*envelope, false); !committed)
        return Failure {committed.error()};
    return updated;
}

Result<LocalNoteDocument, Error> LocalNotesOperations::moveNote(const QString &id, const QString &folderID)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    if (!hasFolder(*envelope, folderID))
        return Failure {Error::of(Error::Kind::FolderNotFound)};
    LocalNoteDocument *note = findNote(*envelope, id);
    if (!note)
        return Failure {Error::of(Error::Kind::NoteNotFound)};
    // A move to the folder the note is already in succeeds without a write, and no revision rises.
    if (note->folderID == folderID)
        return *note;
    const Date now = m_file.now();
    // Kept before the next line overwrites it, because the folder the note leaves is touched as
    // well as the one it enters.
    const QString previousFolder = note->folderID;
    note->folderID = folderID;
    note->revision += 1;
    note->updatedAt = now;
    const LocalNoteDocument moved = *note;
    touchFolder(*envelope, previousFolder, now);
    touchFolder(*envelope, folderID, now);
    if (auto committed = commitChange(*envelope, false); !committed)
        return Failure {committed.error()};
    return moved;
}

// Puts the full note in the trash, leaves a tombstone in its place and removes the live note, all
// in one commit, so that no state with only part of this reaches the disk.
Result<void, Error> LocalNotesOperations::trashNote(const QString &id, Date deletedAt)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const LocalNoteDocument *note = findNote(*envelope, id);
    if (!note)
        return Failure {Error::of(Error::Kind::NoteNotFound)};
    const Date deletion = wholeSeconds(deletedAt);
    // The complete document is taken first: the trash record needs the name and body that the
    // tombstone below, a copy of it, clears.
    const NotesSyncRecord trashed = NotesEnvelope::document(*note);
    envelope->addToTrash(NoteTrashRecord(trashed, deletion));

    NotesSyncRecord tombstone = trashed;
    tombstone.name.clear();
    tombstone.bodyHTML.clear();
    tombstone.deleted = true;
    tombstone.updatedAt = deletion;
    if (!envelope->tombstones)
        envelope->tombstones.emplace();
    // Keeps at most one tombstone per id: an earlier one gives way to the new.
    envelope->tombstones->removeIf([&id](const NotesSyncRecord &earlier) { return earlier.id == id; });
    envelope->tombstones->append(tombstone);

    // Copied because `note` points into the list that the next line removes from.
    const QString folderID = note->folderID;
    envelope->notes.removeIf([&id](const LocalNoteDocument &record) { return record.id == id; });
    touchFolder(*envelope, folderID, m_file.now());
    // The backup is updated too, or it would still hold the note as a live one.
    return commitChange(*envelope, true);
}

// Run again with nothing newly due, it writes nothing, because records already expired are
// skipped.
Result<void, Error> LocalNotesOperations::expireTrash(Date now)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    bool changed = false;
    // The end of the retention time counts as due: a record is due from the very second at which
    // its deletion date plus the retention equals `now`.
    const auto due = [now](const NoteTrashRecord &record) {
        return record.deletedAt.addingSeconds(trashRetentionSeconds) <= now;
    };
    if (envelope->trash) {
        for (NoteTrashRecord &record : *envelope->trash) {
            if (!record.expired && due(record)) {
                // Only the content goes. The record stays in the list, marked as expired, whereas
                // the local copies further down are removed altogether.
                record.document.reset();
                record.expired = true;
                changed = true;
            }
        }
    }
    // This computer's own copies expire by its own clock, from its own deletion date.
    if (envelope->localTrashCopies && envelope->localTrashCopies->removeIf(due) > 0)
        changed = true;
    if (!changed)
        return {};
    return commitChange(*envelope, true);
}

// Expires first, so that the list holds nothing overdue, then loads again to see the result; that
// second load comes from the cache.
Result<QList<NoteTrashRecord>, Error> LocalNotesOperations::purgeExpiredTrash(Date now)
{
    if (auto expired = expireTrash(now); !expired)
        return Failure {expired.error()};
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    // Ids in use by live notes or tombstones. They tell below whether a restored note exists or
    // has existed under its derived id.
    QSet<QString> ids;
    for (const LocalNoteDocument &note : envelope->notes)
        ids.insert(note.id);
    for (const NotesSyncRecord &tombstone : envelope->tombstones.value_or(QList<NotesSyncRecord>()))
        ids.insert(tombstone.id);
    QList<NoteTrashRecord> shown;
    for (const NoteTrashRecord &record : envelope->localTrashView()) {
        // A record marked as restored is left out only when its restored note is found, live or
        // deleted. For trash id "a" that is the id made of the prefix followed by "a"; the mark
        // alone does not hide the record.
        if (!record.expired && (!record.restored || !ids.contains(restoredPrefix.toString() + record.id)))
            shown.append(record);
    }
    // The stable sort leaves records with the same deletion date in the order of the view.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const NoteTrashRecord &a, const NoteTrashRecord &b) { return a.deletedAt > b.deletedAt; });
    return shown;
}

// The restored note's id is the fixed prefix plus the trash id, so a second call finds the first
// call's note and returns it without writing.
Result<LocalNoteDocument, Error> LocalNotesOperations::restoreTrashedNote(const QString &trashID, Date now)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    if (!envelope->trash)
        return Failure {Error::of(Error::Kind::NoteNotFound)};
    const QList<NoteTrashRecord> view = envelope->localTrashView();
    const auto seen = std::find_if(view.begin(), view.end(),
                                   [&trashID](const NoteTrashRecord &candidate) { return candidate.id == trashID; });
    // The retention is checked here as well, since expireTrash() may not have run since the record
    // became due.
    if (seen == view.end() || seen->expired || !seen->document ||
        seen->deletedAt.addingSeconds(trashRetentionSeconds) <= now)
        return Failure {Error::of(Error::Kind::NoteNotFound)};
    // Carries the position in the view over to the trash list. This requires localTrashView() to
    // give one entry for each trash record, in the same order; a view that filtered or sorted
    // would mark the wrong record.
    const auto record = envelope->trash->begin() + (seen - view.begin());
    const QString restoredID = restoredPrefix.toString() + record->id;
    if (const LocalNoteDocument *restored = findNote(*envelope, restoredID))
        return *restored;
    // The live note was ruled out above, so a tombstone means the restored note was deleted again.
    // Neither that nor a record already marked as restored yields another copy.
    if (hasTombstone(*envelope, restoredID) || record->restored)
        return Failure {Error::of(Error::Kind::NoteNotFound)};

    // The content comes from the view's entry, which was checked for a document; the mark goes on
    // the stored record. Both changes are committed together, so a record is not marked without
    // its note.
    NotesSyncRecord copy = *seen->document;
    copy.id = restoredID;
    copy.updatedAt = wholeSeconds(now);
    record->restored = true;
    envelope->apply(copy);
    if (auto committed = commitChange(*envelope, false); !committed)
        return Failure {committed.error()};
    // Reads the note back from the store, so the caller gets it as apply() stored it.
    return note(restoredID);
}

Result<NoteFolder, Error> LocalNotesOperations::createFolder(const QString &name)
{
    if (nameTooLong(name))
        return Failure {Error::of(Error::Kind::FolderNameTooLong)};
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const Date now = m_file.now();
    // The new UUID identifies the folder; names are not compared, so two folders may have the same
    // one.
    const NotesFolderRecord folder {newUuidText(), name, 1, now, now};
    envelope->folders.append(folder);
    if (auto committed = commitChange(*envelope, false); !committed)
        return Failure {committed.error()};
    return folderValue(folder, 0);
}

Result<void, Error> LocalNotesOperations::renameFolder(const QString &id, const QString &name)
{
    if (nameTooLong(name))
        return Failure {Error::of(Error::Kind::FolderNameTooLong)};
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    // The iterator leads into the loaded copy, so the changes below reach the store only through
    // the commit.
    const auto folder = std::find_if(envelope->folders.begin(), envelope->folders.end(),
                                     [&id](const NotesFolderRecord &candidate) { return candidate.id == id; });
    if (folder == envelope->folders.end())
        return Failure {Error::of(Error::Kind::FolderNotFound)};
    folder->name = name;
    folder->revision += 1;
    folder->updatedAt = m_file.now();
    return commitChange(*envelope, false);
}

// Gives a kind only to notes that have none. Of the ids a, b and c, where a has no kind, b has one
// and c is unknown, only a changes. All changes go into one commit, and a second run with the same
// ids writes nothing.
Result<void, Error> LocalNotesOperations::markAsTranscripts(const QSet<QString> &ids)
{
    auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    const Date now = m_file.now();
    bool changed = false;
    for (LocalNoteDocument &note : envelope->notes) {
        if (!note.documentKind && ids.contains(note.id)) {
            note.documentKind = NoteKind::Transcript;
            note.revision += 1;
            note.updatedAt = now;
            changed = true;
        }
    }
    if (!changed)
        return {};
    return commitChange(*envelope, false);
}

Result<LocalNotesSnapshot, Error> LocalNotesOperations::snapshot()
{
    const auto envelope = m_file.loadEnvelope();
    if (!envelope)
        return Failure {envelope.error()};
    // Counts in one pass over the notes instead of one per folder. A folder without notes has no
    // entry, and the lookup below gives it 0.
    QHash<QString, qint64> counts;
    for (const LocalNoteDocument &note : envelope->notes)
        counts[note.folderID] += 1;
    LocalNotesSnapshot snapshot;
    for (const NotesFolderRecord &folder : envelope->folders)
        snapshot.folders.append(folderValue(folder, counts.value(folder.id)));
    snapshot.notes.reserve(envelope->notes.size());
    // The notes keep their stored order here; unlike allNotes(), this does not sort them.
    for (const LocalNoteDocument &note : envelope->notes)
        snapshot.notes.append(note);
    // Stays set for the life of the file object once a backup was used, so later snapshots report
    // it too.
    snapshot.recoveredFromBackup = m_file.recoveredFromBackup();
    return snapshot;
}

} // namespace talvor
