#pragma once

#include "calendar/model/DayLayoutCache.h"
#include "calendar/model/DayOverlapLayout.h"
#include "calendar/model/DaySummaries.h"
#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <stop_token>

namespace talvor {

class AppSettings;
class EventKitService;
class ScheduleStore;

// The state behind the calendar screen: the period shown (mode, anchor day, number of day
// columns), the events and placed reminders of that period, the selection and the editor's
// conflict. It reads the store through the gateway and the reminders' lengths from the
// schedule store; every observed value notifies only when it changes (the items on every
// replacement, followed by a new reload tick). Main thread only.
class CalendarViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(talvor::CalendarViewModel::Mode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(talvor::Date anchorDate READ anchorDate WRITE setAnchorDate NOTIFY anchorDateChanged)
    Q_PROPERTY(int dayCount READ dayCount WRITE setDayCount NOTIFY dayCountChanged)
    Q_PROPERTY(int reloadTick READ reloadTick NOTIFY reloadTickChanged)

public:
    // `Days`: dayCount days from the anchor's day; `Week`: seven days from the anchor's day;
    // `Month`: the whole weeks that cover the anchor's month.
    enum class Mode { Days, Week, Month };
    Q_ENUM(Mode)

    // A change that another program made to the item open in the editor.
    enum class EditorConflict { Changed, Deleted };
    Q_ENUM(EditorConflict)
    // The notice the inspector shows for a conflict.
    static QString text(EditorConflict conflict);

    using DaySummary = talvor::DaySummary;
    using PeriodSummary = talvor::PeriodSummary;

    // Shows an error toast; the program's toast center once the shell owns one.
    using ErrorToast = std::function<void(const QString &message)>;

    static constexpr int maximumDayCount = 6;

    // Starts in the week mode at the clock's now, with nothing loaded.
    CalendarViewModel(EventKitService &eventKit, ScheduleStore &scheduleStore, AppSettings &settings,
                      const Clock &clock = Clock::system(), CivilCalendar calendar = CivilCalendar(),
                      ErrorToast errorToast = {}, QObject *parent = nullptr);

    EventKitService &eventKit() const { return m_eventKit; }
    ScheduleStore &scheduleStore() const { return m_scheduleStore; }
    AppSettings &settings() const { return m_settings; }
    const CivilCalendar &calendar() const { return m_calendar; }
    void setErrorToast(ErrorToast errorToast) { m_errorToast = std::move(errorToast); }

    // --- State ----------------------------------------------------------------------------
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    Date anchorDate() const { return m_anchorDate; }
    int dayCount() const { return m_dayCount; }
    // The items of the visible range: the events in store order, then the placed reminders.
    const QList<PlannedItem> &items() const { return m_items; }
    // Raised by one (wrapping) every time the items are replaced.
    int reloadTick() const { return m_reloadTick; }
    std::optional<QString> recentlyScheduledID() const { return m_recentlyScheduledID; }
    void setRecentlyScheduledID(const std::optional<QString> &id);
    std::optional<QString> selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &id);
    std::optional<EditorConflict> editorConflict() const { return m_editorConflict; }
    void setEditorConflict(std::optional<EditorConflict> conflict);

    // --- Period and navigation ------------------------------------------------------------
    // The start of each visible day.
    QList<Date> visibleDays() const;
    // From the first day of the week holding the 1st to the last day of the week holding the
    // month's last day: 28, 35 or 42 days; empty when the calendar cannot form the month.
    QList<Date> monthGridDays() const;
    // The range a reload reads: from the start of the first visible day (included) to the
    // start of the day after the last one (excluded).
    Date rangeStart() const;
    Date rangeEnd() const;

    // Stores the date as given (not moved to its day). None of the navigation reloads.
    void setAnchorDate(Date date);
    void shiftDays(int days);
    // By whole periods of the mode: day columns, weeks or months. A step beyond the calendar's
    // range leaves the anchor where it is.
    void stepPeriod(int periods);
    // Clamps to 1...6 and switches to the days mode.
    void setDayCount(int count);

    // --- Loading --------------------------------------------------------------------------
    // Reloads the items of the visible range when calendar and reminder access are both full.
    // A reload that a later one overtook, whose range changed while it waited for the
    // reminders, or whose `cancellation` was requested, writes nothing.
    QCoro::Task<> reload(std::stop_token cancellation = {});
    // The items of one day sorted by start, without touching the state: open reminders only,
    // and on today also the overdue ones and, with `includeUndatedToday`, those without a
    // due date (after every dated item).
    QCoro::Task<QList<PlannedItem>> loadDayItems(Date day, bool includeUndatedToday);
    // The item the calendar shows for a store object; none for a reminder without a due date.
    std::optional<PlannedItem> plannedItem(const CalendarItemPtr &item) const;
    // A reminder's length: its schedule's duration when positive, else the default length.
    double plannedDuration(const Reminder &reminder) const;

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

    // --- Failure reports of the writing operations ----------------------------------------
    // Drops the store's cached state and shows "Couldn't save the change: <message>".
    void presentSaveError(const QString &message);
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
    // Replaces the items and raises the reload tick.
    void publishItems(QList<PlannedItem> items);
    std::optional<Date> dueDate(const Reminder &reminder) const;
    bool isHidden(const CalendarItem &item, const QSet<QString> &hidden) const;
    QList<PlannedItem> visibleEventItems(Date from, Date to, const QSet<QString> &hidden);
    void showError(const QString &message) const;

    EventKitService &m_eventKit;
    ScheduleStore &m_scheduleStore;
    AppSettings &m_settings;
    const Clock &m_clock;
    CivilCalendar m_calendar;
    // The zone that floating due dates are read in.
    QTimeZone m_zone;
    ErrorToast m_errorToast;

    Mode m_mode = Mode::Week;
    Date m_anchorDate;
    int m_dayCount = 1;
    QList<PlannedItem> m_items;
    int m_reloadTick = 0;
    quint64 m_reloadGeneration = 0;
    std::optional<QString> m_recentlyScheduledID;
    std::optional<QString> m_selectedID;
    std::optional<EditorConflict> m_editorConflict;
    DayLayoutCache m_columnLayouts;
};

// "#RRGGBB" of a colour in sRGB, each component rounded to 0...255; none for an invalid colour.
std::optional<QString> calendarColorHex(const QColor &color);

} // namespace talvor
