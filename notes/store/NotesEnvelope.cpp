/*
 * Checks, merges and reshapes the notes envelope in memory. Records arrive one at a time through
 * apply, which edits folders, notes, tombstones and trash together, so that an id is not both live
 * and in the deletion history. apply takes a record unchecked; validate tests the rules between
 * the lists, and decode runs it on an envelope read from bytes. syncRecords goes the other way and
 * flattens folders, notes and tombstones into one list.
 */
#include "notes/store/NotesEnvelope.h"

#include "core/LocalizedText.h"
#include "notes/records/NoteHtml.h"
#include "notes/records/NoteText.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Stops at the first repeated key; an empty list passes.
template <typename List, typename Key> bool allDifferent(const List &list, Key key)
{
    QSet<QString> seen;
    seen.reserve(list.size());
    for (const auto &element : list) {
        const QString value = key(element);
        if (seen.contains(value))
            return false;
        seen.insert(value);
    }
    return true;
}

} // namespace

// Rounds towards the past, also before the reference date: 12.7 becomes 12 and -0.5 becomes -1,
// where plain truncation would give 0 and move the date later.
Date wholeSeconds(Date date)
{
    return Date(std::floor(date.secondsSinceReference()));
}

QString noteTitle(const QString &bodyHTML)
{
    const QString text = plainTextFromHTML(bodyHTML);
    // For the text "\n\nMilk\neggs" start stops at 2 and end at 6, which cuts out "Milk". Text of
    // nothing but breaks leaves both at its size, and the empty slice leads to the fallback title.
    qsizetype start = 0;
    while (start < text.size() && isLineBreak(text[start]))
        ++start;
    qsizetype end = start;
    while (end < text.size() && !isLineBreak(text[end]))
        ++end;
    const QString line = QStringView(text).sliced(start, end - start).trimmed().toString();
    if (line.isEmpty())
        return localized(u"Без названия", u"Untitled");
    return leadingCharacters(line, 240);
}

// The order of the checks decides which message is reported when several rules are broken. Absent
// trash or tombstones count as empty lists.
Result<void, LocalNotesStoreError> NotesEnvelope::validate() const
{
    const QList<NoteTrashRecord> trashRecords = trash.value_or(QList<NoteTrashRecord>());
    if (!allDifferent(trashRecords, [](const NoteTrashRecord &record) { return record.id; }))
        return Failure {LocalNotesStoreError::invalidData(u"duplicate trash record"_s)};
    for (const NoteTrashRecord &record : trashRecords) {
        if (auto checked = record.checkedIdentity(); !checked)
            return Failure {checked.error()};
    }
    if (!allDifferent(folders, [](const NotesFolderRecord &folder) { return folder.id; }))
        return Failure {LocalNotesStoreError::invalidData(u"duplicate folder id"_s)};
    QSet<QString> noteIDs;
    noteIDs.reserve(notes.size());
    for (const LocalNoteDocument &note : notes) {
        if (noteIDs.contains(note.id))
            return Failure {LocalNotesStoreError::invalidData(u"duplicate note id"_s)};
        noteIDs.insert(note.id);
    }

    const QList<NotesSyncRecord> history = tombstones.value_or(QList<NotesSyncRecord>());
    // A tombstone is a deleted note stripped of body and name, and its id must not belong to a
    // live note: with note "a" in notes, a tombstone for "a" fails. apply keeps to this by
    // removing the one whenever it adds the other.
    const bool historyWellFormed =
        allDifferent(history, [](const NotesSyncRecord &tombstone) { return tombstone.documentKey(); }) &&
        std::all_of(history.begin(), history.end(), [&noteIDs](const NotesSyncRecord &tombstone) {
            return tombstone.deleted && tombstone.entity == NotesSyncRecord::Entity::Note &&
                tombstone.bodyHTML.isEmpty() && tombstone.name.isEmpty() && !noteIDs.contains(tombstone.id);
        });
    if (!historyWellFormed)
        return Failure {LocalNotesStoreError::invalidData(u"invalid deletion history"_s)};
    for (const NotesSyncRecord &tombstone : history) {
        if (auto valid = tombstone.validated(); !valid)
            return Failure {valid.error()};
    }

    QSet<QString> folderIDs;
    folderIDs.reserve(folders.size());
    for (const NotesFolderRecord &folder : folders)
        folderIDs.insert(folder.id);
    for (const LocalNoteDocument &note : notes) {
        if (!folderIDs.contains(note.folderID))
            return Failure {LocalNotesStoreError::invalidData(u"orphan note"_s)};
    }
    // Revisions start at 1, so 0 is refused, as is a folder name of spaces alone.
    for (const NotesFolderRecord &folder : folders) {
        if (folder.id.isEmpty() || folder.name.trimmed().isEmpty() || folder.revision == 0)
            return Failure {LocalNotesStoreError::invalidData(u"invalid folder"_s)};
    }
    for (const LocalNoteDocument &note : notes) {
        if (note.id.isEmpty() || note.revision == 0)
            return Failure {LocalNotesStoreError::invalidData(u"invalid note"_s)};
    }
    return {};
}

// The local revision is not carried over; apply counts its own when it takes a record in.
NotesSyncRecord NotesEnvelope::document(const LocalNoteDocument &note)
{
    NotesSyncRecord record;
    record.id = note.id;
    record.entity = NotesSyncRecord::Entity::Note;
    record.folderID = note.folderID;
    record.name = note.title;
    record.bodyHTML = note.bodyHTML;
    record.kind = note.documentKind.value_or(NoteKind::Note);
    record.createdAt = note.createdAt;
    record.updatedAt = note.updatedAt;
    return record;
}

QList<NotesSyncRecord> NotesEnvelope::syncRecords() const
{
    QList<NotesSyncRecord> records;
    records.reserve(folders.size() + notes.size() + (tombstones ? tombstones->size() : 0));
    for (const NotesFolderRecord &folder : folders) {
        NotesSyncRecord record;
        record.id = folder.id;
        record.entity = NotesSyncRecord::Entity::Folder;
        record.name = folder.name;
        record.createdAt = folder.createdAt;
        record.updatedAt = folder.updatedAt;
        records.append(record);
    }
    for (const LocalNoteDocument &note : notes)
        records.append(document(note));
    if (tombstones)
        records.append(*tombstones);
    return records;
}

void NotesEnvelope::addToTrash(const NoteTrashRecord &record)
{
    if (!trash)
        trash.emplace();
    // The id comes from the content, so a match needs no second copy. With 500 kept, an arriving
    // 300 moves the date to 300 and an arriving 700 leaves it at 500. The kept flags and document
    // are untouched.
    for (NoteTrashRecord &kept : *trash) {
        if (kept.id == record.id) {
            kept.deletedAt = std::min(kept.deletedAt, record.deletedAt);
            return;
        }
    }
    trash->append(record);
}

QList<NoteTrashRecord> NotesEnvelope::localTrashView() const
{
    QList<NoteTrashRecord> view = trash.value_or(QList<NoteTrashRecord>());
    if (!localTrashCopies)
        return view;
    for (NoteTrashRecord &record : view) {
        for (const NoteTrashRecord &own : *localTrashCopies) {
            if (own.id != record.id || !own.document)
                continue;
            // expired is cleared along with putting the note back, since a record holds its
            // document exactly while it has not expired. restored stays as the shared record has
            // it.
            record.deletedAt = own.deletedAt;
            record.document = own.document;
            record.expired = false;
        }
    }
    return view;
}

void NotesEnvelope::apply(const NotesSyncRecord &record)
{
    // Both note branches run this, so that an id has at most one tombstone, and none once its note
    // is live again.
    const auto removeTombstones = [this, &record] {
        if (tombstones)
            tombstones->removeIf([&record](const NotesSyncRecord &tombstone) { return tombstone.id == record.id; });
    };

    if (record.entity == NotesSyncRecord::Entity::Folder) {
        // A folder deletion is ignored. Dropping the folder here would orphan the notes still in
        // it, which validate refuses.
        if (record.deleted)
            return;
        for (NotesFolderRecord &folder : folders) {
            if (folder.id == record.id) {
                folder.name = record.name;
                folder.revision += 1;
                folder.updatedAt = record.updatedAt;
                return;
            }
        }
        folders.append({record.id, record.name, 1, record.createdAt, record.updatedAt});
        return;
    }

    if (record.deleted) {
        // The trash record is built from the live note, so this must run before the note is
        // removed. Without a live note of this id nothing goes to the trash, but the tombstone is
        // still kept.
        for (const LocalNoteDocument &note : notes) {
            if (note.id == record.id) {
                addToTrash(NoteTrashRecord(document(note), record.updatedAt));
                break;
            }
        }
        notes.removeIf([&record](const LocalNoteDocument &note) { return note.id == record.id; });
        removeTombstones();
        if (!tombstones)
            tombstones.emplace();
        tombstones->append(record);
        return;
    }

    if (!record.folderID)
        return;
    const bool folderExists = std::any_of(folders.begin(), folders.end(), [&record](const NotesFolderRecord &folder) {
        return folder.id == *record.folderID;
    });
    // A note can arrive before its folder. The placeholder keeps it from being an orphan, and a
    // folder record arriving later renames it through the branch above.
    if (!folderExists)
        folders.append({*record.folderID, u"Notes"_s, 1, record.createdAt, record.updatedAt});
    // Read before the old note is removed: a note at revision 7 is replaced by one at 8, and an
    // unknown id starts at 1.
    quint64 revision = 1;
    for (const LocalNoteDocument &note : notes) {
        if (note.id == record.id) {
            revision = note.revision + 1;
            break;
        }
    }
    notes.removeIf([&record](const LocalNoteDocument &note) { return note.id == record.id; });
    notes.append({record.id, *record.folderID, record.name, record.bodyHTML, revision, record.createdAt,
                  record.updatedAt, record.kind});
    removeTombstones();
}

void NotesEnvelope::truncateDatesToWholeSeconds()
{
    // The same cut that formatDate makes, so the dates compare equal after the envelope is written
    // and read back.
    const auto truncate = [](Date &date) { date = wholeSeconds(date); };
    const auto truncateRecord = [&truncate](NotesSyncRecord &record) {
        truncate(record.createdAt);
        truncate(record.updatedAt);
    };
    for (NotesFolderRecord &folder : folders) {
        truncate(folder.createdAt);
        truncate(folder.updatedAt);
    }
    for (LocalNoteDocument &note : notes) {
        truncate(note.createdAt);
        truncate(note.updatedAt);
    }
    if (tombstones) {
        for (NotesSyncRecord &tombstone : *tombstones)
            truncateRecord(tombstone);
    }
    for (auto *records : {&trash, &localTrashCopies}) {
        if (!*records)
            continue;
        for (NoteTrashRecord &record : **records) {
            truncate(record.deletedAt);
            if (record.document)
                truncateRecord(*record.document);
        }
    }
}

} // namespace talvor
