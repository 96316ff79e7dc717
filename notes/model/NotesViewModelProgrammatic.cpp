// The operations other parts of the program call to create, update, read and open notes
// without the notes views. Only openNote changes the selection.

#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

namespace talvor {
namespace {

QString createFolderFirstText()
{
    return localized(u"Сначала создайте папку для заметок.", u"Create a notes folder first.");
}

// Links to notes of another notes application carry this prefix; this store never holds them.
constexpr QStringView foreignNotePrefix = u"x-coredata:";

QString foreignNoteText()
{
    return localized(u"Это ссылка на заметку другого приложения. Оригинал остаётся там; он не переносился и не "
                     u"удалялся.",
                     u"This is a link to a note of another notes app. The original remains there; it was not moved "
                     u"or deleted.");
}

} // namespace

// Creates a note without touching the selection or the editor. Errors are returned to the caller
// and not shown, which is left to createNote(). Unavailable is also the answer when the model is
// destroyed during an await, even if the store has already created the note by then.
QCoro::Task<Result<NotesViewModel::ProgrammaticCreateResult, LocalNotesStoreError>>
NotesViewModel::createNoteProgrammatically(QString bodyHTML, std::optional<QString> folderID,
                                           std::optional<QString> noteID, NoteKind kind)
{
    QPointer<NotesViewModel> self(this);
    if (m_folders.isEmpty()) {
        QCoro::Task<void> reloading = reload();
        co_await reloading;
        if (!self)
            co_return Failure{LocalNotesStoreError::of(LocalNotesStoreError::Kind::Unavailable)};
    }
    // The caller's folder comes first, then the selected one, then the first in the list. A folder
    // named by the caller is not checked here; the store decides on it.
    std::optional<QString> folder = folderID ? folderID : m_selectedFolderID;
    if (!folder && !m_folders.isEmpty())
        folder = m_folders.first().id;
    if (!folder)
        co_return Failure{LocalNotesStoreError::of(LocalNotesStoreError::Kind::FolderNotFound)};
    QCoro::Task<Result<LocalNotesStore::CreateResult, LocalNotesStoreError>> creating =
        m_store.createNote(noteID.value_or(newUuidText()), *folder, std::move(bodyHTML), kind);
    auto created = co_await creating;
    if (!self)
        co_return Failure{LocalNotesStoreError::of(LocalNotesStoreError::Kind::Unavailable)};
    if (!created)
        co_return Failure{created.error()};
    const LocalNoteDocument document = created->document;
    m_knownFoldersByNoteID.insert(document.id, document.folderID);
    QCoro::Task<void> indexing = m_index.upsert(document);
    co_await indexing;
    if (!self)
        co_return Failure{LocalNotesStoreError::of(LocalNotesStoreError::Kind::Unavailable)};
    upsertItem(NoteItem(document));
    // A caller may pass the id of a note that already exists. The store then reports created as
    // false, and counting it again would make the folder's number too high.
    if (created->created)
        countNotes(document.folderID, 1);
    setLoadError(std::nullopt);
    raiseReloadTick();
    co_return ProgrammaticCreateResult{document, created->created};
}

// The variant for callers that need just the ids: it has a fresh id generated, shows a failure
// through setLoadError() and returns nullopt. A missing folder gets its own text, because the user
// can act on it by creating one.
QCoro::Task<std::optional<NotesViewModel::CreatedNote>>
NotesViewModel::createNote(QString bodyHTML, std::optional<QString> folderID, NoteKind kind)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<Result<ProgrammaticCreateResult, LocalNotesStoreError>> creating =
        createNoteProgrammatically(std::move(bodyHTML), std::move(folderID), std::nullopt, kind);
    auto created = co_await creating;
    if (!self)
        co_return std::nullopt;
    if (!created) {
        setLoadError(created.error().kind == LocalNotesStoreError::Kind::FolderNotFound
                         ? createFolderFirstText()
                         : created.error().description());
        co_return std::nullopt;
    }
    co_return CreatedNote{created->document.id, created->document.folderID};
}

// Replaces the body on condition of expectedRevision. Pending typing is flushed first, so it
// cannot be written over the new body later. That flush may itself change the revision, which is
// why a caller does well to take the number from savedRevision().
QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>>
NotesViewModel::updateNote(QString id, QString bodyHTML, quint64 expectedRevision)
{
    QPointer<NotesViewModel> self(this);
    const LocalNotesStoreError gone = LocalNotesStoreError::of(LocalNotesStoreError::Kind::Unavailable);
    QCoro::Task<bool> flushing = flushPendingEdits(id);
    const bool flushed = co_await flushing;
    if (!self)
        co_return Failure{gone};
    // The typing could not be stored, so the new body is not written over it. The caller sees
    // ChangedExternally whatever stopped the flush.
    if (!flushed)
        co_return Failure{LocalNotesStoreError::of(LocalNotesStoreError::Kind::ChangedExternally)};
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> writing =
        m_store.updateNote(id, std::move(bodyHTML), expectedRevision);
    auto written = co_await writing;
    if (!self)
        co_return Failure{gone};
    if (!written) {
        const LocalNotesStoreError error = written.error();
        setLoadError(error.description());
        // The save state belongs to the note in the editor, so a failed write to another note must
        // not alter it. The selection is read here, after the awaits, because it may have changed
        // meanwhile.
        if (m_selectedNoteID == id)
            setSaveState(SaveState::failed(error.description(), locksTheEditor(error)));
        co_return Failure{error};
    }
    const LocalNoteDocument document = std::move(written).value();
    QCoro::Task<void> indexing = m_index.upsert(document);
    co_await indexing;
    if (!self)
        co_return Failure{gone};
    upsertItem(NoteItem(document));
    // If the updated note is open, the editor has to take over the new body and revision;
    // otherwise it would go on showing the old text.
    if (m_selectedNoteID == id) {
        showDocument(document);
        setSaveState(SaveState::saved(document.updatedAt));
    }
    setLoadError(std::nullopt);
    raiseReloadTick();
    co_return document;
}

// Flushes before reading, so the number covers typing that was still pending. nullopt stands for a
// failed flush, a failed read and a destroyed model alike.
QCoro::Task<std::optional<quint64>> NotesViewModel::savedRevision(QString id)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<bool> flushing = flushPendingEdits(id);
    const bool flushed = co_await flushing;
    if (!self || !flushed)
        co_return std::nullopt;
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> reading = m_store.note(id);
    auto document = co_await reading;
    if (!document)
        co_return std::nullopt;
    co_return document->revision;
}

// Reads the store without flushing, so typing still pending is not in the result. A note that does
// not exist is a success with an empty optional; other errors come back as Failure. No QPointer is
// needed, because no member is used after the await.
QCoro::Task<Result<std::optional<LocalNoteDocument>, LocalNotesStoreError>> NotesViewModel::storedDocument(QString id)
{
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> reading = m_store.note(id);
    auto document = co_await reading;
    if (document)
        co_return std::optional<LocalNoteDocument>(std::move(document).value());
    if (document.error().kind == LocalNotesStoreError::Kind::NoteNotFound)
        co_return std::optional<LocalNoteDocument>();
    co_return Failure{document.error()};
}

// Selects the note's folder and lists it before loading the note itself. If the open note cannot
// be flushed, nothing changes and no message is set here.
QCoro::Task<void> NotesViewModel::openNote(QString id)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<bool> leaving = flushSelectedNote();
    const bool left = co_await leaving;
    if (!self || !left)
        co_return;
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> reading = m_store.note(id);
    auto document = co_await reading;
    if (!self)
        co_return;
    if (!document) {
        // The prefix matters only after the lookup has failed; it just picks a clearer message
        // than the store's own.
        const QString message =
            id.startsWith(foreignNotePrefix) ? foreignNoteText() : document.error().description();
        setLoadError(message);
        assign(m_editorState, EditorState{EditorStateKind::Failed, message}, &NotesViewModel::selectionChanged);
        co_return;
    }
    assign(m_selectedFolderID, std::optional<QString>(document->folderID), &NotesViewModel::selectionChanged);
    QCoro::Task<void> listing = loadNotes(document->folderID);
    co_await listing;
    if (!self)
        co_return;
    QCoro::Task<void> loading = loadDocument(id);
    co_await loading;
}

// Searches the loaded list, not the store. An id that is not listed and a note without a recorded
// kind both count as NoteKind::Note.
NoteKind NotesViewModel::noteKind(const QString &id) const
{
    for (const NoteItem &item : m_allNotes) {
        if (item.id == id)
            return item.documentKind.value_or(NoteKind::Note);
    }
    return NoteKind::Note;
}

} // namespace talvor
