#pragma once

#include <QFlags>
#include <QString>

namespace talvor {

// The two kinds of items a calendar can hold.
enum class EntityType { Event = 0, Reminder = 1 };

// The kinds a calendar accepts, as a mask: events 1, reminders 2.
enum class EntityTypeBit { Event = 1, Reminder = 2 };
Q_DECLARE_FLAGS(EntityTypes, EntityTypeBit)
Q_DECLARE_OPERATORS_FOR_FLAGS(EntityTypes)

inline EntityTypeBit entityTypeBit(EntityType type)
{
    return type == EntityType::Event ? EntityTypeBit::Event : EntityTypeBit::Reminder;
}

// The kind of account a calendar belongs to.
enum class SourceType { Local = 0, Exchange = 1, CalDAV = 2, Other = 3, Subscribed = 4, Birthdays = 5 };

// What the user allowed this program to do with one entity type.
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, FullAccess = 3, WriteOnly = 4 };

// Which occurrences of a repeating event a save or removal touches.
enum class Span { ThisEvent = 0, FutureEvents = 1 };

enum class Availability { NotSupported = -1, Busy = 0, Free = 1, Tentative = 2, Unavailable = 3 };

enum class EventStatus { None = 0, Confirmed = 1, Tentative = 2, Canceled = 3 };

// Where a list element (alarm, rule, attendee) was read from: the component and its position
// there. A changed element is written over its original, so that what we do not model stays.
struct ComponentOrigin {
    QString component;
    int index = -1;

    bool isValid() const { return index >= 0; }
};

} // namespace talvor
