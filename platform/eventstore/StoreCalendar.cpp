/*
 * Makes a calendar whose mask allows one entity type; fields not set keep their defaults.
 */
#include "platform/eventstore/StoreCalendar.h"

namespace talvor {

StoreCalendar StoreCalendar::create(EntityType type, const StoreSource &source)
{
    StoreCalendar calendar;
    calendar.allowedEntityTypes = entityTypeBit(type);
    calendar.source = source;
    return calendar;
}

} // namespace talvor
