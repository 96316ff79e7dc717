#pragma once

#include "notes/model/NoteFolder.h"
#include "notes/model/NoteItem.h"
#include "notes/model/NotesSearchIndex.h"
#include "notes/store/LocalNotesStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

class UserDefaults;

// The state of the notes workspace: folders and notes, the selection and the open document,
// and the search. It lives on the main thread and reaches the notes only through the store
// and the search index, which it awaits; generation counters keep a late answer from
// replacing a newer one. Each group of properties has one signal, emitted only when a value
// of the group changed.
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
    using NoteSearchHit = talvor::NoteSearchHit;

    static inline const QString orderKey = QStringLiteral("notesFolderOrder");
    // The label of the one local account every folder belongs to.
    static inline const QString localAccount = QStringLiteral("Talvor");

    // `store` and `defaults` outlive the model.
    NotesViewModel(LocalNotesStore &store, UserDefaults &defaults, QObject *parent = nullptr);
    ~NotesViewModel() override;

    QCoro::Task<void> reload();
    QCoro::Task<void> selectFolder(QString id);
    QCoro::Task<void> selectNote(NoteItem item);
    QCoro::Task<void> loadDocument(QString noteID);
    // Fills `notes` with one folder's notes, latest change first.
    QCoro::Task<void> loadNotes(QString folderID);

    // Fills the search index from every note, at most one filling at a time.
    void warmSearchIndex();
    // Fills the index when it is not ready and gives every entry, in no particular order.
    QCoro::Task<QList<NotesSearchEntry>> prepareSearchIndex();
    // Searches the notes for the trimmed query; a blank query empties the results.
    QCoro::Task<void> search(QString query);
    void clearSearch();
    // Empties the index; the next search or warm-up fills it again.
    QCoro::Task<void> resetSearchIndex();

    // Folders in the user's order: those named by the order preference in its order, then the
    // others as given.
    QList<NoteFolder> orderedFolders(const QList<NoteFolder> &folders) const;

    const QList<NoteFolder> &folders() const { return m_folders; }
    const QStringList &accounts() const { return m_accounts; }
    const QList<NoteItem> &notes() const { return m_notes; }
    const QList<NoteItem> &allNotes() const { return m_allNotes; }
    const std::optional<QString> &selectedFolderID() const { return m_selectedFolderID; }
    const std::optional<QString> &selectedNoteID() const { return m_selectedNoteID; }
    std::optional<quint64> selectedRevision() const { return m_selectedRevision; }
    const QString &body() const { return m_body; }
    const EditorState &editorState() const { return m_editorState; }
    const QList<NoteSearchHit> &notesResults() const { return m_notesResults; }
    const QString &notesSearchQuery() const { return m_notesSearchQuery; }
    bool indexWarming() const { return m_indexWarming; }
    bool searchIndexReady() const { return m_searchIndexReady; }
    const std::optional<QString> &recoveryNotice() const { return m_recoveryNotice; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool loading() const { return m_loading; }
    int reloadTick() const { return m_reloadTick; }

Q_SIGNALS:
    // folders, accounts, notes, allNotes.
    void listsChanged();
    // selectedFolderID, selectedNoteID, body, editorState.
    void selectionChanged();
    // notesResults (on every assignment), notesSearchQuery, indexWarming.
    void searchChanged();
    // recoveryNotice, loadError, loading, reloadTick.
    void statusChanged();

private:
    template <typename T> void assign(T &property, T value, void (NotesViewModel::*changed)());
    void setLoadError(std::optional<QString> message);
    void raiseReloadTick();
    void clearNoteSelection();
    // Empties both lists, clears the note selection and shows the error.
    void failLoading(const QString &message);
    void setNotes(const QList<LocalNoteDocument> &documents);
    // Reads every note into the index; false when the store failed or the answer is stale.
    QCoro::Task<bool> fillIndex(quint64 generation, bool checkGeneration);
    QCoro::Task<void> runWarmUp(quint64 warmID, quint64 generation);
    QCoro::Task<void> runSearch(quint64 searchID, QString query, QHash<QString, QString> folderNames,
                                quint64 generation);

    LocalNotesStore &m_store;
    UserDefaults &m_defaults;
    NotesSearchIndex m_index;

    QStringList m_folderOrder;
    QHash<QString, QString> m_knownFoldersByNoteID;
    std::optional<quint64> m_selectedRevision;
    quint64 m_documentLoadGeneration = 0;
    quint64 m_searchCacheGeneration = 0;
    // Raised to start, or to cancel, the warm-up and the search under way.
    quint64 m_warmID = 0;
    quint64 m_searchID = 0;
    bool m_searchIndexReady = false;

    QList<NoteFolder> m_folders;
    QStringList m_accounts;
    QList<NoteItem> m_notes;
    QList<NoteItem> m_allNotes;
    std::optional<QString> m_selectedFolderID;
    std::optional<QString> m_selectedNoteID;
    QString m_body;
    EditorState m_editorState;
    QList<NoteSearchHit> m_notesResults;
    QString m_notesSearchQuery;
    bool m_indexWarming = false;
    std::optional<QString> m_recoveryNotice;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    int m_reloadTick = 0;
};

} // namespace talvor
