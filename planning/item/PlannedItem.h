#pragma once

#include "core/Date.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"

#include <QColor>
#include <QString>

#include <variant>

namespace talvor {

// An item of the calendar screens: an event of the calendar store, shown at its own start and
// end, or a reminder placed in time from `start` for `duration` seconds. The item shares the
// store's objects (copies share them too) and is otherwise a plain value. It has no equality
// of its own: lists tell items apart by `id()`.
class PlannedItem {
public:
    struct EventCase {
        EventPtr event;
    };
    struct ReminderCase {
        ReminderPtr reminder;
        Date start;
        // Seconds; not above 0 counts as an hour.
        double duration = 0;
    };

    // The length of a reminder item without a positive duration.
    static constexpr double fallbackReminderDuration = 3600;

    // The objects are never null.
    static PlannedItem event(EventPtr event);
    static PlannedItem reminder(ReminderPtr reminder, Date start, double duration);

    // The payload of the item's case; null for the other case.
    const EventCase *asEvent() const { return std::get_if<EventCase>(&m_case); }
    const ReminderCase *asReminder() const { return std::get_if<ReminderCase>(&m_case); }
    // The store object of either case.
    CalendarItemPtr calendarItem() const;

    // The event's start (the reference date for an event that has none yet), or `start`.
    Date start() const;
    // The event's end (its start when it has none), or the reminder's start plus its duration.
    Date end() const;
    // Only an event can be all-day.
    bool isAllDay() const;

    // "event-" with the event's link identity text, else its event identifier, else its local
    // identifier; "reminder-" with the reminder's external identifier, else its local identifier.
    QString id() const;
    // The store's title; the localised "Untitled" only when the store gives none (an empty
    // title stays empty).
    QString title() const;
    // The colour of the item's calendar or list; without one, orange for a reminder and the
    // accent colour for an event.
    QColor color() const;

private:
    explicit PlannedItem(std::variant<EventCase, ReminderCase> value) : m_case(std::move(value)) {}

    std::variant<EventCase, ReminderCase> m_case;
};

} // namespace talvor
