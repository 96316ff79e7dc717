/*
 * Compares two sets of item fields and reports the differences as flags, one for each group that
 * is written together.
 */
#include "platform/eventstore/ItemFields.h"

namespace talvor {

ItemFieldSet differingFields(const ItemFields &a, const ItemFields &b)
{
    ItemFieldSet result;
    const auto mark = [&result](bool differs, ItemField field) {
        if (differs)
            result |= field;
    };
    // A flag says that something in its group differs, not what: changing only the time zone marks
    // Timing, just as moving the start does.
    mark(a.title != b.title, ItemField::Title);
    mark(a.location != b.location, ItemField::Location);
    mark(a.notes != b.notes, ItemField::Notes);
    mark(a.url != b.url, ItemField::Url);
    mark(a.start != b.start || a.end != b.end || a.allDay != b.allDay || a.timeZone != b.timeZone, ItemField::Timing);
    mark(a.alarms != b.alarms, ItemField::Alarms);
    mark(a.rules != b.rules, ItemField::Rules);
    mark(a.attendees != b.attendees, ItemField::Attendees);
    mark(a.organizer != b.organizer, ItemField::Organizer);
    mark(a.availability != b.availability, ItemField::Availability);
    mark(a.status != b.status, ItemField::Status);
    mark(a.structuredLocation != b.structuredLocation, ItemField::StructuredLocation);
    mark(a.startComponents != b.startComponents, ItemField::StartComponents);
    mark(a.dueComponents != b.dueComponents, ItemField::DueComponents);
    // Both halves count: two completed reminders with different completion dates still differ
    // here.
    mark(a.completed != b.completed || a.completionDate != b.completionDate, ItemField::Completion);
    mark(a.priority != b.priority, ItemField::Priority);
    // Equal groups give an empty set.
    return result;
}

} // namespace talvor
