#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "platform/eventstore/Reminder.h"

#include <QList>
#include <QTimeZone>

#include <optional>

namespace talvor {

// The due-date filter of the reminder lists. A reminder without a due date passes only All;
// one due earlier today passes Today, not Overdue.
enum class ReminderFilter {
    All,
    // Due within today, at any time of the day.
    Today,
    // Due before the start of today.
    Overdue,
};

// Today's bounds at one moment, so that a walk over many reminders reads the clock and the
// calendar once.
class ReminderDueWindow {
public:
    // Today is the day of `now` in `calendar`; floating due dates are read in its zone.
    ReminderDueWindow(Date now, const CivilCalendar &calendar);

    // The date the reminder's due components name; none without components or a date in them.
    std::optional<Date> dueDate(const Reminder &reminder) const;
    bool passes(ReminderFilter filter, const Reminder &reminder) const;
    // Whether a reminder due at `due` passes.
    bool passes(ReminderFilter filter, std::optional<Date> due) const;
    // The zone floating due dates are read in.
    const QTimeZone &zone() const { return m_zone; }

    // The zone of the calendar, else the system's.
    static QTimeZone zoneOf(const CivilCalendar &calendar);

    bool operator==(const ReminderDueWindow &) const = default;

private:
    QTimeZone m_zone;
    Date m_todayStart;
    Date m_tomorrowStart;
};

// The reminders that pass the filter, in their order.
QList<ReminderPtr> filteredReminders(const QList<ReminderPtr> &reminders, ReminderFilter filter,
                                     const ReminderDueWindow &window);
qsizetype reminderCount(const QList<ReminderPtr> &reminders, ReminderFilter filter, const ReminderDueWindow &window);
// The number of reminders due at `dues` that pass the filter.
qsizetype reminderCount(const QList<std::optional<Date>> &dues, ReminderFilter filter, const ReminderDueWindow &window);

} // namespace talvor
