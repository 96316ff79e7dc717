#pragma once

#include "notes/records/NoteFolder.h"

#include <QObject>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace talvor {

class NotesViewModel;

// The state of one window's context panel: which face it shows (the item being edited, the
// task in context, else the notes browser), the notes search text and the contact whose card
// is open. It lives as long as the panel; what the panel shows besides belongs to the models.
class ContextPanelModel : public QObject {
    Q_OBJECT

public:
    enum class Face { Editor, Task, Notes };
    Q_ENUM(Face)

    // `notes` outlives the model.
    explicit ContextPanelModel(NotesViewModel &notes, QObject *parent = nullptr);

    // The first match of: an item is open in the editor, a task is in context, else notes.
    Face face() const;
    bool editorOpen() const { return m_editorOpen; }
    void setEditorOpen(bool open);
    const std::optional<QString> &contextReminderID() const { return m_contextReminderID; }
    void setContextReminderID(std::optional<QString> id);

    const QString &searchQuery() const { return m_searchQuery; }
    // The first change in the model's life asks the notes model to warm its index; every
    // change searches with the text as typed.
    void setSearchQuery(const QString &query);
    bool searchWarmRequested() const { return m_searchWarmRequested; }
    // The text, trimmed of spaces and tabs, is not empty: the results show instead of the
    // folder.
    bool showsSearchResults() const;

    // The contact card sheet is open exactly while this is set.
    const std::optional<QString> &contactCardID() const { return m_contactCardID; }
    void showContactCard(const QString &contactID);
    void closeContactCard();

    // The selected folder's name, or "Folder" when none matches.
    QString folderLabel() const;
    // Name and account joined by " — ".
    static QString folderEntryTitle(const NoteFolder &folder);
    // Under the folder: the load error or "No notes in this folder" while the folder has no
    // notes and nothing loads; none otherwise.
    std::optional<QString> folderMessage() const;
    // Under the results: "Nothing found" when there are none and the index is not warming.
    std::optional<QString> resultsMessage() const;

    // The notes browser came on screen: loads the notes model when it has no folders yet.
    QCoro::Task<> notesBrowserShown();

Q_SIGNALS:
    void faceChanged();
    void searchQueryChanged();
    void contactCardIDChanged();

private:
    void updateFace();

    NotesViewModel &m_notes;
    bool m_editorOpen = false;
    std::optional<QString> m_contextReminderID;
    QString m_searchQuery;
    bool m_searchWarmRequested = false;
    std::optional<QString> m_contactCardID;
    Face m_face = Face::Notes;
};

} // namespace talvor
