#pragma once

#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "platform/eventstore/DateComponents.h"
#include "platform/eventstore/RecurrenceRule.h"
#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreCalendar.h"
#include "reminders/model/OwnReminderSaves.h"
#include "reminders/model/ReminderDraftSaveState.h"
#include "reminders/model/ReminderDraftsModel.h"
#include "reminders/model/ReminderDueDates.h"
#include "reminders/model/ReminderFilter.h"
#include "reminders/model/ReminderRowCache.h"
#include "reminders/model/ReminderRowData.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class DiagnosticsCenter;
class StoreGateway;
class ReminderDraftStore;
class ScheduleStore;
class ToastCenter;

// What the reminders model reads of the user's preferences, each read when needed.
struct RemindersPreferences {
    // The calendars and reminder lists the user hid.
    std::function<QSet<QString>()> hiddenCalendarIDs = [] { return QSet<QString>(); };
    // The planned length of a reminder without a stored duration.
    std::function<qint64()> reminderDurationMinutes = [] { return qint64(60); };
};

// The one model of the user's open reminders: the reminders of the visible lists that are
// not completed (newest created first), the lists, the due-date filter, the display rows, the
// badge count, and the writes of reminders outside and from the inline editors. Writes patch
// the list at once where they can and then reload it from the store; each reports its own
// failure through the toasts and answers whether it succeeded. The draft side (autosave of
// inline edits, their durable copies and the quit flush) is `drafts()`. Main thread only.
class RemindersViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool listsCollapsed READ listsCollapsed NOTIFY listsCollapsedChanged)
    Q_PROPERTY(int listsCollapseTick READ listsCollapseTick NOTIFY listsCollapseTickChanged)
    Q_PROPERTY(int reloadTick READ reloadTick NOTIFY reloadTickChanged)
    Q_PROPERTY(int badgeCount READ badgeCount NOTIFY badgeCountChanged)

public:
    using Filter = ReminderFilter;

    // A reminder to create.
    struct NewReminder {
        QString title;
        // None: the default list.
        std::optional<QString> listID;
        std::optional<Date> due;
        // The due date as stored, written instead of the minute of `due` when given.
        std::optional<DateComponents> dueComponents;
        QString notes;
        std::optional<RecurrenceRule> rule;
        // Minutes before the due date of its one alert; none: no alert.
        std::optional<int> alertMinutes;
        // When given, the reminder is placed on the calendar at `due` for this many seconds.
        std::optional<double> plannedDuration;
    };

    struct Services {
        StoreGateway &storeGateway;
        ScheduleStore &scheduleStore;
        ReminderDraftStore &draftStore;
        DiagnosticsCenter &diagnostics;
        // The program's toasts; none shows nothing.
        ToastCenter *toasts = nullptr;
    };

    // Starts empty with the filter All; nothing is read until the first reload.
    RemindersViewModel(Services services, RemindersPreferences preferences = {}, const Clock &clock = Clock::system(),
                       CivilCalendar calendar = CivilCalendar(), ReminderDraftsModel::Options draftOptions = {},
                       QObject *parent = nullptr);
    ~RemindersViewModel() override;

    StoreGateway &storeGateway() const { return m_services.storeGateway; }
    ScheduleStore &scheduleStore() const { return m_services.scheduleStore; }
    const Clock &clock() const { return m_clock; }
    // The draft side of the model.
    ReminderDraftsModel &drafts() { return m_drafts; }

    // --- State ----------------------------------------------------------------------------
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    bool listsCollapsed() const { return m_listsCollapsed; }
    int listsCollapseTick() const { return m_listsCollapseTick; }
    // Sets the flag and always raises the tick, so that every section applies the request.
    void setAllListsCollapsed(bool collapsed);
    // The open reminders of the visible lists, newest created first; a reminder without a
    // list is kept. Replaced by every applied reload, patched by the writes.
    const QList<ReminderPtr> &unscheduled() const { return m_unscheduled; }
    // Raised by every reload and every local change of a reminder's row.
    int reloadTick() const { return m_reloadTick; }
    // Reminders due today plus overdue ones, set by every applied reload; for the dock badge.
    int badgeCount() const { return m_badgeCount; }
    // One reminder's entry of `unscheduled` changed alone, every other entry the same object in
    // the same order: `before` left its place (none: it was not shown) and `after` took one
    // (none: it is shown no more).
    struct RowChange {
        ReminderPtr before;
        ReminderPtr after;
    };
    // What the last raise of the reload tick changed, when it was one entry alone; none when
    // the list was read again or changed otherwise. Listeners of the tick may follow it instead
    // of going over every entry.
    const std::optional<RowChange> &lastRowChange() const { return m_lastRowChange; }

    // --- Loading --------------------------------------------------------------------------
    // Reads every reminder again when calendar and reminder access are both full. A reload
    // that finishes after a newer one was applied, or after a local change of the list,
    // writes nothing: it read the store before what is shown.
    QCoro::Task<> reload();
    // A reload in two halves, for a caller that reads the store's reminders once for several
    // models: the number is taken before the read (none without both accesses), the reminders
    // read after it are shown under the same rule as reload's.
    std::optional<quint64> beginReload();
    void showReload(quint64 number, const QList<ReminderPtr> &reminders);
    // Re-reads one reminder (by external or calendar item identifier) and puts it in place of
    // its entry when its row changed; none when the store has no such reminder.
    QCoro::Task<std::optional<ReminderRowData>> refreshReminder(QString identifier);

    // --- Lists and filters ----------------------------------------------------------------
    // The reminder lists not hidden, in store order; empty without full reminder access.
    QList<StoreCalendar> visibleLists() const;
    // The writable lists not hidden, in store order.
    QList<StoreCalendar> writableLists() const;
    QList<ReminderPtr> filteredReminders() const;
    qsizetype reminderCount(Filter filter) const;
    // The open reminders without a due date or due before `bound`, in their order.
    QList<ReminderPtr> openRemindersDueBefore(Date bound) const;
    // Today's bounds now, for reading due dates against the filters.
    ReminderDueWindow dueWindow() const;

    // --- Rows -----------------------------------------------------------------------------
    // The cached row, built on a miss; the cache empties after every change of the reload
    // tick or of the interface language.
    ReminderRowData rowData(const ReminderPtr &reminder);
    // The cached rows of `reminders`, shared with the cache.
    SharedReminderRows sharedRows(const QList<ReminderPtr> &reminders);
    // A row built now, with the stored duration of the reminder's schedule.
    ReminderRowData makeRow(const ReminderPtr &reminder) const;
    // The first open reminder with that external identifier; one without never matches.
    ReminderPtr localReminder(const QString &externalIdentifier) const;
    // The first open reminder whose external or calendar item identifier is `key`.
    ReminderPtr localReminderForKey(const QString &key) const;

    // --- Writes ---------------------------------------------------------------------------
    // A new reminder, its title trimmed; false for an empty title, a list that is not writable,
    // a place on the calendar while the schedule store takes no writes, or a failed save. A
    // place on the calendar that could not be recorded once the reminder was saved is reported
    // and still answers true.
    QCoro::Task<bool> addReminder(NewReminder reminder);
    // The same for a reminder of these fields only.
    QCoro::Task<bool> addReminder(QString title, std::optional<QString> listID, std::optional<Date> due,
                                  QString notes = {}, std::optional<RecurrenceRule> rule = std::nullopt);
    // Moves the reminder to another writable list when it is still as `revision` (else as
    // last loaded) shows it. A successful move answers at once; its reload follows.
    QCoro::Task<bool> moveReminder(QString externalIdentifier, std::optional<QString> targetListID,
                                   std::optional<ExternalEditRevision> revision);
    // Marks it completed; no revision is checked.
    QCoro::Task<bool> completeReminder(ReminderPtr reminder);
    // Clears the due date and takes the schedule off the calendar, keeping its planned start
    // and duration; true only when both were written.
    QCoro::Task<bool> removeFromCalendar(QString externalIdentifier);
    // Stores the planned duration (none stores 0); the system store is not touched.
    bool setDuration(std::optional<double> seconds, const QString &externalIdentifier);

    // Writes an inline edit (title trimmed, notes, due date) when the reminder is still the
    // version `revision` names, then its schedule metadata. `dueHasTime` false writes the due
    // as a date only, true with its time of day; a due that keeps its instant and its form (or
    // its instant, when no form is given) keeps its stored components. The written reminder takes the
    // place of its entry at once and the other entries stay (the store's change signal brings
    // the reload of the whole list); an edit that was not written reloads the list. An empty title keeps
    // the stored one when that is empty too; clearing a stored title fails at once. The
    // revision the reminder has after a write comes with the outcome.
    QCoro::Task<ReminderSaveResult> saveReminderEdit(QString title, QString notes, std::optional<Date> due,
                                                     std::optional<ExternalEditRevision> revision,
                                                     std::optional<bool> dueHasTime = std::nullopt);
    // Sets the due date of the open reminder with that external identifier in memory only.
    void applyDueDateLocally(std::optional<Date> due, const QString &externalIdentifier);
    // Whether an inline edit is being written now (its store write and schedule metadata).
    bool writingEdit() const { return m_writingEdit; }

    // Drops the store's cached state and shows "Couldn't save the reminder: <message>".
    void reportSaveFailure(const QString &message);

Q_SIGNALS:
    void filterChanged();
    void listsCollapsedChanged();
    void listsCollapseTickChanged();
    void unscheduledChanged();
    void reloadTickChanged();
    // An inline edit was written and `saved` took its entry's place; the calendar store's
    // revision went from `before` to `after` with the write.
    void editShown(const talvor::ReminderPtr &saved, quint64 before, quint64 after);
    void badgeCountChanged();

private:
    bool isHidden(const std::optional<StoreCalendar> &list, const QSet<QString> &hidden) const;
    std::optional<StoreCalendar> writableList(const QString &identifier) const;
    void setUnscheduled(QList<ReminderPtr> reminders);
    void setBadgeCount(int count);
    // Sets the badge from the reminders shown: due today plus overdue.
    void countBadge();
    // The row the cache keeps for `reminder` until the tick moves on.
    ReminderRowData cachedRow(const ReminderPtr &reminder);
    // Raises the tick; the cached rows are built again unless `rowsStay` (every reminder that
    // stays shown is the same object, as it was). `change` tells of a change of one entry alone.
    void raiseReloadTick(bool rowsStay = false, std::optional<RowChange> change = std::nullopt);
    // A reload started before now reads, or may read, what the store no longer holds: its
    // answer is not shown.
    void dropStartedReloads();
    // A write changed the list: raises the tick, and reloads started before it are not applied.
    void changedLocally(bool rowsStay = false, std::optional<RowChange> change = std::nullopt);
    // The store reset without the throttle, stamped now.
    void resetStoreNow();
    void showError(const QString &message) const;
    // The toast of a store write whose local planning metadata failed.
    void reportMetadataFailure(const QString &description) const;
    // Whether an edit without a title may be written: the stored reminder has none either.
    bool mayLeaveTitleEmpty(const std::optional<ExternalEditRevision> &revision) const;
    // Steps of saveReminderEdit up to the reload, for a title already trimmed.
    QCoro::Task<ReminderSaveResult> writeEdit(QString title, QString notes, std::optional<Date> due,
                                              std::optional<bool> dueHasTime,
                                              std::optional<ExternalEditRevision> revision);
    // Writes the schedule metadata that a saved edit implies; the error's description.
    std::optional<QString> writeEditMetadata(const QString &externalIdentifier, std::optional<Date> due);
    void recordEditDiagnostic(bool succeeded) const;
    // Starts a reload nobody waits for.
    void reloadLater();
    // The place in `unscheduled` of the item `reminder` is an object of; -1 when not shown.
    qsizetype shownPlace(const Reminder &reminder) const;
    // Puts a reminder just written in place of its shown entry; the others stay as they are.
    void showSaved(const ReminderPtr &saved);

    Services m_services;
    RemindersPreferences m_preferences;
    const Clock &m_clock;
    CivilCalendar m_calendar;
    QTimeZone m_zone;

    Filter m_filter = Filter::All;
    bool m_listsCollapsed = false;
    int m_listsCollapseTick = 0;
    QList<ReminderPtr> m_unscheduled;
    int m_reloadTick = 0;
    int m_badgeCount = 0;
    std::optional<RowChange> m_lastRowChange;
    // The due dates of `m_unscheduled`, for the counts.
    mutable ReminderDueDates m_dues;
    ReminderRowCache m_rows;
    // The counter the cached rows are built for.
    int m_rowsGeneration = 0;
    bool m_writingEdit = false;
    // The stored durations the cached rows are built with, read when the cache empties.
    QHash<QString, double> m_durations;
    OwnReminderSaves m_ownSaves;
    // The inline edit written last; finished once it is done.
    QFuture<void> m_lastEdit;
    // Reloads are numbered as they start; the number of what `unscheduled` shows.
    quint64 m_reloadsStarted = 0;
    quint64 m_shownReload = 0;

    // Last: it uses the model while it goes.
    ReminderDraftsModel m_drafts;
};

} // namespace talvor
