/*
 * Loads folders and notes from the store, opens a note, and keeps the text search filled and
 * answered. reload takes a snapshot, replays the journal on the first successful load, settles the
 * folder selection and then lists that folder, while selectFolder and selectNote flush the open
 * note before they leave it. Other calls can run at every co_await, so loadDocument and the search
 * coroutines compare the counter they started with to the member and drop an outdated answer. A
 * search needs a filled index: without one the query is only stored, and runWarmUp searches for it
 * after filling.
 */
#include "notes/model/NotesViewModel.h"

#include "core/LocalizedText.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "notes/model/NoteWriteRun.h"
#include "notes/model/NotesNoteOrder.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>


#include <algorithm>

namespace talvor {
namespace {

// Only a stored false turns the switch off; a missing value and one that is not a boolean both
// count as on.
bool switchPreference(const UserDefaults &defaults)
{
    const std::optional<DefaultsValue> value = defaults.object(NotesViewModel::cloudSwitchKey);
    return !value || value->boolean().value_or(true);
}

} // namespace

// Both clock pointers in `options` are dereferenced here and must not be null, whereas a null
// `diagnostics` selects the shared center. A store without a directory gives the index an empty
// path.
NotesViewModel::NotesViewModel(LocalNotesStore &store, NotesCloudSyncing &cloud, UserDefaults &defaults,
                               Options options, QObject *parent)
    : QObject(parent), m_store(store), m_cloud(cloud), m_defaults(defaults), m_wallClock(*options.wallClock),
      m_diagnostics(options.diagnostics ? *options.diagnostics : DiagnosticsCenter::shared()),
      m_cloudEntitled(options.cloudEntitled),
      m_index(store.directoryPath() ? NoteTextIndex::pathFor(*store.directoryPath()) : QString()),
      m_timers(*options.timerClock), m_journal(store.directoryPath()),
      m_folderOrder(defaults.stringArray(orderKey).value_or(QStringList())),
      m_cloudSyncEnabled(switchPreference(defaults))
{
}

NotesViewModel::~NotesViewModel() = default;

void NotesViewModel::setLoadError(std::optional<QString> message)
{
    assign(m_loadError, std::move(message), &NotesViewModel::statusChanged);
}

void NotesViewModel::setSaveState(SaveState state)
{
    assign(m_saveState, std::move(state), &NotesViewModel::saveStateChanged);
}

void NotesViewModel::recordUse(DiagnosticOperation operation)
{
    m_diagnostics.recordFeatureUsed(DiagnosticFeature::Notes, operation, DiagnosticOutcome::Success);
}

void NotesViewModel::raiseReloadTick()
{
    // A counter rather than a flag, so that views notice a finished load even when it brought
    // equal content.
    ++m_reloadTick;
    Q_EMIT statusChanged();
}

void NotesViewModel::clearNoteSelection()
{
    // Makes a loadDocument still waiting for the store drop its answer, which would otherwise fill
    // the cleared editor.
    ++m_documentLoadGeneration;
    assign(m_selectedNoteID, std::optional<QString>(), &NotesViewModel::selectionChanged);
    m_selectedRevision.reset();
    assign(m_body, QString(), &NotesViewModel::selectionChanged);
    assign(m_editorState, EditorState(), &NotesViewModel::selectionChanged);
    setSaveState(SaveState());
}

void NotesViewModel::showDocument(const LocalNoteDocument &document)
{
    assign(m_selectedFolderID, std::optional<QString>(document.folderID), &NotesViewModel::selectionChanged);
    m_knownFoldersByNoteID.insert(document.id, document.folderID);
    // Set before the body is assigned, so that whoever handles its signal reads the revision that
    // belongs to the new text.
    m_selectedRevision = document.revision;
    assign(m_body, document.bodyHTML, &NotesViewModel::selectionChanged);
    assign(m_editorState, EditorState{EditorStateKind::Ready, {}}, &NotesViewModel::selectionChanged);
}

// m_allNotes and the selected folder keep their values.
void NotesViewModel::failLoading(const QString &message)
{
    assign(m_folders, QList<NoteFolder>(), &NotesViewModel::listsChanged);
    assign(m_notes, QList<NoteItem>(), &NotesViewModel::listsChanged);
    clearNoteSelection();
    setLoadError(message);
}

void NotesViewModel::setNotes(const QList<LocalNoteDocument> &documents)
{
    QList<NoteItem> items;
    items.reserve(documents.size());
    for (const LocalNoteDocument &document : documents) {
        items.append(NoteItem(document));
        // Entries are only added or replaced here, so the folders of notes from lists shown
        // earlier stay known.
        m_knownFoldersByNoteID.insert(document.id, document.folderID);
    }
    std::sort(items.begin(), items.end(), notesInNoteOrder);
    assign(m_notes, std::move(items), &NotesViewModel::listsChanged);
}

QList<NoteFolder> NotesViewModel::orderedFolders(const QList<NoteFolder> &folders) const
{
    QHash<QString, qsizetype> positions;
    // If the preference names an id twice, its last position counts.
    for (qsizetype i = 0; i < m_folderOrder.size(); ++i)
        positions.insert(m_folderOrder[i], i);
    QList<NoteFolder> ordered = folders;
    std::stable_sort(ordered.begin(), ordered.end(), [&positions](const NoteFolder &a, const NoteFolder &b) {
        // A folder missing from the order gets the position after the last one, and the stable
        // sort keeps such folders as given. With the order B, A the folders A, C, B become B, A,
        // C.
        return positions.value(a.id, positions.size()) < positions.value(b.id, positions.size());
    });
    return ordered;
}

QCoro::Task<void> NotesViewModel::reload()
{
    // The model can be destroyed while a coroutine waits. The QPointer then turns null, and the
    // coroutine must return without touching a member.
    QPointer<NotesViewModel> self(this);
    assign(m_loading, true, &NotesViewModel::statusChanged);
    setLoadError(std::nullopt);
    auto snapshot = co_await m_store.snapshot();
    if (!self)
        co_return;
    if (!snapshot) {
        failLoading(snapshot.error().description());
        raiseReloadTick();
        assign(m_loading, false, &NotesViewModel::statusChanged);
        co_return;
    }
    assign(m_folders, orderedFolders(snapshot->folders), &NotesViewModel::listsChanged);
    assign(m_accounts, QStringList{localAccount}, &NotesViewModel::listsChanged);
    QList<NoteItem> all;
    all.reserve(snapshot->notes.size());
    for (const LocalNoteDocument &document : std::as_const(snapshot->notes))
        all.append(NoteItem(document));
    assign(m_allNotes, std::move(all), &NotesViewModel::listsChanged);
    if (!m_journalReplayed) {
        // Set before the wait, so that a second reload arriving during the replay does not write
        // the journaled text twice. A reload whose snapshot failed never gets here and leaves the
        // replay to the next one.
        m_journalReplayed = true;
        QCoro::Task<void> replaying = replayJournal(snapshot->notes, snapshot->folders);
        co_await replaying;
        if (!self)
            co_return;
    }
    // Comes after the replay, which may leave a notice of its own in m_journalNotice.
    showRecoveryNotice(snapshot->recoveredFromBackup);
    const bool kept = m_selectedFolderID && std::any_of(m_folders.begin(), m_folders.end(), [this](const NoteFolder &f) {
                          return f.id == *m_selectedFolderID;
                      });
    // A selected folder that no longer exists gives way to the first in the user's order, or to
    // none when there are no folders.
    if (!kept)
        assign(m_selectedFolderID, m_folders.isEmpty() ? std::nullopt : std::optional<QString>(m_folders.first().id),
               &NotesViewModel::selectionChanged);
    if (!m_selectedFolderID) {
        assign(m_notes, QList<NoteItem>(), &NotesViewModel::listsChanged);
        clearNoteSelection();
    } else {
        auto documents = co_await m_store.notes(*m_selectedFolderID);
        if (!self)
            co_return;
        if (documents)
            setNotes(*documents);
        else
            failLoading(documents.error().description());
    }
    raiseReloadTick();
    assign(m_loading, false, &NotesViewModel::statusChanged);
}

QCoro::Task<void> NotesViewModel::loadNotes(QString folderID)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<Result<QList<LocalNoteDocument>, LocalNotesStoreError>> reading = m_store.notes(folderID);
    auto documents = co_await reading;
    if (!self)
        co_return;
    if (documents) {
        setNotes(*documents);
        setLoadError(std::nullopt);
    } else {
        // Milder than failLoading: the folders and the note selection stay, and only the list is
        // emptied.
        assign(m_notes, QList<NoteItem>(), &NotesViewModel::listsChanged);
        setLoadError(documents.error().description());
    }
    raiseReloadTick();
}

QCoro::Task<void> NotesViewModel::selectFolder(QString id)
{
    QPointer<NotesViewModel> self(this);
    // Choosing the current folder again neither flushes nor clears the open note.
    if (m_selectedFolderID == id)
        co_return;
    QCoro::Task<bool> leaving = flushSelectedNote();
    const bool left = co_await leaving;
    if (!self || !left)
        co_return;
    assign(m_selectedFolderID, std::optional<QString>(id), &NotesViewModel::selectionChanged);
    clearNoteSelection();
    QCoro::Task<void> listing = loadNotes(std::move(id));
    co_await listing;
}

QCoro::Task<void> NotesViewModel::selectNote(NoteItem item)
{
    QPointer<NotesViewModel> self(this);
    QCoro::Task<bool> leaving = flushSelectedNote();
    const bool left = co_await leaving;
    if (!self || !left)
        co_return;
    assign(m_selectedFolderID, std::optional<QString>(item.folderID), &NotesViewModel::selectionChanged);
    // Counted after the flush, so a selection refused because the text could not be written is not
    // recorded as an opening.
    recordUse(DiagnosticOperation::Open);
    QCoro::Task<void> loading = loadDocument(item.id);
    co_await loading;
}

// Does not flush, so a caller that leaves an open note writes its text first, as selectNote does.
QCoro::Task<void> NotesViewModel::loadDocument(QString noteID)
{
    QPointer<NotesViewModel> self(this);
    const quint64 generation = ++m_documentLoadGeneration;
    assign(m_selectedNoteID, std::optional<QString>(noteID), &NotesViewModel::selectionChanged);
    m_selectedRevision.reset();
    assign(m_body, QString(), &NotesViewModel::selectionChanged);
    setSaveState(SaveState());
    assign(m_editorState, EditorState{EditorStateKind::Loading, {}}, &NotesViewModel::selectionChanged);
    raiseReloadTick();
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> reading = m_store.note(noteID);
    auto document = co_await reading;
    // The id alone would not do: when the same note is loaded twice, both answers carry it, and
    // only the later generation may fill the editor.
    if (!self || m_documentLoadGeneration != generation || m_selectedNoteID != noteID)
        co_return;
    if (document) {
        showDocument(*document);
        setLoadError(std::nullopt);
    } else {
        const QString message = document.error().description();
        // The note stays selected, so the failure shows in its editor.
        assign(m_editorState, EditorState{EditorStateKind::Failed, message}, &NotesViewModel::selectionChanged);
        setLoadError(message);
    }
    raiseReloadTick();
}

QCoro::Task<bool> NotesViewModel::fillIndex(quint64 generation, bool checkGeneration)
{
    QPointer<NotesViewModel> self(this);
    // Search hits carry folder names taken from m_folders, so the folders are loaded before the
    // index.
    if (m_folders.isEmpty()) {
        co_await reload();
        if (!self || (checkGeneration && generation != m_searchCacheGeneration))
            co_return false;
    }
    auto documents = co_await m_store.allNotes();
    if (!self)
        co_return false;
    if (!documents) {
        setLoadError(documents.error().description());
        co_return false;
    }
    // resetSearchIndex raises the generation. A warm-up begun before it must neither refill the
    // emptied index nor mark it ready.
    if (checkGeneration && generation != m_searchCacheGeneration)
        co_return false;
    co_await m_index.rebuild(std::move(*documents));
    if (!self || (checkGeneration && generation != m_searchCacheGeneration))
        co_return false;
    m_searchIndexReady = true;
    co_return true;
}

void NotesViewModel::warmSearchIndex()
{
    if (m_searchIndexReady || m_indexWarming)
        return;
    // Not awaited. A QCoro task runs at once up to its first suspension, so m_indexWarming is
    // already true when this returns and a second call stops at the test above.
    runWarmUp(++m_warmID, m_searchCacheGeneration);
}

QCoro::Task<void> NotesViewModel::runWarmUp(quint64 warmID, quint64 generation)
{
    QPointer<NotesViewModel> self(this);
    assign(m_indexWarming, true, &NotesViewModel::searchChanged);
    const bool filled = co_await fillIndex(generation, true);
    if (!self)
        co_return;
    // The search typed meanwhile runs while the notice still stands, so that its results take
    // the notice's place at once, with no "Nothing found" between.
    if (filled && warmID == m_warmID && !m_notesSearchQuery.trimmed().isEmpty()) {
        co_await search(m_notesSearchQuery);
        if (!self)
            co_return;
    }
    // After a reset the flag is already cleared, or belongs to a newer warm-up, so this run must
    // leave it alone.
    if (warmID != m_warmID)
        co_return;
    assign(m_indexWarming, false, &NotesViewModel::searchChanged);
    // The texts were lost again during that search: fill them once more.
    if (filled && !m_searchIndexReady && !m_notesSearchQuery.trimmed().isEmpty())
        warmSearchIndex();
}

QCoro::Task<QList<NotesSearchEntry>> NotesViewModel::prepareSearchIndex()
{
    QPointer<NotesViewModel> self(this);
    if (!m_searchIndexReady) {
        // Passes false, so a reset in the meantime does not stop this filling. Its result is not
        // looked at; a store failure shows in m_loadError, and the entries returned are those the
        // index holds.
        co_await fillIndex(m_searchCacheGeneration, false);
        if (!self)
            co_return {};
    }
    co_await m_index.removeLegacyIndexFile();
    co_return co_await m_index.allEntries();
}

QCoro::Task<void> NotesViewModel::search(QString query)
{
    const QString trimmed = query.trimmed();
    // An index still to fill begins filling before the query is shown, so that the query is
    // never shown as searched with nothing found.
    if (!trimmed.isEmpty() && !m_searchIndexReady)
        warmSearchIndex();
    // Kept as typed, blanks included, while the search uses the trimmed form: " tea " is stored
    // and "tea" is searched.
    assign(m_notesSearchQuery, query, &NotesViewModel::searchChanged);
    if (trimmed.isEmpty()) {
        m_notesResults.clear();
        Q_EMIT searchChanged();
        // m_searchID need not be raised: a search still running finds the trimmed query blank,
        // unlike its own, and drops its hits.
        co_return;
    }
    // The stored query is not lost, because runWarmUp searches for it once the index is filled.
    if (!m_searchIndexReady)
        co_return;
    QHash<QString, QString> folderNames;
    for (const NoteFolder &folder : std::as_const(m_folders))
        folderNames.insert(folder.id, folder.name);
    co_await runSearch(++m_searchID, trimmed, std::move(folderNames), m_searchCacheGeneration);
}

QCoro::Task<void> NotesViewModel::runSearch(quint64 searchID, QString query, QHash<QString, QString> folderNames,
                                            quint64 generation)
{
    QPointer<NotesViewModel> self(this);
    NoteSearchResult found = co_await m_index.search(query, std::move(folderNames));
    // Hits are dropped when a newer search began, the index was reset, or the query was changed
    // without starting a new search, as happens with a blank one.
    if (!self || searchID != m_searchID || generation != m_searchCacheGeneration ||
        m_notesSearchQuery.trimmed() != query)
        co_return;
    if (found.indexLost) {
        // The texts were made anew: fill them again and search once they are back.
        m_searchIndexReady = false;
        // Does nothing when this search was started by runWarmUp, since m_indexWarming is still
        // true then; runWarmUp sees the lost readiness and starts the refill itself.
        warmSearchIndex();
    }
    m_notesResults = std::move(found.hits);
    Q_EMIT searchChanged();
}

void NotesViewModel::clearSearch()
{
    // Invalidates a running search, whose hits would otherwise appear in the emptied field. The
    // index stays ready for the next query.
    ++m_searchID;
    assign(m_notesSearchQuery, QString(), &NotesViewModel::searchChanged);
    m_notesResults.clear();
    Q_EMIT searchChanged();
}

QCoro::Task<void> NotesViewModel::resetSearchIndex()
{
    // The counters go up before anything else, so that a warm-up or search now waiting finds
    // itself outdated when it resumes.
    ++m_searchCacheGeneration;
    ++m_warmID;
    ++m_searchID;
    // Has to happen here, because the cancelled runWarmUp returns without clearing the flag, and
    // warmSearchIndex would then refuse to start again.
    assign(m_indexWarming, false, &NotesViewModel::searchChanged);
    assign(m_notesSearchQuery, QString(), &NotesViewModel::searchChanged);
    m_notesResults.clear();
    Q_EMIT searchChanged();
    m_searchIndexReady = false;
    // The only wait comes last, so the caller already sees the empty search state when this first
    // suspends, and no member is touched afterwards.
    co_await m_index.removeAll();
}

} // namespace talvor
