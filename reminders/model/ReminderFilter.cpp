/*
 * Tells whether a due date falls today or before it by comparing it with two instants fixed when
 * the window is built. The list functions ask the window about each entry, either through the
 * reminder, whose due components are then converted, or through an instant worked out earlier.
 * Both ways end in the same comparison, so they agree when those instants were read in the
 * window's zone.
 */
#include "reminders/model/ReminderFilter.h"

#include <algorithm>
#include <limits>

namespace talvor {

QTimeZone ReminderDueWindow::zoneOf(const CivilCalendar &calendar)
{
    const QTimeZone zone(calendar.timeZoneId().toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

ReminderDueWindow::ReminderDueWindow(Date now, const CivilCalendar &calendar)
    : m_zone(zoneOf(calendar)), m_todayStart(calendar.startOfDay(now))
{
    // A day the calendar cannot step past ends nowhere: everything later is today.
    m_tomorrowStart = calendar.startOfNextDay(m_todayStart).value_or(Date(std::numeric_limits<double>::infinity()));
}

std::optional<Date> ReminderDueWindow::dueDate(const Reminder &reminder) const
{
    const std::optional<DateComponents> &components = reminder.dueDateComponents();
    return components ? components->date(m_zone) : std::nullopt;
}

bool ReminderDueWindow::passes(ReminderFilter filter, const Reminder &reminder) const
{
    // All is answered first, which spares converting the due components when the result does not
    // depend on them.
    return filter == ReminderFilter::All || passes(filter, dueDate(reminder));
}

bool ReminderDueWindow::passes(ReminderFilter filter, std::optional<Date> due) const
{
    if (filter == ReminderFilter::All)
        return true;
    if (!due)
        return false;
    // The end is exclusive: with today running from midnight on the 5th to midnight on the 6th, a
    // due at the first instant passes and one at the second does not.
    if (filter == ReminderFilter::Today)
        return m_todayStart <= *due && *due < m_tomorrowStart;
    return *due < m_todayStart;
}

QList<ReminderPtr> filteredReminders(const QList<ReminderPtr> &reminders, ReminderFilter filter,
                                     const ReminderDueWindow &window)
{
    QList<ReminderPtr> passed;
    std::copy_if(reminders.cbegin(), reminders.cend(), std::back_inserter(passed),
                 [&](const ReminderPtr &reminder) { return window.passes(filter, *reminder); });
    return passed;
}

qsizetype reminderCount(const QList<ReminderPtr> &reminders, ReminderFilter filter, const ReminderDueWindow &window)
{
    return std::count_if(reminders.cbegin(), reminders.cend(),
                         [&](const ReminderPtr &reminder) { return window.passes(filter, *reminder); });
}

qsizetype reminderCount(const QList<std::optional<Date>> &dues, ReminderFilter filter, const ReminderDueWindow &window)
{
    return std::count_if(dues.cbegin(), dues.cend(),
                         [&](std::optional<Date> due) { return window.passes(filter, due); });
}

} // namespace talvor
