#pragma once

#include "core/EarliestDay.h"
#include "capture/model/CaptureItemWriter.h"
#include "capture/model/DraftCardRules.h"
#include "core/CivilCalendar.h"
#include "core/Clock.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace talvor {

// What the quick-add palette's manual form asks of the program.
struct ManualFormServices {
    // The reminders and calendar models: adds, the default event calendar, the reload.
    CaptureItemServices items;
    // The writable reminder lists or event calendars, in the store's order.
    DraftCardRules::OfferedCalendars offered;
    // The first free start of `seconds` within `days` days from `from`; none without one (or
    // without full access). Writes nothing.
    std::function<QCoro::Task<std::optional<Date>>(Date from, int days, double seconds)> firstFreeSlot;
    // Closes the palette after a save.
    std::function<void()> close;
};

// The palette's form for exactly one reminder or event, without parsing: its fields, the save
// and "find a time", which fills the event's start and end with the first free slot of the
// chosen length. The list and the calendar are preset when the form is made, one per
// showing; nothing of it is kept. Main thread.
class QuickAddManualForm : public QObject {
    Q_OBJECT

public:
    // Days ahead a slot search looks.
    static constexpr int slotSearchDays = 21;

    QuickAddManualForm(ManualFormServices services, const Clock &clock, CivilCalendar calendar, QObject *parent = nullptr);

    QList<StoreCalendar> offered(DraftKind kind) const;

    DraftKind kind() const { return m_kind; }
    void setKind(DraftKind kind);
    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const std::optional<QString> &listID() const { return m_listID; }
    void setListID(std::optional<QString> identifier);
    const std::optional<QString> &calendarID() const { return m_calendarID; }
    void setCalendarID(std::optional<QString> identifier);
    bool hasDue() const { return m_hasDue; }
    void setHasDue(bool has);
    Date due() const { return m_due; }
    void setDue(Date due);
    Date start() const { return m_start; }
    // An end at or before the new start moves to an hour after it.
    void setStart(Date start);
    Date end() const { return m_end; }
    // False, and nothing stored, for an end before the start.
    bool setEnd(Date end);
    bool isAllDay() const { return m_allDay; }
    void setAllDay(bool allDay);
    Availability availability() const { return m_availability; }
    void setAvailability(Availability availability);

    bool isAdding() const { return m_isAdding; }
    // A title beyond spaces and tabs, and no save running.
    bool canAdd() const;
    // "Add" or Return: saves the trimmed title; closes the palette on success and keeps every
    // field for a retry on failure.
    void add();
    void cancel();

    qint64 findMinutes() const { return m_findMinutes; }
    void setFindMinutes(qint64 minutes);
    EarliestDay earliest() const { return m_earliest; }
    void setEarliest(EarliestDay earliest);
    bool isFinding() const { return m_isFinding; }
    bool noSlotFound() const { return m_noSlotFound; }
    void findTime();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> addTask(QString title);
    QCoro::Task<> findTask(Date from, double seconds);
    EditTarget eventTarget(const QString &title) const;

    ManualFormServices m_services;
    const Clock &m_clock;
    CivilCalendar m_calendar;
    DraftKind m_kind = DraftKind::Reminder;
    QString m_title;
    std::optional<QString> m_listID;
    std::optional<QString> m_calendarID;
    bool m_hasDue = true;
    Date m_due;
    Date m_start;
    Date m_end;
    bool m_allDay = false;
    Availability m_availability = Availability::Busy;
    bool m_isAdding = false;
    qint64 m_findMinutes = 30;
    EarliestDay m_earliest = EarliestDay::Today;
    bool m_isFinding = false;
    bool m_noSlotFound = false;
};

} // namespace talvor
