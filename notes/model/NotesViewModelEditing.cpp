// The road of a change from the editor to the notes file: pending edits, the quiet wait, the
// write loop, the flushes every leaving operation waits for, and the ways out of a conflict.

#include "core/UuidText.h"
#include "notes/model/NoteWriteRun.h"
#include "notes/model/NotesNoteOrder.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace talvor {
namespace {

// One wait per note, so typing in one never postpones the write of another. The note "a1" waits
// under "edit:a1", and cancelDebounce must build the same name.
QString debounceName(const QString &noteID)
{
    return QStringLiteral("edit:") + noteID;
}

} // namespace

// Separates failures that need a decision from the user, by reloading or saving a copy, from those
// where the same text may simply be tried again. The switch has no default, so compilers that warn
// about unhandled values can point out a newly added kind, which would otherwise count as not
// locking.
bool NotesViewModel::locksTheEditor(const LocalNotesStoreError &error)
{
    using Kind = LocalNotesStoreError::Kind;
    switch (error.kind) {
    case Kind::UnsupportedVersion:
    case Kind::InvalidData:
    case Kind::RevisionConflict:
    case Kind::Damaged:
    case Kind::ChangedExternally:
    case Kind::AccountChanged:
        return true;
    case Kind::SaveFailed:
    case Kind::Unavailable:
    case Kind::FolderNotFound:
    case Kind::NoteNotFound:
    case Kind::NoteDeleted:
    case Kind::NoteTooLarge:
    case Kind::FolderNameTooLong:
        break;
    }
    return false;
}

void NotesViewModel::bodyDidChange(const QString &html)
{
    if (m_editorState.kind != EditorStateKind::Ready || m_saveState.isConflict() || !m_selectedNoteID ||
        !m_selectedRevision)
        return;
    const QString id = *m_selectedNoteID;
    // The counter is shared by all notes and only grows, so a number identifies one exact text.
    // The timer and the write loop use it to tell whether newer typing has replaced what they
    // knew.
    const quint64 sequence = ++m_editSequence;
    const auto existing = m_pendingEdits.constFind(id);
    // A further edit keeps the base of the one it replaces. Typing that began on revision 3 is
    // offered to the store against 3 until a write succeeds, so a change made elsewhere in between
    // can be detected.
    const quint64 base = existing != m_pendingEdits.cend() ? existing->baseRevision : *m_selectedRevision;
    m_pendingEdits.insert(id, PendingEdit{html, base, sequence});
    journalPendingEdits();
    assign(m_body, html, &NotesViewModel::selectionChanged);
    setSaveState(SaveState::of(SaveStateKind::Edited));
    // A running loop looks into m_pendingEdits again after each successful write and picks this
    // text up itself.
    if (m_writeTasks.contains(id))
        return;
    m_timers.schedule(debounceName(id), editQuietSeconds, [this, id, sequence] {
        // Only the wait belonging to the latest text may start a write: if edit 12 has replaced
        // edit 11, the callback of 11 does nothing.
        const auto pending = m_pendingEdits.constFind(id);
        if (pending != m_pendingEdits.cend() && pending->sequence == sequence)
            startWrite(id);
    });
}

void NotesViewModel::cancelDebounce(const QString &id)
{
    m_timers.cancel(debounceName(id));
}

// Keeps at most one run per note, so two writes never compete with the same base revision.
void NotesViewModel::startWrite(const QString &id)
{
    if (!m_pendingEdits.contains(id) || m_writeTasks.contains(id))
        return;
    cancelDebounce(id);
    auto run = std::make_shared<NoteWriteRun>();
    // Registered before the loop is called, because a QCoro task begins at once and may finish
    // without suspending, for example when the note has no known folder. The loop removes the
    // entry itself; inserting afterwards would leave a finished run behind and block later writes.
    m_writeTasks.insert(id, run);
    writePendingEdits(id, std::move(run));
}

// Writes until nothing is pending for the note or a write fails. Both parameters are taken by
// value because startWrite returns at the first suspension, while the coroutine still needs them.
QCoro::Task<void> NotesViewModel::writePendingEdits(QString id, std::shared_ptr<NoteWriteRun> run)
{
    QPointer<NotesViewModel> self(this);
    for (;;) {
        const auto pending = m_pendingEdits.constFind(id);
        if (pending == m_pendingEdits.cend())
            break;
        // A copy, since typing during the write can change the map and invalidate the iterator.
        const PendingEdit edit = *pending;
        if (m_selectedNoteID == id)
            setSaveState(SaveState::of(SaveStateKind::Saving));
        std::optional<LocalNotesStoreError> failure;
        if (!folderID(id)) {
            failure = LocalNotesStoreError::of(LocalNotesStoreError::Kind::NoteNotFound);
        } else {
            QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> writing =
                m_store.updateNote(id, edit.bodyHTML, edit.baseRevision);
            auto written = co_await writing;
            if (!self) {
                // Even with the model gone the run is finished, so that a coroutine waiting for it
                // can resume and leave.
                run->finish();
                co_return;
            }
            if (written) {
                const LocalNoteDocument document = std::move(written).value();
                QCoro::Task<void> indexing = m_index.upsert(document);
                co_await indexing;
                if (!self) {
                    run->finish();
                    co_return;
                }
                upsertItem(NoteItem(document));
                recordUse(DiagnosticOperation::EditItem);
                // If no newer text came in, the entry is done with. Otherwise it stays and moves
                // to the revision just written: edit 5 was saved from base 3 as revision 4, so
                // edit 6 now gets base 4. With base 3 its own write would look like a conflict
                // with ours.
                auto still = m_pendingEdits.find(id);
                if (still != m_pendingEdits.end() && still->sequence == edit.sequence)
                    m_pendingEdits.erase(still);
                else if (still != m_pendingEdits.end())
                    still->baseRevision = document.revision;
                journalPendingEdits();
                // The user may have opened another note during the write; its revision and save
                // state must not be overwritten.
                if (m_selectedNoteID == id) {
                    m_selectedRevision = document.revision;
                    setSaveState(m_pendingEdits.contains(id) ? SaveState::of(SaveStateKind::Edited)
                                                              : SaveState::saved(document.updatedAt));
                }
                raiseReloadTick();
                continue;
            }
            failure = written.error();
        }
        // The failed edit stays in m_pendingEdits, where retrySave, a later flush or saveCopy can
        // still find it.
        if (m_selectedNoteID == id)
            setSaveState(SaveState::failed(failure->description(), locksTheEditor(*failure)));
        break;
    }
    // Removed before the waiters are woken, so whoever resumes finds the note free for a new run.
    m_writeTasks.remove(id);
    run->finish();
}

// Skips the quiet wait and writes now, or joins a run already under way. The result is judged by
// what is left: true means nothing is pending, including when there was nothing to write, and
// false means the text could not be saved.
QCoro::Task<bool> NotesViewModel::flushPendingEdits(QString id)
{
    QPointer<NotesViewModel> self(this);
    cancelDebounce(id);
    if (!m_writeTasks.contains(id) && m_pendingEdits.contains(id))
        startWrite(id);
    // The shared pointer keeps the run alive while it is awaited, although the loop takes it out
    // of the map before finishing. It is null when there was nothing to write or the run ended
    // inside startWrite.
    const std::shared_ptr<NoteWriteRun> run = m_writeTasks.value(id);
    if (run && !run->done()) {
        auto ending = qCoro(run.get(), &NoteWriteRun::finished);
        co_await ending;
        if (!self)
            co_return false;
    }
    co_return !m_pendingEdits.contains(id);
}

QCoro::Task<bool> NotesViewModel::flushSelectedNote()
{
    if (!m_selectedNoteID)
        co_return true;
    QCoro::Task<bool> flushing = flushPendingEdits(*m_selectedNoteID);
    co_return co_await flushing;
}

QCoro::Task<bool> NotesViewModel::flushAllPendingEdits()
{
    QPointer<NotesViewModel> self(this);
    // The IDs are collected first because both maps change while the flushes are awaited. The set
    // also merges a note that is being written and has a pending edit.
    QSet<QString> ids(m_writeTasks.keyBegin(), m_writeTasks.keyEnd());
    for (auto it = m_pendingEdits.keyBegin(); it != m_pendingEdits.keyEnd(); ++it)
        ids.insert(*it);
    bool all = true;
    for (const QString &id : std::as_const(ids)) {
        QCoro::Task<bool> flushing = flushPendingEdits(id);
        const bool flushed = co_await flushing;
        if (!self)
            co_return false;
        // A failure does not end the loop; the remaining notes still get their chance to be
        // written. With no notes at all the answer is true.
        all = all && flushed;
    }
    co_return all;
}

// Repeats the write with the same text and base revision, so it is refused in a conflict, which
// the same base could not resolve.
void NotesViewModel::retrySave()
{
    if (!m_selectedNoteID || !m_pendingEdits.contains(*m_selectedNoteID) || m_saveState.isConflict())
        return;
    setSaveState(SaveState::of(SaveStateKind::Edited));
    startWrite(*m_selectedNoteID);
}

// Gives up the local text in favour of the stored one. A write in progress is awaited first, so
// its outcome cannot arrive after the document read here.
QCoro::Task<void> NotesViewModel::reloadFromDisk()
{
    QPointer<NotesViewModel> self(this);
    if (!m_selectedNoteID)
        co_return;
    const QString id = *m_selectedNoteID;
    cancelDebounce(id);
    const std::shared_ptr<NoteWriteRun> run = m_writeTasks.value(id);
    if (run && !run->done()) {
        auto ending = qCoro(run.get(), &NoteWriteRun::finished);
        co_await ending;
        if (!self)
            co_return;
    }
    std::optional<LocalNotesStoreError> failure;
    if (!folderID(id)) {
        failure = LocalNotesStoreError::of(LocalNotesStoreError::Kind::NoteNotFound);
    } else {
        QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> reading = m_store.note(id);
        auto document = co_await reading;
        if (!self)
            co_return;
        if (document) {
            // Only a successful read discards the edit; if reading fails, the user's text is still
            // pending and can be saved as a copy.
            m_pendingEdits.remove(id);
            journalPendingEdits();
            // The folder is taken from the stored document, which may have been moved since it was
            // opened, and the list is loaded to match.
            assign(m_selectedFolderID, std::optional<QString>(document->folderID), &NotesViewModel::selectionChanged);
            QCoro::Task<void> listing = loadNotes(document->folderID);
            co_await listing;
            if (!self)
                co_return;
            // Another note may have been opened meanwhile: only the note asked for is replaced.
            if (m_selectedNoteID == id) {
                showDocument(*document);
                setSaveState(SaveState());
            }
            setLoadError(std::nullopt);
            raiseReloadTick();
            co_return;
        }
        failure = document.error();
    }
    const QString message = failure->description();
    assign(m_editorState, EditorState{EditorStateKind::Ready, {}}, &NotesViewModel::selectionChanged);
    setSaveState(SaveState::failed(message, true));
    setLoadError(message);
}

// Saves the pending text as a new note and leaves the stored original as it is. It does nothing
// while a write for the note is running, since that write may yet succeed.
QCoro::Task<void> NotesViewModel::saveCopy()
{
    QPointer<NotesViewModel> self(this);
    if (!m_selectedNoteID || !m_pendingEdits.contains(*m_selectedNoteID) || m_writeTasks.contains(*m_selectedNoteID))
        co_return;
    const QString conflicting = *m_selectedNoteID;
    const PendingEdit edit = m_pendingEdits.value(conflicting);
    // Falls back to the first folder when none is selected; with no folders there is nowhere to
    // put the copy.
    std::optional<QString> folder = m_selectedFolderID;
    if (!folder && !m_folders.isEmpty())
        folder = m_folders.first().id;
    if (!folder)
        co_return;
    QCoro::Task<Result<LocalNotesStore::CreateResult, LocalNotesStoreError>> creating =
        m_store.createNote(newUuidText(), *folder, edit.bodyHTML, noteKind(conflicting));
    auto created = co_await creating;
    if (!self)
        co_return;
    if (!created) {
        setSaveState(SaveState::failed(created.error().description(), true));
        co_return;
    }
    const LocalNoteDocument document = created->document;
    QCoro::Task<void> indexing = m_index.upsert(document);
    co_await indexing;
    if (!self)
        co_return;
    upsertItem(NoteItem(document));
    countNotes(document.folderID, 1);
    // The copy exists by now, but the editor moves to it only if the same note is open with the
    // same text. If edit 8 was copied and edit 9 has arrived since, the newer text stays pending
    // on the original note.
    const auto still = m_pendingEdits.constFind(conflicting);
    if (m_selectedNoteID != conflicting || still == m_pendingEdits.cend() || still->sequence != edit.sequence)
        co_return;
    m_pendingEdits.remove(conflicting);
    journalPendingEdits();
    cancelDebounce(conflicting);
    ++m_documentLoadGeneration;
    assign(m_selectedNoteID, std::optional<QString>(document.id), &NotesViewModel::selectionChanged);
    showDocument(document);
    setSaveState(SaveState::saved(document.updatedAt));
    setLoadError(std::nullopt);
    raiseReloadTick();
}

// Flushes the open note before reloading and gives up if that fails, so opening it again cannot
// replace text that was never saved.
QCoro::Task<void> NotesViewModel::reloadKeepingSelection()
{
    QPointer<NotesViewModel> self(this);
    const std::optional<QString> selected = m_selectedNoteID;
    if (selected) {
        QCoro::Task<bool> flushing = flushPendingEdits(*selected);
        const bool flushed = co_await flushing;
        if (!self || !flushed)
            co_return;
    }
    QCoro::Task<void> reloading = reload();
    co_await reloading;
    if (!self || !selected || m_selectedNoteID != selected)
        co_return;
    // Searched in m_allNotes rather than m_notes, which holds just the shown folder. The selection
    // is cleared only after a load without error and with no pending edit: a list that failed to
    // load does not prove the note is gone.
    const bool listed = std::any_of(m_allNotes.cbegin(), m_allNotes.cend(),
                                    [&selected](const NoteItem &item) { return item.id == *selected; });
    if (!m_loadError && !listed && !m_pendingEdits.contains(*selected)) {
        clearNoteSelection();
        co_return;
    }
    QCoro::Task<void> opening = openNote(*selected);
    co_await opening;
}

void NotesViewModel::upsertItem(const NoteItem &item)
{
    scheduleCloudSync();
    QList<NoteItem> all = m_allNotes;
    const auto inAll = std::find_if(all.begin(), all.end(), [&item](const NoteItem &e) { return e.id == item.id; });
    if (inAll != all.end())
        *inAll = item;
    else
        all.append(item);
    assign(m_allNotes, std::move(all), &NotesViewModel::listsChanged);

    QList<NoteItem> shown = m_notes;
    // Taken out first and put back only if its folder is the one shown, so a note that moved
    // elsewhere disappears from the list.
    shown.removeIf([&item](const NoteItem &e) { return e.id == item.id; });
    if (m_selectedFolderID == item.folderID) {
        shown.append(item);
        std::sort(shown.begin(), shown.end(), notesInNoteOrder);
    }
    assign(m_notes, std::move(shown), &NotesViewModel::listsChanged);
}

// Tries the known folders, then the shown list, and for the open note the selected folder. Callers
// treat an empty result as NoteNotFound and do not ask the store.
std::optional<QString> NotesViewModel::folderID(const QString &noteID) const
{
    const auto known = m_knownFoldersByNoteID.constFind(noteID);
    if (known != m_knownFoldersByNoteID.cend())
        return *known;
    for (const NoteItem &item : m_notes) {
        if (item.id == noteID)
            return item.folderID;
    }
    if (m_selectedNoteID == noteID)
        return m_selectedFolderID;
    return std::nullopt;
}

} // namespace talvor
