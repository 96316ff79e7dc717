// The journal of pending edits: what the model hands it, and how the first reload writes what
// a killed run left in it.

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

#include <algorithm>

namespace talvor {

// Hands over the complete list on each call, not the latest change, so it has to be called after
// m_pendingEdits or m_unwrittenRecoveries changes. Recoveries that found no place in the store go
// in too, or the journal would be given a list without them.
void NotesViewModel::journalPendingEdits()
{
    QList<JournaledEdit> edits = m_unwrittenRecoveries;
    for (auto it = m_pendingEdits.cbegin(); it != m_pendingEdits.cend(); ++it)
        edits.append({it.key(), it->bodyHTML, it->baseRevision});
    m_journal.keep(std::move(edits));
}

// Sorts each journaled edit by what the store holds now. Take an edit with baseRevision 7: a
// stored note with the same body needs nothing; one still at revision 7 gets the text as a pending
// edit; one at revision 8 keeps its own body, and the text becomes a separate note. A failed read
// only sets the notice and leaves the model's edits alone.
QCoro::Task<void> NotesViewModel::replayJournal(QList<LocalNoteDocument> notes, QList<NoteFolder> folders)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<Result<QList<JournaledEdit>, FileError>> reading = m_journal.readBack();
    auto edits = co_await reading;
    if (!self)
        co_return;
    if (!edits) {
        m_journalNotice = localized(u"Несохранённый текст прошлого сеанса не удалось прочитать. %1",
                                    u"Unsaved typing of the last session could not be read. %1")
                              .arg(edits.error().description);
        co_return;
    }
    int copies = 0;
    for (const JournaledEdit &edit : std::as_const(*edits)) {
        const auto stored = std::find_if(notes.cbegin(), notes.cend(),
                                         [&edit](const LocalNoteDocument &note) { return note.id == edit.noteID; });
        if (stored != notes.cend() && stored->bodyHTML == edit.bodyHTML)
            continue;
        if (stored != notes.cend() && stored->revision == edit.baseRevision) {
            // The note is as it was when the text was typed: the text is its next revision.
            m_knownFoldersByNoteID.insert(edit.noteID, stored->folderID);
            // The edit takes the same path as fresh typing from here: a new sequence number, then
            // startWrite(). It does not count as a copy.
            m_pendingEdits.insert(edit.noteID, PendingEdit{edit.bodyHTML, edit.baseRevision, ++m_editSequence});
            startWrite(edit.noteID);
            continue;
        }
        // The note changed or went away since: the text becomes a note of its own beside it.
        std::optional<QString> folder;
        if (stored != notes.cend())
            folder = stored->folderID;
        else if (!folders.isEmpty())
            folder = folders.first().id;
        std::optional<NoteKind> kind;
        if (stored != notes.cend())
            kind = stored->documentKind;
        // Without a folder there is nowhere to create the note. The edit is set aside and the loop
        // goes on, so one failure does not hold up the remaining edits.
        if (!folder) {
            m_unwrittenRecoveries.append(edit);
            continue;
        }
        QCoro::Task<Result<LocalNotesStore::CreateResult, LocalNotesStoreError>> creating =
            m_store.createNote(newUuidText(), *folder, edit.bodyHTML, kind);
        auto created = co_await creating;
        if (!self)
            co_return;
        if (!created) {
            m_unwrittenRecoveries.append(edit);
            continue;
        }
        QCoro::Task<void> indexing = m_index.upsert(created->document);
        co_await indexing;
        if (!self)
            co_return;
        upsertItem(NoteItem(created->document));
        countNotes(created->document.folderID, 1);
        ++copies;
    }
    // Edits still unwritten take precedence over copies made: with two copies and one failure,
    // only the failure is reported.
    if (!m_unwrittenRecoveries.isEmpty()) {
        m_journalNotice = localized(u"Несохранённый текст прошлого сеанса пока не записан; он хранится до следующего "
                                    u"запуска.",
                                    u"Unsaved typing of the last session could not be written yet; it is kept until "
                                    u"the next start.");
    } else if (copies > 0) {
        m_journalNotice = localized(u"Текст, не сохранённый до остановки программы, сохранён как новая заметка.",
                                    u"Typing that was not saved before the program stopped was kept as a new note.");
    }
    // Runs after the loop so that the journal gets what is still open: the pending edits and the
    // unwritten recoveries, without those already stored as notes of their own.
    journalPendingEdits();
}

// Joins the backup message and the journal's notice into one line. With neither, the notice is
// cleared. replayJournal() only fills m_journalNotice, so this has to run after it for the text to
// show.
void NotesViewModel::showRecoveryNotice(bool recoveredFromBackup)
{
    QStringList parts;
    if (recoveredFromBackup)
        parts.append(localized(u"Заметки восстановлены из резервной копии.", u"Notes were recovered from a backup."));
    if (m_journalNotice)
        parts.append(*m_journalNotice);
    assign(m_recoveryNotice, parts.isEmpty() ? std::nullopt : std::optional<QString>(parts.join(u' ')),
           &NotesViewModel::statusChanged);
}

} // namespace talvor
