/*
 * Describes the ReminderSchedule entity to the object store.
 */
#include "planning/store/ReminderSchedule.h"

namespace talvor {

std::shared_ptr<const EntityDescription> ReminderSchedule::entityDescription()
{
    // Built on the first call and shared afterwards. The order must match the Attribute enum,
    // whose values are positions in this list: "duration" stands third and Duration is 2. Moving
    // one without the other would make accessors use the wrong column.
    static const std::shared_ptr<const EntityDescription> entity = EntityDescription::makeOf<ReminderSchedule>(
        entityName, {
                        {QStringLiteral("colorHex"), AttributeType::Text, true, {}, false},
                        {QStringLiteral("createdAt"), AttributeType::Date, true, {}, false},
                        {QStringLiteral("duration"), AttributeType::Double, false, 0.0, false},
                        {QStringLiteral("externalID"), AttributeType::Text, true, {}, true},
                        {QStringLiteral("isOnCalendar"), AttributeType::Boolean, false, false, false},
                        {QStringLiteral("plannedStart"), AttributeType::Date, true, {}, false},
                        {QStringLiteral("updatedAt"), AttributeType::Date, true, {}, false},
                    });
    return entity;
}

} // namespace talvor
