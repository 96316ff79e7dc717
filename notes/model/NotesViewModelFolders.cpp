// The operations that change the structure of the notes: new notes and folders, renaming,
// the user's folder order, moving notes, the trash.

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "notes/model/NotesViewModel.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>

#include <tuple>

#include <algorithm>

namespace talvor {

// Flushes the open note, creates a note in the store, then brings the list, the folder's count,
// the search index, the selection and the editor into line with it, in that order. It gives up
// quietly when the flush fails or when no folder exists even after a reload; a store failure goes
// to setLoadError().
QCoro::Task<void> NotesViewModel::createNewNote()
{
    // The model can be destroyed while a coroutine is suspended. self then turns null, whereas
    // this would dangle, so self is tested after a co_await before a member is touched. The other
    // coroutines in this file follow the same pattern.
    QPointer<NotesViewModel> self(this);
    QCoro::Task<bool> leaving = flushSelectedNote();
    const bool left = co_await leaving;
    if (!self || !left)
        co_return;
    // The selected folder wins, then the first one in the list. It is a lambda because it is asked
    // twice: a model that has not loaded its folders yet may have none to offer until reload() has
    // run.
    auto chosenFolder = [this]() -> std::optional<QString> {
        if (m_selectedFolderID)
            return m_selectedFolderID;
        return m_folders.isEmpty() ? std::nullopt : std::optional<QString>(m_folders.first().id);
    };
    std::optional<QString> folder = chosenFolder();
    if (!folder) {
        QCoro::Task<void> reloading = reload();
        co_await reloading;
        if (!self)
            co_return;
        folder = chosenFolder();
        if (!folder)
            co_return;
    }
    const QString body =
        QStringLiteral("<div>") + localized(u"Новая заметка", u"New note") + QStringLiteral("</div>");
    QCoro::Task<Result<LocalNotesStore::CreateResult, LocalNotesStoreError>> creating =
        m_store.createNote(newUuidText(), *folder, body, NoteKind::Note);
    auto created = co_await creating;
    if (!self)
        co_return;
    if (!created) {
        setLoadError(created.error().description());
        co_return;
    }
    const LocalNoteDocument document = created->document;
    m_knownFoldersByNoteID.insert(document.id, document.folderID);
    // List and count change before the index is awaited, so the new note can show without waiting
    // for the indexing.
    upsertItem(NoteItem(document));
    countNotes(document.folderID, 1);
    QCoro::Task<void> indexing = m_index.upsert(document);
    co_await indexing;
    if (!self)
        co_return;
    assign(m_selectedFolderID, std::optional<QString>(document.folderID), &NotesViewModel::selectionChanged);
    QCoro::Task<void> listing = loadNotes(document.folderID);
    co_await listing;
    if (!self)
        co_return;
    QCoro::Task<void> loading = loadDocument(document.id);
    co_await loading;
    if (self)
        recordUse(DiagnosticOperation::CreateItem);
}

// Adjusts the shown count in memory without asking the store. The count stops at 0: a noteCount of
// 0 with a change of -1 stays 0. A folderID that is not in the list changes no count.
void NotesViewModel::countNotes(const QString &folderID, int change)
{
    QList<NoteFolder> folders = m_folders;
    for (NoteFolder &counted : folders) {
        if (counted.id == folderID)
            counted.noteCount = std::max<qint64>(0, counted.noteCount + change);
    }
    assign(m_folders, std::move(folders), &NotesViewModel::listsChanged);
}

// Takes the order from m_folders as it stands, so a caller assigns the rearranged list first, as
// moveFolder() does.
void NotesViewModel::saveFolderOrder()
{
    QStringList order;
    order.reserve(m_folders.size());
    for (const NoteFolder &folder : std::as_const(m_folders))
        order.append(folder.id);
    m_folderOrder = order;
    // A preference that cannot be written keeps the order for this run; the defaults store
    // reports its own problem.
    std::ignore = m_defaults.set(orderKey, order);
}

// Puts the dragged folder directly before the target. With A, B, C, dragging C onto A gives C, A,
// B, and dragging A onto C gives B, A, C. Equal or unknown ids change nothing.
void NotesViewModel::moveFolder(const QString &draggedID, const QString &targetID)
{
    if (draggedID == targetID)
        return;
    QList<NoteFolder> folders = m_folders;
    const auto dragged =
        std::find_if(folders.begin(), folders.end(), [&draggedID](const NoteFolder &f) { return f.id == draggedID; });
    if (dragged == folders.end())
        return;
    // Copied out first, because erase() invalidates the iterator. The target is searched for only
    // after the erase, for the same reason. This all happens on a local copy, so an unknown target
    // leaves m_folders whole.
    const NoteFolder moving = *dragged;
    folders.erase(dragged);
    const auto target =
        std::find_if(folders.begin(), folders.end(), [&targetID](const NoteFolder &f) { return f.id == targetID; });
    if (target == folders.end())
        return;
    folders.insert(target, moving);
    assign(m_folders, std::move(folders), &NotesViewModel::listsChanged);
    saveFolderOrder();
    raiseReloadTick();
}

// Creates the folder, puts it first in the order, reloads and selects it. A name that is blank
// after trimming is ignored without an error.
QCoro::Task<void> NotesViewModel::createFolder(QString name)
{
    QPointer<NotesViewModel> self(this);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QCoro::Task<Result<NoteFolder, LocalNotesStoreError>> creating = m_store.createFolder(trimmed);
    auto created = co_await creating;
    if (!self)
        co_return;
    if (!created) {
        setLoadError(created.error().description());
        co_return;
    }
    scheduleCloudSync();
    // With an order of B, C and a new folder A the result is A, B, C; the comparison keeps the new
    // id from being listed twice. m_folderOrder is set before reload(), so the new order is
    // already in place when the reload runs.
    QStringList order{created->id};
    for (const QString &id : std::as_const(m_folderOrder)) {
        if (id != created->id)
            order.append(id);
    }
    m_folderOrder = order;
    std::ignore = m_defaults.set(orderKey, order);
    QCoro::Task<void> reloading = reload();
    co_await reloading;
    if (!self)
        co_return;
    QCoro::Task<void> selecting = selectFolder(created->id);
    co_await selecting;
    if (self)
        setLoadError(std::nullopt);
}

// Only the name changes. The folder order and the selection hold ids, so they need no update here,
// and reload() is what refreshes the lists.
QCoro::Task<void> NotesViewModel::renameFolder(QString id, QString name)
{
    QPointer<NotesViewModel> self(this);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QCoro::Task<Result<void, LocalNotesStoreError>> renaming = m_store.renameFolder(id, trimmed);
    auto renamed = co_await renaming;
    if (!self)
        co_return;
    if (!renamed) {
        setLoadError(renamed.error().description());
        co_return;
    }
    scheduleCloudSync();
    QCoro::Task<void> reloading = reload();
    co_await reloading;
    if (self)
        setLoadError(std::nullopt);
}

// Returns true once the store has moved the note and the selection has followed it. False covers
// an unchanged folder, a failed flush, a store error and the end of the model; in that last case
// the store may already have moved the note. The parameters are taken by value because they are
// used after suspensions.
QCoro::Task<bool> NotesViewModel::moveNote(NoteItem item, QString folderID)
{
    QPointer<NotesViewModel> self(this);
    if (item.folderID == folderID)
        co_return false;
    // The note in the editor is flushed even when a different one is being moved, because
    // loadDocument() below loads the moved note in its place.
    QCoro::Task<bool> leaving = flushSelectedNote();
    const bool left = co_await leaving;
    if (!self || !left)
        co_return false;
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> moving = m_store.moveNote(item.id, folderID);
    auto moved = co_await moving;
    if (!self)
        co_return false;
    if (!moved) {
        setLoadError(moved.error().description());
        co_return false;
    }
    scheduleCloudSync();
    m_knownFoldersByNoteID.insert(item.id, folderID);
    assign(m_selectedFolderID, std::optional<QString>(folderID), &NotesViewModel::selectionChanged);
    QCoro::Task<void> reloading = reload();
    co_await reloading;
    if (!self)
        co_return false;
    QCoro::Task<void> listing = loadNotes(folderID);
    co_await listing;
    if (!self)
        co_return false;
    QCoro::Task<void> loading = loadDocument(item.id);
    co_await loading;
    if (!self)
        co_return false;
    setLoadError(std::nullopt);
    co_return true;
}

QCoro::Task<void> NotesViewModel::deleteNote(NoteItem item)
{
    QPointer<NotesViewModel> self(this);
    // An open note may hold typing that is not stored yet. It is flushed first so that the typing
    // goes to the trash with the note; if the flush fails, the note is not trashed.
    const bool open = m_selectedNoteID == item.id;
    if (open) {
        QCoro::Task<bool> flushing = flushPendingEdits(item.id);
        const bool flushed = co_await flushing;
        if (!self || !flushed)
            co_return;
    }
    QCoro::Task<Result<void, LocalNotesStoreError>> trashing = m_store.trashNote(item.id, m_wallClock.now());
    auto trashed = co_await trashing;
    if (!self)
        co_return;
    if (!trashed) {
        setLoadError(trashed.error().description());
        co_return;
    }
    QCoro::Task<void> refreshing = refreshTrash();
    co_await refreshing;
    if (!self)
        co_return;
    scheduleCloudSync();
    QList<NoteItem> all = m_allNotes;
    all.removeIf([&item](const NoteItem &e) { return e.id == item.id; });
    assign(m_allNotes, std::move(all), &NotesViewModel::listsChanged);
    // The timer, the pending edit and the journal entry must all go. An edit left in the journal
    // would find no stored note at the next start, and replayJournal() would turn it into a new
    // note.
    cancelDebounce(item.id);
    m_pendingEdits.remove(item.id);
    journalPendingEdits();
    // Looked up before the map entry is removed. The folder in the caller's item is the fallback
    // when the lookup finds none.
    const std::optional<QString> folder = folderID(item.id);
    m_knownFoldersByNoteID.remove(item.id);
    // The folder's count shows the note gone at once, with the list.
    countNotes(folder.value_or(item.folderID), -1);
    QCoro::Task<void> unindexing = m_index.remove(item.id);
    co_await unindexing;
    if (!self)
        co_return;
    // Compared afresh instead of reusing open, since the selection may have moved to another note
    // during the awaits.
    if (m_selectedNoteID == item.id)
        clearNoteSelection();
    QCoro::Task<void> listing = loadNotes(folder.value_or(item.folderID));
    co_await listing;
    if (!self)
        co_return;
    setLoadError(std::nullopt);
    recordUse(DiagnosticOperation::DeleteItem);
}

// Purging and listing are one store call: what it returns becomes the shown trash. On failure the
// previous list stays.
QCoro::Task<void> NotesViewModel::refreshTrash()
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<Result<QList<NoteTrashRecord>, LocalNotesStoreError>> purging =
        m_store.purgeExpiredTrash(m_wallClock.now());
    auto shown = co_await purging;
    if (!self)
        co_return;
    if (!shown) {
        setLoadError(shown.error().description());
        co_return;
    }
    assign(m_deletedNotes, std::move(shown).value(), &NotesViewModel::trashChanged);
}

// The store restores first; then the trash, the note lists and the search index are rebuilt from
// it, not patched entry by entry as in deleteNote().
QCoro::Task<void> NotesViewModel::restoreTrashedNote(NoteTrashRecord record)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> restoring =
        m_store.restoreTrashedNote(record.id, m_wallClock.now());
    auto restored = co_await restoring;
    if (!self)
        co_return;
    if (!restored) {
        setLoadError(restored.error().description());
        co_return;
    }
    QCoro::Task<void> refreshing = refreshTrash();
    co_await refreshing;
    if (!self)
        co_return;
    QCoro::Task<void> reloading = reloadKeepingSelection();
    co_await reloading;
    if (!self)
        co_return;
    QCoro::Task<void> resetting = resetSearchIndex();
    co_await resetting;
    if (self)
        scheduleCloudSync();
}

} // namespace talvor
