#pragma once

#include "core/Date.h"
#include "notes/store/NoteTrashRecord.h"
#include "store/deleted/DeletedItem.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class NotesViewModel;
class RecentlyDeletedStore;

// The undo copies whose restore was started from the settings and has not ended yet; their
// rows keep their controls disabled meanwhile. Lives as long as the settings window, so a
// restore still running when the pane is rebuilt keeps its row disabled.
class RunningRestores : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool contains(const QUuid &id) const { return m_ids.contains(id); }
    void insert(const QUuid &id);
    void remove(const QUuid &id);

Q_SIGNALS:
    void changed();

private:
    QSet<QUuid> m_ids;
};

// What the recently deleted section reads and calls; everything outlives the section.
struct RecentlyDeletedServices {
    RecentlyDeletedStore &journal;
    NotesViewModel &notes;
    RunningRestores &running;
    // Brings a reminder or event back from its copy; reports its outcome itself.
    std::function<QCoro::Task<bool>(DeletedItem)> restoreItem;
    // Settles a marked copy as restored (it leaves the journal, a toast tells).
    std::function<void(const DeletedItem &)> markRestored;
    // Asks the planning layer for a pass once a note came back.
    std::function<void()> requestPlanningSync;
    // A toast: its text and whether it reports an error.
    std::function<void(const QString &, bool)> toast;
    std::function<Date()> now;
};

// The recently deleted section of the settings: the deleted notes and transcripts of the notes
// trash and the undo copies of deleted reminders and events, and what their rows do. A copy
// whose earlier restore may have been interrupted needs a check ("already restored" or "not
// restored") instead of a restore; while a restore started here runs, its row waits. Main
// thread only.
class RecentlyDeletedModel : public QObject {
    Q_OBJECT

public:
    explicit RecentlyDeletedModel(RecentlyDeletedServices services, QObject *parent = nullptr);

    // "Reminder" or "Event", then " · " and the short date and time when the copy has one.
    static QString subtitle(const DeletedItem &item);

    // The undo copies, newest first.
    QList<DeletedItem> items() const;
    // The trashed notes and transcripts that still have their document.
    QList<NoteTrashRecord> notes() const;
    // Why the notes trash could not be read, if it could not.
    const std::optional<QString> &notesError() const;
    // Whether the copy's earlier restore may have been interrupted.
    bool needsCheck(const QUuid &id) const;
    // Whether a restore of the copy started here still runs: its controls wait.
    bool isRestoring(const QUuid &id) const { return m_services.running.contains(id); }

    // The section came on screen: expired copies go, the notes trash is read again.
    void shown();
    // Drops every copy (the caller asked first); a failed write is reported.
    void clear();
    // Restores the copy; runs to its end on its own, also once the section is gone.
    void restore(const DeletedItem &item);
    void restoreNote(const NoteTrashRecord &record);
    // The answers to a check: the copy came back, or may be restored again.
    void markRestored(const DeletedItem &item);
    void allowRetry(const DeletedItem &item);

Q_SIGNALS:
    // Any of the lists or a row's state changed.
    void changed();

private:
    RecentlyDeletedServices m_services;
};

} // namespace talvor
