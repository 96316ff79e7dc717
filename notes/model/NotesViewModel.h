#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NotesSearchIndex.h"
#include "notes/store/LocalNotesStore.h"
#include "notes/sync/NotesCloudSyncing.h"
#include "notes/model/NoteEditJournal.h"
#include "notes/model/NotesDueTimers.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace talvor {

class DiagnosticsCenter;
class NoteWriteRun;
class UserDefaults;

// What the notes model measures its waits and dates with, and what it reports to.
struct NotesViewModelOptions {
    // Measures the editor's and the sync's waits; outlives the model.
    const Clock *timerClock = &Clock::monotonic();
    // Dates deletions and trash expiry; outlives the model.
    const Clock *wallClock = &Clock::system();
    // None: the program's own.
    DiagnosticsCenter *diagnostics = nullptr;
    // Whether the running program may use the cloud at all.
    bool cloudEntitled = true;
};

// The state of the notes workspace: folders and notes, the selection and the open document
// with its save state, the search, the trash and the cloud switch with its status. It lives
// on the main thread and reaches the notes only through the store, the search index and the
// sync engine, which it awaits; generation counters and sequences keep a late answer from
// replacing a newer one. Each group of properties has one signal, emitted only when a value of
// the group changed (the search results and the cloud status on every assignment).
//
// Typed text is never dropped silently: the editor's text waits 0.7 s as a pending edit, is
// written naming the revision it was based on, and every operation that leaves the open note
// or hands the file to somebody else writes it first and stops when that fails. Pending edits
// are also kept in a journal beside the notes file; the first reload writes what a killed run
// left there, onto its note when that is unchanged, else as a note of its own.
class NotesViewModel : public QObject {
    Q_OBJECT

public:
    enum class EditorStateKind { NoSelection, Loading, Ready, Failed };
    struct EditorState {
        EditorStateKind kind = EditorStateKind::NoSelection;
        // The message of Failed.
        QString message;
        bool operator==(const EditorState &) const = default;
    };

    enum class SaveStateKind { Saved, Failed, Idle, Edited, Saving };
    struct SaveState {
        SaveStateKind kind = SaveStateKind::Idle;
        // Saved: the stored update time of the note.
        Date savedAt;
        // Failed: the error's text, and whether it locks the editor until the user chooses
        // "Save a copy" or "Reload from disk".
        QString message;
        bool conflict = false;

        static SaveState saved(Date at) { return {SaveStateKind::Saved, at, {}, false}; }
        static SaveState failed(QString message, bool conflict)
        {
            return {SaveStateKind::Failed, {}, std::move(message), conflict};
        }
        static SaveState of(SaveStateKind kind) { return {kind, {}, {}, false}; }
        bool isConflict() const { return kind == SaveStateKind::Failed && conflict; }
        bool operator==(const SaveState &) const = default;
    };

    // The outcome of the latest sync pass, as the sidebar shows it.
    struct CloudStatus {
        enum class Kind {
            // A pass failed, or the build cannot use the cloud.
            Failed,
            // A pass ended with a note for the user.
            Message,
            LocalOnly,
            Syncing,
            BlockedByOpenDocument,
            Synced,
            SyncedWithConflictCopies,
            PendingChanges,
        };
        Kind kind = Kind::Synced;
        std::optional<NotesSyncFailure> failure;
        QString message;

        static CloudStatus of(Kind kind) { return {kind, std::nullopt, {}}; }
        // In the interface language.
        QString text() const;
    };

    using NoteSearchHit = talvor::NoteSearchHit;

    struct ProgrammaticCreateResult {
        LocalNoteDocument document;
        // False when a note with the requested id existed and was returned unchanged.
        bool created = false;
    };
    // The note and folder of a note made by createNote.
    struct CreatedNote {
        QString noteID;
        QString folderID;
        bool operator==(const CreatedNote &) const = default;
    };

    using Options = NotesViewModelOptions;

    static inline const QString orderKey = QStringLiteral("notesFolderOrder");
    static inline const QString cloudSwitchKey = QStringLiteral("talvorNotesCloudSyncEnabled");
    // The label of the one local account every folder belongs to.
    static inline const QString localAccount = QStringLiteral("Talvor");
    static constexpr double editQuietSeconds = 0.7;
    static constexpr double syncRequestSeconds = 3;
    static constexpr double syncLoopSeconds = 120;

    // `store`, `cloud` and `defaults` outlive the model. Reads the two preferences; starts
    // nothing.
    NotesViewModel(LocalNotesStore &store, NotesCloudSyncing &cloud, UserDefaults &defaults, Options options = {},
                   QObject *parent = nullptr);
    ~NotesViewModel() override;

    // --- Loading and selection ------------------------------------------------------------
    // Starts the sync loop, whose first pass runs at once; later calls do nothing.
    void start();
    QCoro::Task<void> reload();
    // Flushes the open note first; stays when that fails.
    QCoro::Task<void> selectFolder(QString id);
    QCoro::Task<void> selectNote(NoteItem item);
    QCoro::Task<void> loadDocument(QString noteID);
    // Fills `notes` with one folder's notes, latest change first.
    QCoro::Task<void> loadNotes(QString folderID);

    // --- Editing --------------------------------------------------------------------------
    // The editor's whole HTML after a change of the open note; written 0.7 s after the last.
    void bodyDidChange(const QString &html);
    // Writes the note's latest text now; true when none of it is left unwritten.
    QCoro::Task<bool> flushPendingEdits(QString id);
    // Flushes every note with text to write; true only when all succeeded.
    QCoro::Task<bool> flushAllPendingEdits();
    // Writes the open note again after a failure that does not lock the editor.
    void retrySave();
    // Drops the open note's unwritten text and shows the stored version.
    QCoro::Task<void> reloadFromDisk();
    // Keeps the open note's unwritten text as a new note and opens that.
    QCoro::Task<void> saveCopy();
    // Flushes, reloads, then opens the selected note again or drops it when it is gone.
    QCoro::Task<void> reloadKeepingSelection();
    // Puts an entry into the lists, replacing the one with its id, and asks for a sync pass.
    void upsertItem(const NoteItem &item);
    // Adds `change` to the shown note count of a folder, never below zero, so that the folder
    // list agrees with the notes list at once.
    void countNotes(const QString &folderID, int change);
    // The folder of a note as far as the model knows it.
    std::optional<QString> folderID(const QString &noteID) const;
    // Whether a failed write of `error` locks the editor: a second write of the same text on
    // the same revision cannot get past it.
    static bool locksTheEditor(const LocalNotesStoreError &error);
    // Whether a note has text waiting for its write.
    bool hasPendingEdit(const QString &noteID) const { return m_pendingEdits.contains(noteID); }
    // Resolves when the journal of pending edits is on the disk.
    QCoro::Task<void> pendingEditsJournaled() { return m_journal.settled(); }

    // --- For other parts of the program ---------------------------------------------------
    // Creates a note (in the given folder, else the selected one, else the first); returns an
    // existing note with `noteID` unchanged. Store errors come back as they are.
    QCoro::Task<Result<ProgrammaticCreateResult, LocalNotesStoreError>>
    createNoteProgrammatically(QString bodyHTML, std::optional<QString> folderID, std::optional<QString> noteID,
                               NoteKind kind);
    // The same with a new id; none on failure, which `loadError` then shows.
    QCoro::Task<std::optional<CreatedNote>> createNote(QString bodyHTML, std::optional<QString> folderID,
                                                       NoteKind kind);
    // Writes `bodyHTML` when the stored revision is `expectedRevision`, the editor's pending
    // text of the note written first.
    QCoro::Task<Result<LocalNoteDocument, LocalNotesStoreError>> updateNote(QString id, QString bodyHTML,
                                                                            quint64 expectedRevision);
    // The stored revision after the note's pending text was written; none when that or the
    // read failed.
    QCoro::Task<std::optional<quint64>> savedRevision(QString id);
    // The stored note without flushing; none when it does not exist.
    QCoro::Task<Result<std::optional<LocalNoteDocument>, LocalNotesStoreError>> storedDocument(QString id);
    // Opens a note in the workspace by id.
    QCoro::Task<void> openNote(QString id);
    // The kind of a listed note; note when unknown.
    NoteKind noteKind(const QString &id) const;

    // --- Folders, notes and trash ---------------------------------------------------------
    QCoro::Task<void> createNewNote();
    QCoro::Task<void> createFolder(QString name);
    QCoro::Task<void> renameFolder(QString id, QString name);
    // Puts the dragged folder directly before the target in the user's order.
    void moveFolder(const QString &draggedID, const QString &targetID);
    void saveFolderOrder();
    // Folders in the user's order: those named by the order preference in its order, then the
    // others as given.
    QList<NoteFolder> orderedFolders(const QList<NoteFolder> &folders) const;
    // True when the note moved; it is then the open note.
    QCoro::Task<bool> moveNote(NoteItem item, QString folderID);
    // Moves a note to the trash.
    QCoro::Task<void> deleteNote(NoteItem item);
    QCoro::Task<void> refreshTrash();
    QCoro::Task<void> restoreTrashedNote(NoteTrashRecord record);

    // --- Search ---------------------------------------------------------------------------
    // Fills the search index from every note, at most one filling at a time.
    void warmSearchIndex();
    // Fills the index when it is not ready and gives every entry, in no particular order.
    QCoro::Task<QList<NotesSearchEntry>> prepareSearchIndex();
    // Searches the notes for the trimmed query; a blank query empties the results.
    QCoro::Task<void> search(QString query);
    void clearSearch();
    // Empties the index; the next search or warm-up fills it again.
    QCoro::Task<void> resetSearchIndex();

    // --- Cloud ----------------------------------------------------------------------------
    // Sets the switch and applies it, also when unchanged.
    void setCloudSyncEnabled(bool enabled);
    // A pass 3 s from now, in place of any waiting one; while a pass runs, one more after it.
    void scheduleCloudSync();
    // A pass now, waited for; nothing while one runs.
    QCoro::Task<void> runCloudSyncNow();
    // The cloud account changed: the pass under way or waiting is dropped and a new one asked.
    void cloudAccountChanged();
    // Runs the editor's and the sync's waits that are due; their timer calls it, and a test
    // that moved the timer clock calls it at once.
    void fireDueTimers() { m_timers.fireDue(); }

    // --- Published state ------------------------------------------------------------------
    const QList<NoteFolder> &folders() const { return m_folders; }
    const QStringList &accounts() const { return m_accounts; }
    const QList<NoteItem> &notes() const { return m_notes; }
    const QList<NoteItem> &allNotes() const { return m_allNotes; }
    const std::optional<QString> &selectedFolderID() const { return m_selectedFolderID; }
    const std::optional<QString> &selectedNoteID() const { return m_selectedNoteID; }
    std::optional<quint64> selectedRevision() const { return m_selectedRevision; }
    const QString &body() const { return m_body; }
    const EditorState &editorState() const { return m_editorState; }
    const SaveState &saveState() const { return m_saveState; }
    const QList<NoteSearchHit> &notesResults() const { return m_notesResults; }
    const QString &notesSearchQuery() const { return m_notesSearchQuery; }
    bool indexWarming() const { return m_indexWarming; }
    bool searchIndexReady() const { return m_searchIndexReady; }
    const QList<NoteTrashRecord> &deletedNotes() const { return m_deletedNotes; }
    bool cloudSyncEnabled() const { return m_cloudSyncEnabled; }
    bool cloudSyncing() const { return m_cloudSyncing; }
    const std::optional<CloudStatus> &cloudStatus() const { return m_cloudStatus; }
    const std::optional<QString> &recoveryNotice() const { return m_recoveryNotice; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    void setLoadError(std::optional<QString> message);
    bool loading() const { return m_loading; }
    int reloadTick() const { return m_reloadTick; }

Q_SIGNALS:
    // folders, accounts, notes, allNotes.
    void listsChanged();
    // selectedFolderID, selectedNoteID, body, editorState.
    void selectionChanged();
    // saveState.
    void saveStateChanged();
    // notesResults (on every assignment), notesSearchQuery, indexWarming.
    void searchChanged();
    // deletedNotes.
    void trashChanged();
    // cloudSyncEnabled, cloudSyncing, cloudStatus (on every assignment).
    void cloudChanged();
    // recoveryNotice, loadError, loading, reloadTick.
    void statusChanged();

private:
    struct PendingEdit {
        QString bodyHTML;
        quint64 baseRevision = 0;
        quint64 sequence = 0;
    };

    // Stores a different value and notifies; an equal one is stored silently.
    template <typename T> void assign(T &property, T value, void (NotesViewModel::*changed)())
    {
        if (property == value)
            return;
        property = std::move(value);
        (this->*changed)();
    }
    void raiseReloadTick();
    void setSaveState(SaveState state);
    void setCloudStatus(std::optional<CloudStatus> status);
    void clearNoteSelection();
    // Empties both lists, clears the note selection and shows the error.
    void failLoading(const QString &message);
    void setNotes(const QList<LocalNoteDocument> &documents);
    // The open note shows a stored document, ready for typing.
    void showDocument(const LocalNoteDocument &document);
    void recordUse(DiagnosticOperation operation);

    // Editing.
    // Flushes the open note; true when none is open or its text is all written.
    QCoro::Task<bool> flushSelectedNote();
    void startWrite(const QString &id);
    QCoro::Task<void> writePendingEdits(QString id, std::shared_ptr<NoteWriteRun> run);
    void cancelDebounce(const QString &id);
    // Gives the journal the pending edits and the recovered text not yet written.
    void journalPendingEdits();
    // Writes what the journal of an earlier run holds; once per model.
    QCoro::Task<void> replayJournal(QList<LocalNoteDocument> notes, QList<NoteFolder> folders);
    void showRecoveryNotice(bool recoveredFromBackup);

    // Search.
    // Reads every note into the index; false when the store failed or the answer is stale.
    QCoro::Task<bool> fillIndex(quint64 generation, bool checkGeneration);
    QCoro::Task<void> runWarmUp(quint64 warmID, quint64 generation);
    QCoro::Task<void> runSearch(quint64 searchID, QString query, QHash<QString, QString> folderNames,
                                quint64 generation);

    // Cloud.
    void applyCloudSyncSetting();
    // Drops the pass waiting or running.
    void cancelCloudTask();
    QCoro::Task<void> runCloudSyncPass(quint64 task);
    void finishCloudSync();
    QCoro::Task<void> runLoopTick();

    LocalNotesStore &m_store;
    NotesCloudSyncing &m_cloud;
    UserDefaults &m_defaults;
    const Clock &m_wallClock;
    DiagnosticsCenter &m_diagnostics;
    const bool m_cloudEntitled;
    NotesSearchIndex m_index;
    NotesDueTimers m_timers;
    NoteEditJournal m_journal;
    bool m_journalReplayed = false;
    // Journaled text of an earlier run that could not be written yet; kept in the journal.
    QList<JournaledEdit> m_unwrittenRecoveries;
    // What the replay of the journal has to tell the user.
    std::optional<QString> m_journalNotice;

    QHash<QString, PendingEdit> m_pendingEdits;
    QHash<QString, std::shared_ptr<NoteWriteRun>> m_writeTasks;
    quint64 m_editSequence = 0;
    QStringList m_folderOrder;
    QHash<QString, QString> m_knownFoldersByNoteID;
    std::optional<quint64> m_selectedRevision;
    quint64 m_documentLoadGeneration = 0;
    quint64 m_searchCacheGeneration = 0;
    // Raised to start, or to cancel, the warm-up and the search under way.
    quint64 m_warmID = 0;
    quint64 m_searchID = 0;
    bool m_searchIndexReady = false;
    // Raised to start, or to cancel, the sync pass waiting or running.
    quint64 m_cloudTaskID = 0;
    bool m_cloudSyncNeedsAnotherPass = false;
    bool m_loopStarted = false;
    // The status shown before the running pass, shown again when the pass is dropped.
    std::optional<CloudStatus> m_statusBeforePass;

    QList<NoteFolder> m_folders;
    QStringList m_accounts;
    QList<NoteItem> m_notes;
    QList<NoteItem> m_allNotes;
    std::optional<QString> m_selectedFolderID;
    std::optional<QString> m_selectedNoteID;
    QString m_body;
    EditorState m_editorState;
    SaveState m_saveState;
    QList<NoteSearchHit> m_notesResults;
    QString m_notesSearchQuery;
    bool m_indexWarming = false;
    QList<NoteTrashRecord> m_deletedNotes;
    bool m_cloudSyncEnabled = true;
    bool m_cloudSyncing = false;
    std::optional<CloudStatus> m_cloudStatus;
    std::optional<QString> m_recoveryNotice;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    int m_reloadTick = 0;
};

} // namespace talvor
