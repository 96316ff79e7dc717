#pragma once

#include "planning/edittarget/EditTarget.h"
#include "core/CivilCalendar.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"

#include <QString>

#include <optional>

namespace talvor {

// The edits the simple editor could only save by losing what it cannot show. Each check takes
// the editor's copy and the item as stored now, and answers the text of the refusal, or none
// when the save keeps everything it does not change.

// Whether the copy's single alert differs from the one it was built with.
bool alertChanged(const EditTarget &target);

// An event with guests (attendees, an organizer or a booked meeting's marker), a structured
// location, several, absolute or other than plain display alerts when the alert changed, or
// a recurrence the repeat choices cannot express when the recurrence changed (both read in the
// user's `calendar`).
std::optional<QString> lossyEventEdit(const EditTarget &target, const Event &event, const CivilCalendar &calendar);

// A reminder with several, absolute or other than plain display alerts when the alert changed.
std::optional<QString> lossyReminderEdit(const EditTarget &target, const Reminder &reminder);

} // namespace talvor
