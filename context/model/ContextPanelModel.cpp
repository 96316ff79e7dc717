/*
 * Decides which face the context pane shows and holds its search query and open contact card. The
 * face follows from two inputs, the editor flag and the task id; m_face remembers the last one so
 * that updateFace() signals real changes only. Folder labels and messages are worked out from the
 * notes model at each call and are not cached here.
 */
#include "context/model/ContextPanelModel.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace talvor {

ContextPanelModel::ContextPanelModel(NotesViewModel &notes, QObject *parent) : QObject(parent), m_notes(notes) {}

// An open editor wins over a task, so a task id set meanwhile shows once the editor closes.
ContextPanelModel::Face ContextPanelModel::face() const
{
    if (m_editorOpen)
        return Face::Editor;
    return m_contextReminderID ? Face::Task : Face::Notes;
}

void ContextPanelModel::setEditorOpen(bool open)
{
    m_editorOpen = open;
    updateFace();
}

void ContextPanelModel::setContextReminderID(std::optional<QString> id)
{
    if (m_contextReminderID == id)
        return;
    m_contextReminderID = std::move(id);
    // Another task on the task face rebuilds the pane.
    m_face = face();
    Q_EMIT faceChanged();
}

void ContextPanelModel::updateFace()
{
    const Face now = face();
    if (std::exchange(m_face, now) != now)
        Q_EMIT faceChanged();
}

void ContextPanelModel::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    // The index is warmed once, at the first change of the query, and before the search that uses
    // it.
    if (!std::exchange(m_searchWarmRequested, true))
        m_notes.warmSearchIndex();
    // Dropping the task does not cancel it; the search runs on after this method returns.
    QCoro::Task<> searching = m_notes.search(query);
    Q_UNUSED(searching);
    Q_EMIT searchQueryChanged();
}

bool ContextPanelModel::showsSearchResults() const
{
    // A query of only spaces or tabs counts as none here, although it was still passed to
    // search().
    return !trimmedOfSpacesAndTabs(m_searchQuery).isEmpty();
}

void ContextPanelModel::showContactCard(const QString &contactID)
{
    if (m_contactCardID == contactID)
        return;
    m_contactCardID = contactID;
    Q_EMIT contactCardIDChanged();
}

void ContextPanelModel::closeContactCard()
{
    if (!m_contactCardID)
        return;
    m_contactCardID.reset();
    Q_EMIT contactCardIDChanged();
}

QString ContextPanelModel::folderLabel() const
{
    const auto &folders = m_notes.folders();
    const auto selected = std::find_if(folders.cbegin(), folders.cend(), [this](const NoteFolder &folder) {
        return m_notes.selectedFolderID() == folder.id;
    });
    return selected == folders.cend() ? localized(u"Папка", u"Folder") : selected->name;
}

QString ContextPanelModel::folderEntryTitle(const NoteFolder &folder)
{
    return folder.name + u" — "_s + folder.account;
}

std::optional<QString> ContextPanelModel::folderMessage() const
{
    // While notes are loading an empty list means nothing yet, so no message is given; after that
    // an error takes precedence over the empty-folder text.
    if (!m_notes.notes().isEmpty() || m_notes.loading())
        return std::nullopt;
    if (m_notes.loadError())
        return m_notes.loadError();
    return localized(u"В папке нет заметок", u"No notes in this folder");
}

std::optional<QString> ContextPanelModel::resultsMessage() const
{
    // With the index still warming, no results may only mean not indexed yet.
    if (!m_notes.notesResults().isEmpty() || m_notes.indexWarming())
        return std::nullopt;
    return localized(u"Ничего не найдено", u"Nothing found");
}

QCoro::Task<> ContextPanelModel::notesBrowserShown()
{
    // Folders already present are kept, so showing the browser again does not reload them.
    if (m_notes.folders().isEmpty())
        co_await m_notes.reload();
}

} // namespace talvor
