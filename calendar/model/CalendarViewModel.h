#pragma once

#include "calendar/model/CalendarPeriod.h"
#include "calendar/model/CalendarSearch.h"
#include "calendar/model/DayLayoutCache.h"
#include "calendar/model/DayOverlapLayout.h"
#include "calendar/model/DaySummaries.h"
#include "text/search/SearchDoc.h"
#include "text/search/SearchIndex.h"
#include "text/search/SearchTerms.h"
#include "core/TimeSpan.h"
#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "core/Result.h"
#include "planning/item/PlannedItem.h"
#include "planning/store/ScheduleMutationError.h"
#include "reminders/model/ReminderCalendar.h"
#include "platform/eventstore/StoreError.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>

namespace talvor {

class AppSettings;
class DiagnosticsCenter;
class StoreGateway;
class HolidayService;
class ScheduleStore;
class TravelTimeStore;
struct AutoScheduler;
struct EditTarget;

// What the calendar model's writing and scheduling operations use beside the gateway and the
// schedule store. The shared instances stand in for the objects not given.
struct CalendarViewModelServices {
    TravelTimeStore *travelTimes = nullptr;
    HolidayService *holidays = nullptr;
    DiagnosticsCenter *diagnostics = nullptr;
    // Asks the user for permission to post notifications and keeps the answer; called after an
    // item with an alert was saved. Not given: nobody is asked.
    std::function<QCoro::Task<>()> requestNotificationPermission;
    // Has the application rewrite its local notifications and the widget snapshot after a saved
    // edit. Not given: nothing is refreshed.
    std::function<QCoro::Task<>()> refreshNotificationsAndWidgets;
};

// How the calendar model's items stand: their events first, `events` of them, no event longer
// than `longestEvent` seconds where they stand in order of start; the span whose items a
// step kept from the tick before; and whether one of the events may be all-day (false once
// none of those the read kept is).
struct CalendarItemsShape {
    qsizetype events = 0;
    std::optional<double> longestEvent;
    std::optional<std::pair<Date, Date>> kept;
    bool allDayEvents = true;
};

// The state behind the calendar screen: the period shown (mode, anchor day, number of day
// columns), the events and placed reminders of that period, the selection and the editor's
// conflict. It reads the store through the gateway and the reminders' lengths from the
// schedule store; every observed value notifies only when it changes (the items on every
// replacement, followed by a new reload tick). Main thread only.
class CalendarViewModel : public ReminderCalendar {
    Q_OBJECT
    Q_PROPERTY(talvor::CalendarPeriod::Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(talvor::Date anchorDate READ anchorDate WRITE setAnchorDate NOTIFY anchorDateChanged)
    Q_PROPERTY(int dayCount READ dayCount WRITE setDayCount NOTIFY dayCountChanged)
    Q_PROPERTY(int reloadTick READ reloadTick NOTIFY reloadTickChanged)

public:
    using Mode = CalendarPeriod::Mode;

    // A change that another program made to the item open in the editor.
    enum class EditorConflict { Changed, Deleted };
    Q_ENUM(EditorConflict)
    // The notice the inspector shows for a conflict.
    static QString text(EditorConflict conflict);

    using DaySummary = talvor::DaySummary;
    using PeriodSummary = talvor::PeriodSummary;
    using SearchHit = talvor::SearchHit;

    using ScheduleProposal = talvor::ScheduleProposal;

    // Shows an error toast; the program's toast center once the shell owns one.
    using ErrorToast = std::function<void(const QString &message)>;

    using Services = CalendarViewModelServices;

    static constexpr int maximumDayCount = CalendarPeriod::maximumDayCount;

    // Starts in the week mode at the clock's now, with nothing loaded.
    CalendarViewModel(StoreGateway &storeGateway, ScheduleStore &scheduleStore, AppSettings &settings,
                      const Clock &clock = Clock::system(), CivilCalendar calendar = CivilCalendar(),
                      ErrorToast errorToast = {}, Services services = {}, QObject *parent = nullptr);
    ~CalendarViewModel() override;

    StoreGateway &storeGateway() const { return m_storeGateway; }
    ScheduleStore &scheduleStore() const { return m_scheduleStore; }
    AppSettings &settings() const { return m_settings; }
    qint64 reminderDurationMinutes() const override;
    const CivilCalendar &calendar() const override { return m_calendar; }
    void setErrorToast(ErrorToast errorToast) { m_errorToast = std::move(errorToast); }

    // --- State ----------------------------------------------------------------------------
    Mode mode() const { return m_period.mode(); }
    void setMode(Mode mode)
    {
        if (m_period.setMode(mode))
            Q_EMIT modeChanged();
    }
    Date anchorDate() const { return m_period.anchor(); }
    int dayCount() const { return m_period.dayCount(); }
    // The items of the visible range: the events in store order, then the placed reminders.
    const QList<PlannedItem> &items() const { return m_items; }
    // The events of `from` to `to`, days next to or among those of the last read, as items in
    // store order, those of hidden calendars left out: what a step to those days will show of
    // events. The days the last read lacks are read now and kept with it (the days further
    // than two weeks let go), so that the step reads nothing. None for days apart from the
    // last read's.
    QList<PlannedItem> eventItemsAhead(Date from, Date to);
    // The items that may reach into the span from `from` to `to`: every one that does, in the
    // items' order, and few others where the events stand in order of start.
    QList<PlannedItem> itemsNear(Date from, Date to) const;
    // Whether the items that reach into the span from `from` to `to` are, object for object and
    // in their order, those the tick before showed there: a step that read only the days that
    // came in kept them for the days that stay, unless a placed reminder touches the span.
    bool keptFromTickBefore(Date from, Date to) const;
    // Whether an all-day event may be among the items: false, without a look at them, when no
    // event read around the range is all-day.
    bool mayHoldAllDayEvents() const { return m_itemsShape.allDayEvents; }
    // Raised by one (wrapping) every time the items are replaced.
    int reloadTick() const { return m_reloadTick; }
    std::optional<QString> recentlyScheduledID() const { return m_recentlyScheduledID; }
    void setRecentlyScheduledID(const std::optional<QString> &id);
    std::optional<QString> selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &id);
    void clearSelection() override;
    std::optional<EditorConflict> editorConflict() const { return m_editorConflict; }
    void setEditorConflict(std::optional<EditorConflict> conflict);

    // --- Period and navigation ------------------------------------------------------------
    // The start of each visible day.
    QList<Date> visibleDays() const { return m_period.visibleDays(m_calendar); }
    // From the first day of the week holding the 1st to the last day of the week holding the
    // month's last day: 28, 35 or 42 days; empty when the calendar cannot form the month.
    QList<Date> monthGridDays() const { return m_period.monthGridDays(m_calendar); }
    // The range a reload reads: from the start of the first visible day (included) to the
    // start of the day after the last one (excluded).
    Date rangeStart() const { return m_period.rangeStart(m_calendar); }
    Date rangeEnd() const { return m_period.rangeEnd(m_calendar); }

    // Stores the date as given (not moved to its day). None of the navigation reloads.
    void setAnchorDate(Date date)
    {
        if (m_period.setAnchor(date))
            Q_EMIT anchorDateChanged();
    }
    // The anchor on `date`, in the days mode.
    void showDay(Date date) override
    {
        setAnchorDate(date);
        setMode(Mode::Days);
    }
    void shiftDays(int days) { setAnchorDate(m_period.shiftedAnchor(days, m_calendar)); }
    // By whole periods of the mode: day columns, weeks or months. A step beyond the calendar's
    // range leaves the anchor where it is.
    void stepPeriod(int periods) { setAnchorDate(m_period.steppedAnchor(periods, m_calendar)); }
    // Clamps to 1...6 and switches to the days mode.
    void setDayCount(int count)
    {
        if (m_period.setDayCount(count))
            Q_EMIT dayCountChanged();
        setMode(Mode::Days);
    }

    // --- Loading --------------------------------------------------------------------------
    // Reloads the items of the visible range when calendar and reminder access are both full.
    // A reload that a later one overtook, whose range changed while it waited for the
    // reminders, or whose `cancellation` was requested, writes nothing.
    QCoro::Task<> reload(std::stop_token cancellation);
    QCoro::Task<> reload() override { return reload(std::stop_token()); }
    // The same after the visible range moved: only the days that came in are read, the events
    // of the others read before are kept, and the reminders the last reload read are shown
    // again. Both are read whole once the store told of a change; the reminders also when
    // there are none yet and once other reminders were shown (`showReload`). The reminders do
    // not depend on the range, so a step needs no worker.
    QCoro::Task<> reloadRange(std::stop_token cancellation = {});
    // Until the next `beginReload`, a reload shows the range's events alone and reads no
    // reminders: for the start, whose one read of the reminders for every model (`beginReload`,
    // then `showReload`) comes after the first paint. The week's events are shown without
    // waiting for that read, which is made once; a reload after its ticket reads as before.
    void leaveRemindersToSharedRead() { m_remindersFromSharedRead = true; }
    // A reload in two halves, for a caller that reads the store's reminders once for several
    // models: the ticket is taken before the read (none without full access), the reminders
    // read after it are shown with the range's events under the same rule as reload's.
    struct ReloadTicket {
        quint64 generation;
        Date start;
        Date end;
    };
    std::optional<ReloadTicket> beginReload();
    void showReload(const ReloadTicket &ticket, const QList<ReminderPtr> &reminders);
    // Places a reminder the program has just written as its due date now says, in place of
    // the object placed for it, and leaves every other item as it is.
    void showSavedReminder(const ReminderPtr &saved);
    // The items of one day sorted by start, without touching the state: open reminders only,
    // and on today also the overdue ones and, with `includeUndatedToday`, those without a
    // due date (after every dated item). The reminders are those given, else read now.
    QCoro::Task<QList<PlannedItem>> loadDayItems(Date day, bool includeUndatedToday,
                                                 std::optional<QList<ReminderPtr>> reminders = std::nullopt);
    // The item the calendar shows for a store object; none for a reminder without a due date.
    std::optional<PlannedItem> plannedItem(const CalendarItemPtr &item) const;
    // A reminder's length: its schedule's duration when positive, else the default length.
    double plannedDuration(const Reminder &reminder) const;
    // The same for the reminder with that external identifier.
    double plannedDuration(const QString &externalID) const;

    // The calendar that new events go to: the chosen one while it is writable, else the
    // first writable calendar.
    std::optional<QString> defaultEventCalendar() const;

    // --- Reading the loaded items ---------------------------------------------------------
    DaySummary daySummary(Date day) const;
    PeriodSummary periodSummary(Date start, Date end) const;
    // The timed items that start on the day of `day`, in the items' order.
    QList<PlannedItem> dayColumnItems(Date day) const;
    // The overlap layout of that day's column, kept until the next reload tick.
    QList<LaidOutItem> dayColumnLayout(Date day);

    // --- Moving and resizing on the canvas --------------------------------------------------
    // Dropped and dragged times snap to the nearest quarter hour; day-based changes do not.
    // An event with guests is never changed here (allowsCanvasEdit). Events are saved for the
    // dragged occurrence only. Every operation that attempted a write reloads afterwards;
    // one that wrote nothing (refused, empty or not applicable) returns without a reload.

    // A timed block dragged to a new start, keeping its length.
    QCoro::Task<> moveItem(PlannedItem item, Date newStart);
    // The top edge dragged: the end stays, the start moves (only while before the end).
    QCoro::Task<> resizeItemStart(PlannedItem item, Date newStart);
    // The bottom edge dragged: the start stays, the end moves (only while after the start). A
    // reminder keeps its due date; only its planned duration changes.
    QCoro::Task<> resizeItemEnd(PlannedItem item, Date newEnd);
    // An all-day bar dropped onto the time grid: a timed hour from the snapped drop time.
    QCoro::Task<> moveAllDayEventToTime(PlannedItem item, Date dropTime);
    // An all-day bar dragged sideways by whole days.
    QCoro::Task<> shiftAllDayEvent(PlannedItem item, int days);
    // An edge of an all-day bar: a new first day, or a new last day (included).
    QCoro::Task<> moveAllDayEvent(PlannedItem item, std::optional<Date> firstDay, std::optional<Date> lastDay);
    // A reminder dropped onto the time grid, found by its external identifier when no object
    // is given: due at the snapped time for its planned duration, shown there at once with the
    // recently-scheduled highlight for 0.7 s, then reloaded. The canvas does not wait for it.
    QCoro::Task<> dropReminder(QString externalID, ReminderPtr reminder, Date dropTime);
    // Clears the reminder's due date and takes its metadata off the calendar; true when the
    // due date was cleared (also when only the metadata was not written, which is reported).
    QCoro::Task<bool> unscheduleReminder(PlannedItem item);
    QCoro::Task<> toggleReminderCompleted(PlannedItem item);
    // Deletes the item (the caller kept its undo copy); true when deleted.
    QCoro::Task<bool> deleteItem(PlannedItem item);
    // False, with the error toast, for an event with attendees or an organizer: its guests
    // would not hear of a change made on the canvas.
    bool allowsCanvasEdit(const Event &event);

    // --- Saving editor edits ----------------------------------------------------------------
    // A new event from an editor copy without an item; true when it was saved (also when only
    // its travel time was not kept).
    QCoro::Task<bool> createEvent(EditTarget target);
    // Writes an editor copy over its event or reminder after checking it against changes by
    // other programs (`overwrite`: the user chose to keep their version over a newer one) and
    // refusing edits that could only be made lossy. True when the item and, for a reminder,
    // its schedule metadata were saved.
    QCoro::Task<bool> saveEdit(EditTarget target, bool overwrite);

    // --- Search -------------------------------------------------------------------------------
    // The quick panel's searches over the store.
    CalendarSearch &searches() { return m_search; }
    // Shows the hit's day in the days mode and selects it once reloaded.
    QCoro::Task<> revealSearchHit(SearchHit hit);

    // --- Scheduling ---------------------------------------------------------------------------
    // Busy time between `from` and `to`: the timed events outside the hidden calendars, then
    // the reminders of `reminders` outside the hidden lists due in [from, to) for their planned
    // duration (completed ones too).
    QList<TimeSpan> busyIntervals(Date from, Date to, const QList<ReminderPtr> &reminders);
    // The start of each day from the day of `from` through the day of `to` that receives no
    // placement: weekend days (when skipped) and the user's and the chosen countries' holidays.
    QCoro::Task<std::set<Date>> skippedDays(Date from, Date to);
    // Places the open reminders without a due date that have a stored duration into the free
    // working time of the next `days` days; writes nothing.
    QCoro::Task<QList<ScheduleProposal>> proposeSchedule(int days) override;
    // Writes the proposals' due dates and metadata; answers how many due dates were written.
    QCoro::Task<int> applyScheduleProposals(QList<ScheduleProposal> proposals) override;
    // Places one reminder at the first free start of the next `days` days (its own old time
    // not counting as busy) and answers that start.
    QCoro::Task<std::optional<Date>> autoScheduleReminders(QString externalID, int days) override;
    // The first start from `notBefore` (not before now) at which a task of `duration` seconds
    // fits; writes nothing.
    QCoro::Task<std::optional<Date>> firstFreeStart(Date notBefore, int days, double duration);
    // At most `limit` starts, one per free stretch of working time, each leaving room for
    // `duration` seconds.
    QCoro::Task<QList<Date>> freeSlots(Date from, int limit, int days, double duration);
    // Back-to-back starts of `length` seconds inside the windows that are in the future and
    // avoid busy time; working hours and skipped days do not apply.
    QCoro::Task<QList<Date>> carveSlots(QList<TimeSpan> windows, double length);
    // Whether anything counts as busy between the two instants (no access: nothing does).
    QCoro::Task<bool> isBusy(Date from, Date to);

    // --- Failure reports of the writing operations ----------------------------------------
    // Drops the store's cached state and shows "Couldn't save the change: <message>".
    void presentSaveError(const QString &message);
    // The calendar a new event goes into: the one named, which must still take events, else
    // the store's default for new events. None once the failure was shown; `reload` then says
    // whether it wants a reload.
    std::optional<StoreCalendar> calendarForNewEvent(const std::optional<QString> &calendarID, bool &reload);
    // Saves a new event, recording the outcome; a failure is shown. The caller reloads.
    bool saveNewEvent(const EventPtr &event);
    // The reminders store took the change but the schedule metadata was not written.
    void presentLocalMetadataError(const QString &message);

Q_SIGNALS:
    void modeChanged();
    void anchorDateChanged();
    void dayCountChanged();
    void itemsChanged();
    void reloadTickChanged();
    void recentlyScheduledIDChanged();
    void selectedIDChanged();
    void editorConflictChanged();

private:
    // How far a reminder change got; its failure has been reported.
    enum class ReminderWrite { NotWritten, Written, MetadataFailed };
    using StoreWrite = std::function<Result<void, StoreError>()>;
    using MetadataWrite = std::function<Result<void, ScheduleMutationError>()>;

    using ItemsShape = CalendarItemsShape;
    // Replaces the items and raises the reload tick.
    void publishItems(QList<PlannedItem> items, ItemsShape shape = {});
    // Notes that the kept events changed where they reach into the range last shown.
    void noteChangedEvent(const Event &event);
    // The ticket of a reload of the visible range; none without full access.
    std::optional<ReloadTicket> takeTicket();
    bool hasFullAccess() const;
    // A reminder change in its order: the schedule store accepts writes, the external
    // identifier is not empty, the reminders store is written, then the schedule metadata.
    // The save error until the reminders store changed; the local-metadata notice after it.
    ReminderWrite writeReminder(const QString &externalID, const StoreWrite &storeWrite,
                                const MetadataWrite &metadataWrite);
    // The schedule metadata of a reminder placed on the calendar at `start`.
    Result<void, ScheduleMutationError> placeOnCalendar(const QString &externalID, Date start, double duration);
    // The canvas's save of an event, with the save error on failure, then the reload.
    QCoro::Task<> saveCanvasEvent(EventPtr event, std::optional<bool> allDay, Date start, Date end);
    void clearRecentlyScheduledLater();

    // How a save of an editor copy ended; its failure or refusal has been reported.
    enum class EditSave { Refused, Failed, Saved, SavedWithoutMetadata };
    // Done once the event's file is on the disk.
    QCoro::Task<EditSave> saveEventEdit(EditTarget target, EventPtr event);
    EditSave saveReminderEdit(const EditTarget &target, const ReminderPtr &reminder);
    // The item the copy was built from, re-read from the store; none when it is gone.
    CalendarItemPtr rereadItem(const EditTarget &target);
    // After a save that reached the store: the permission request (after an alert was set)
    // and the refresh of notifications and the widget snapshot.
    QCoro::Task<> refreshAfterSave(bool alertSet);
    void keepTravelTime(const EditTarget &target, const QString &externalID);
    // The zone a new timed event gets: the system's current one; empty (floating) when it has
    // no known name.
    QString timedEventZone() const;


    // The end of `days` days from the day of `from`; `from` when the calendar cannot form it.
    Date horizon(Date from, int days) const;
    AutoScheduler scheduler(std::set<Date> skipped) const;
    // What a placement between `from` and `to` works around: `busyIntervals` over `reminders`
    // and the `skippedDays`. Nothing when the model went while the holidays were read.
    struct PlacementObstacles {
        QList<TimeSpan> busy;
        std::set<Date> skipped;
    };
    QCoro::Task<std::optional<PlacementObstacles>> placementObstacles(Date from, Date to, QList<ReminderPtr> reminders);
    std::optional<Date> dueDate(const Reminder &reminder) const;
    bool isHidden(const CalendarItem &item, const QSet<QString> &hidden) const;
    QList<PlannedItem> visibleEventItems(Date from, Date to, const QSet<QString> &hidden);
    // `events` as planned items, those of `hidden` calendars left out.
    QList<PlannedItem> shownEventItems(QList<EventPtr> events, const QSet<QString> &hidden) const;
    // The events of a range, read whole and kept.
    QList<EventPtr> readEvents(Date from, Date to);
    // The same, reading only the part of the range that the kept events do not cover, keeping
    // what it read and the kept days up to a week beyond the range.
    QList<EventPtr> stepEvents(Date from, Date to);
    // Reads `parts` of the range next to or within the kept events, and keeps what the kept
    // events and they hold from `from` to `to`.
    void keepReading(const QList<std::pair<Date, Date>> &parts, Date from, Date to);
    // The kept events of a range the kept ones cover, in the store's order.
    QList<EventPtr> keptEventsIn(Date from, Date to) const;
    // Every reminder of the store; none when the model was destroyed while they were fetched.
    QCoro::Task<std::optional<QList<ReminderPtr>>> fetchReminders();
    // Shows a reload's events and the reminders it read; a step reads only the new days' events.
    enum class EventRead { Whole, Step };
    // Without reminders (none read yet), the events alone.
    void showRead(const ReloadTicket &ticket, const QList<ReminderPtr> *reminders, EventRead read);
    // The lengths of the reminders placed in one pass, from one read of the stored durations
    // when the first is asked for, not one read per reminder.
    class PlacedLengths {
    public:
        explicit PlacedLengths(const CalendarViewModel &model) : m_model(model) {}
        double of(const Reminder &reminder);

    private:
        const CalendarViewModel &m_model;
        std::optional<QHash<QString, double>> m_stored;
    };
    // The reminders outside the hidden lists due from `start` to `end`, as placed items.
    void appendPlacedReminders(QList<PlannedItem> &items, const QList<ReminderPtr> &reminders,
                               const QSet<QString> &hidden, Date start, Date end) const;
    void showError(const QString &message) const;

    StoreGateway &m_storeGateway;
    ScheduleStore &m_scheduleStore;
    AppSettings &m_settings;
    const Clock &m_clock;
    CivilCalendar m_calendar;
    // The zone that floating due dates are read in.
    QTimeZone m_zone;
    ErrorToast m_errorToast;
    TravelTimeStore &m_travelTimes;
    HolidayService &m_holidays;
    DiagnosticsCenter &m_diagnostics;
    Services m_services;

    CalendarPeriod m_period;
    QList<PlannedItem> m_items;
    ItemsShape m_itemsShape;
    // The range and hidden calendars of the last read shown, and whether the kept events
    // changed since where they reach into it.
    std::optional<std::pair<Date, Date>> m_shownRange;
    QSet<QString> m_shownHidden;
    bool m_shownEventsChanged = false;
    // The spans of the placed reminders of the last two ticks, whose days no step vouches for:
    // their lengths are read anew at every tick.
    QList<std::pair<Date, Date>> m_reminderSpans;
    QList<std::pair<Date, Date>> m_reminderSpansBefore;
    int m_reloadTick = 0;
    quint64 m_reloadGeneration = 0;
    // The reminders the last reload read, kept for the steps of the range; the changes the
    // store told of and the reads under way (a read one of those overtook is not kept).
    std::optional<QList<ReminderPtr>> m_reminders;
    quint64 m_storeChanges = 0;
    int m_reminderReads = 0;
    bool m_remindersFromSharedRead = false;
    // The events (of hidden calendars too) the reads gave for a range around the shown one
    // (the last whole read's, or what the steps since read beside it), kept for the steps until
    // the store tells of a change.
    struct KeptEvents {
        KeptEvents(Date start, Date end, QList<EventPtr> events);
        Date start;
        Date end;
        QList<EventPtr> events;
        // Each event's start and end beside it (none without a start): a look at a part of
        // the range reads these rather than the events.
        QList<std::optional<std::pair<Date, Date>>> times;
        // When the events stand in order of start, the longest of them in seconds: an event
        // that starts longer ago than that before a day cannot reach into it.
        std::optional<double> longest;
        // Whether one of them is all-day.
        bool allDay = false;
    };
    std::optional<KeptEvents> m_events;
    std::optional<QString> m_recentlyScheduledID;
    std::optional<QString> m_selectedID;
    std::optional<EditorConflict> m_editorConflict;
    DayLayoutCache m_columnLayouts;
    // Declared last: its reads call back into the members above.
    CalendarSearch m_search;
};

} // namespace talvor
