#pragma once

#include "planning/item/PlannedItem.h"
#include "platform/eventstore/internal/ItemState.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace talvor::test {

// Wall-clock time in the zone the test executable pins (TZ).
inline Date local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return Date::fromDateTime(
        QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::systemTimeZone()));
}

// An event object as a store hands it out, stored under its title in a calendar "C1".
inline PlannedItem eventItem(const QString &title, Date start, Date end, bool allDay = false)
{
    auto event = std::make_shared<Event>();
    ItemAddress address;
    address.calendarIdentifier = QStringLiteral("C1");
    address.fileName = title + QStringLiteral(".ics");
    address.uid = title;
    address.occurrenceDate = start;
    ItemFields fields;
    fields.title = title;
    fields.start = start;
    fields.end = end;
    fields.allDay = allDay;
    StoreCalendar calendar;
    calendar.identifier = QStringLiteral("C1");
    ItemState::load(*event, fields, address, calendar);
    return PlannedItem::event(event);
}

// A reminder item "reminder-<title>" placed at `start` for `duration` seconds.
inline PlannedItem reminderItem(const QString &title, Date start, double duration)
{
    auto reminder = std::make_shared<Reminder>();
    ItemAddress address;
    address.calendarIdentifier = QStringLiteral("L1");
    address.fileName = title + QStringLiteral(".ics");
    address.uid = title;
    ItemFields fields;
    fields.title = title;
    ItemState::load(*reminder, fields, address, std::nullopt);
    return PlannedItem::reminder(reminder, start, duration);
}

inline QStringList titlesOf(const QList<PlannedItem> &items)
{
    QStringList titles;
    for (const PlannedItem &item : items)
        titles.append(item.title());
    return titles;
}

// "title dd HH:mm minutes" of each item, in the zone the test pins.
inline QStringList itemLines(const QList<PlannedItem> &items)
{
    QStringList lines;
    for (const PlannedItem &item : items)
        lines.append(
            QStringLiteral("%1 %2 %3")
                .arg(item.title(), item.start().toDateTime().toLocalTime().toString(QStringLiteral("dd HH:mm")))
                .arg(item.end().secondsSince(item.start()) / 60));
    return lines;
}

} // namespace talvor::test
