/*
 * Builds plain recurrence rules and compares rules field by field.
 */
#include "platform/eventstore/RecurrenceRule.h"

namespace talvor {

// Values are stored as given, without a range check; fields not set here keep their defaults.
RecurrenceRule RecurrenceRule::simple(RecurrenceFrequency frequency, int interval, std::optional<RecurrenceEnd> end)
{
    RecurrenceRule rule;
    rule.frequency = frequency;
    rule.interval = interval;
    rule.end = end;
    return rule;
}

// Written out by hand, so a new field must be added here to count in comparisons.
bool RecurrenceRule::operator==(const RecurrenceRule &other) const
{
    return calendarIdentifier == other.calendarIdentifier && frequency == other.frequency && interval == other.interval
        && firstDayOfTheWeek == other.firstDayOfTheWeek && daysOfTheWeek == other.daysOfTheWeek
        && daysOfTheMonth == other.daysOfTheMonth && daysOfTheYear == other.daysOfTheYear
        && weeksOfTheYear == other.weeksOfTheYear && monthsOfTheYear == other.monthsOfTheYear
        && setPositions == other.setPositions && end == other.end;
}

} // namespace talvor
