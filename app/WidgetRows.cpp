/*
 * Turns the items of the calendar screens into the plain rows the widget is given.
 * widgetSnapshot() cuts the list to its maximum and calls widgetTask() for each item left, which
 * fills the shared fields first and then those of a reminder or an event.
 */
#include "app/WidgetRows.h"

#include "planning/item/PlannedItem.h"
#include "platform/eventstore/CalendarQColor.h"

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Clamps before scaling, so a component outside 0 to 1 still gives two hex digits: 0.5 becomes
// 127.5 and rounds to 128, and 1.2 becomes 255.
int byte(float component)
{
    return int(std::lround(std::clamp(component, 0.0f, 1.0f) * 255.0f));
}

} // namespace

std::optional<QString> widgetColorHex(const std::optional<StoreCalendar> &calendar)
{
    if (!calendar || !calendar->color.isValid())
        return std::nullopt;
    const QColor rgb = qColor(calendar->color);
    if (!rgb.isValid())
        return std::nullopt;
    // Red 1, green 0.5 and blue 0 give "#FF8000".
    return QString::asprintf("#%02X%02X%02X", byte(rgb.redF()), byte(rgb.greenF()), byte(rgb.blueF()));
}

WidgetTask widgetTask(const PlannedItem &item)
{
    WidgetTask task;
    task.title = item.title();
    task.colorHex = widgetColorHex(item.calendarItem()->calendar());
    task.externalIdentifier = nonEmpty(item.calendarItem()->externalIdentifier());
    if (const PlannedItem::ReminderCase *reminder = item.asReminder()) {
        const Reminder &stored = *reminder->reminder;
        const std::optional<DateComponents> &due = stored.dueDateComponents();
        task.id = u"reminder-"_s + stored.calendarItemIdentifier();
        task.time = due ? due->date() : std::nullopt;
        task.isReminder = true;
        // A reminder without a due date has no time and counts as all day, as does one whose due
        // date names no hour.
        task.isAllDay = !due || !due->hour;
        task.done = stored.isCompleted();
        task.itemIdentifier = stored.calendarItemIdentifier();
        task.dueSignature = WidgetTask::makeDueSignature(due);
        return task;
    }
    const Event &event = *item.asEvent()->event;
    task.id = item.id();
    task.time = event.startDate();
    task.isAllDay = event.isAllDay();
    task.itemIdentifier = nonEmpty(event.eventIdentifier());
    return task;
}

WidgetSnapshot widgetSnapshot(const QList<PlannedItem> &items, Date now, const QString &language, bool hasAccess)
{
    WidgetSnapshot snapshot;
    snapshot.generatedAt = now;
    snapshot.language = language;
    snapshot.hasAccess = hasAccess;
    // first() must not be asked for more items than the list has, hence the smaller of the two
    // numbers.
    for (const PlannedItem &item : items.first(std::min(items.size(), WidgetSnapshot::maximumTasks)))
        snapshot.tasks.append(widgetTask(item));
    return snapshot;
}

} // namespace talvor
