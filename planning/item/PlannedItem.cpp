/*
 * Gives events and reminders one face for the calendar screens. The two factories fill a variant,
 * and the getters either visit it or ask `asEvent()` first and treat the rest as a reminder.
 * Values are read from the shared store object at each call, so an item shows later changes to
 * that object; only a reminder's start and duration are held by the item itself.
 */
#include "planning/item/PlannedItem.h"

#include "core/LocalizedText.h"
#include "planning/item/ItemColors.h"
#include "platform/eventstore/CalendarQColor.h"
#include "store/gateway/EventLinkIdentity.h"

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Joins several lambdas into one visitor, and `std::visit` picks the one that takes the held case.
// A case without a matching lambda does not compile.
template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Compilers without class template argument deduction for aggregates (clang 14) need it said.
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace

PlannedItem PlannedItem::event(EventPtr event)
{
    // Checked only in builds with assertions on; the getters dereference the pointer without
    // testing it.
    Q_ASSERT(event);
    return PlannedItem(EventCase{std::move(event)});
}

PlannedItem PlannedItem::reminder(ReminderPtr reminder, Date start, double duration)
{
    Q_ASSERT(reminder);
    return PlannedItem(ReminderCase{std::move(reminder), start, duration});
}

CalendarItemPtr PlannedItem::calendarItem() const
{
    if (const EventCase *item = asEvent())
        return item->event;
    // The variant has two cases, so an item that is not an event has a reminder payload here.
    return asReminder()->reminder;
}

Date PlannedItem::start() const
{
    return std::visit(Overloaded{[](const EventCase &item) { return item.event->startDate().value_or(Date()); },
                                 [](const ReminderCase &item) { return item.start; }},
                      m_case);
}

Date PlannedItem::end() const
{
    return std::visit(Overloaded{[this](const EventCase &item) { return item.event->endDate().value_or(start()); },
                                 [](const ReminderCase &item) {
                                     // A duration of 900 ends the item 15 minutes after its start;
                                     // 0 or -60 ends it an hour after.
                                     return item.start.addingSeconds(item.duration > 0 ? item.duration
                                                                                       : fallbackReminderDuration);
                                 }},
                      m_case);
}

bool PlannedItem::isAllDay() const
{
    const EventCase *item = asEvent();
    return item && item->event->isAllDay();
}

QString PlannedItem::id() const
{
    if (const EventCase *item = asEvent()) {
        const Event &event = *item->event;
        // The prefix keeps an event and a reminder with equal identifiers apart in one list.
        if (const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(event))
            return u"event-"_s + identity->encoded();
        const QString eventIdentifier = event.eventIdentifier();
        return u"event-"_s + (eventIdentifier.isEmpty() ? event.calendarItemIdentifier() : eventIdentifier);
    }
    const Reminder &reminder = *asReminder()->reminder;
    const QString external = reminder.externalIdentifier();
    return u"reminder-"_s + (external.isEmpty() ? reminder.calendarItemIdentifier() : external);
}

QString PlannedItem::title() const
{
    const QString &title = calendarItem()->title();
    return title.isNull() ? localized(u"Без названия", u"Untitled") : title;
}

QColor PlannedItem::color() const
{
    const std::optional<StoreCalendar> &calendar = calendarItem()->calendar();
    // A calendar whose colour is not valid is treated like a missing calendar.
    if (calendar && calendar->color.isValid())
        return qColor(calendar->color);
    return asReminder() ? orangeColor() : accentColor();
}

} // namespace talvor
