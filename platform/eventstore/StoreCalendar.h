#pragma once

#include "platform/eventstore/CalendarColor.h"
#include "platform/eventstore/StoreSource.h"
#include "platform/eventstore/StoreTypes.h"

#include <QString>

namespace talvor {

// A calendar or reminder list. `identifier` is empty until the calendar is saved; after that
// it stays the same across restarts and renames of its folder.
struct StoreCalendar {
    QString identifier;
    QString title;
    CalendarColor color;
    EntityTypes allowedEntityTypes;
    bool allowsContentModifications = true;
    // Position among the calendars of the store; lower first.
    int order = 0;
    StoreSource source;

    // A new, unsaved calendar for `type` in `source`.
    static StoreCalendar create(EntityType type, const StoreSource &source);

    bool allows(EntityType type) const { return allowedEntityTypes.testFlag(entityTypeBit(type)); }
    bool isSubscribed() const { return source.type == SourceType::Subscribed || source.type == SourceType::Birthdays; }

    bool operator==(const StoreCalendar &) const = default;
};

} // namespace talvor
