#pragma once

#include "core/Date.h"
#include "platform/eventstore/Alarm.h"
#include "platform/eventstore/Attendee.h"
#include "platform/eventstore/DateComponents.h"
#include "platform/eventstore/RecurrenceRule.h"
#include "platform/eventstore/StoreTypes.h"
#include "platform/eventstore/StructuredLocation.h"

#include <QFlags>
#include <QList>
#include <QString>

#include <optional>

namespace talvor {

// The editable properties of an event or reminder as plain data; the fields of the other kind
// stay at their defaults.
struct ItemFields {
    QString title;
    std::optional<QString> location;
    std::optional<QString> notes;
    QString url;
    // Events: "" floating, "UTC", or the zone's identifier.
    QString timeZone;
    QList<Alarm> alarms;
    QList<RecurrenceRule> rules;
    QList<Attendee> attendees;

    std::optional<Date> start;
    // All-day events end at the start of the day after their last day.
    std::optional<Date> end;
    bool allDay = false;
    Availability availability = Availability::Busy;
    EventStatus status = EventStatus::None;
    std::optional<Attendee> organizer;
    std::optional<StructuredLocation> structuredLocation;
    QString birthdayContactIdentifier;

    std::optional<DateComponents> startComponents;
    std::optional<DateComponents> dueComponents;
    bool completed = false;
    std::optional<Date> completionDate;
    int priority = 0;

    bool operator==(const ItemFields &) const = default;
};

// The groups in which fields are compared and written: start, end, all-day and zone go
// together as the timing; the completed flag and its date as the completion.
enum class ItemField : quint32 {
    Title = 1u << 0,
    Location = 1u << 1,
    Notes = 1u << 2,
    Url = 1u << 3,
    Timing = 1u << 4,
    Alarms = 1u << 5,
    Rules = 1u << 6,
    Attendees = 1u << 7,
    Organizer = 1u << 8,
    Availability = 1u << 9,
    Status = 1u << 10,
    StructuredLocation = 1u << 11,
    StartComponents = 1u << 12,
    DueComponents = 1u << 13,
    Completion = 1u << 14,
    Priority = 1u << 15,
};
Q_DECLARE_FLAGS(ItemFieldSet, ItemField)
Q_DECLARE_OPERATORS_FOR_FLAGS(ItemFieldSet)

// The groups in which `a` and `b` differ.
ItemFieldSet differingFields(const ItemFields &a, const ItemFields &b);

} // namespace talvor
