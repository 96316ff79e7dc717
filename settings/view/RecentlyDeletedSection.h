#pragma once

#include "core/Date.h"
#include "notes/store/NoteTrashRecord.h"
#include "store/deleted/DeletedItem.h"

#include <QObject>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QVBoxLayout;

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
    // Opens the desktop's reminders application.
    std::function<void()> openRemindersApp;
    std::function<Date()> now;
    // Asks before the copies are dropped; a message box when empty.
    std::function<bool(QWidget *)> confirmClear;
};

// "RECENTLY DELETED": the deleted notes and transcripts of the notes trash and the undo copies
// of deleted reminders and events, newest first, each with "Restore"; a copy whose earlier
// restore may have been interrupted offers "Already restored" and "Not restored" instead.
// "Clear" drops every copy after a confirmation. Showing the section prunes expired copies
// and refreshes the notes trash. Controls are named "settings.deleted.<what>".
class RecentlyDeletedSection : public QWidget {
    Q_OBJECT

public:
    explicit RecentlyDeletedSection(RecentlyDeletedServices services, QWidget *parent = nullptr);

    // "Reminder" or "Event", then " · " and the short date and time when the copy has one.
    static QString subtitle(const DeletedItem &item);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *noteRow(const NoteTrashRecord &record, QWidget *parent);
    QWidget *itemRow(const DeletedItem &item, QWidget *parent);
    void clear();
    void startRestore(const DeletedItem &item);
    void allowRetry(const DeletedItem &item);

    RecentlyDeletedServices m_services;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_rows = nullptr;
};

} // namespace talvor
