#pragma once

#include "calendar/editors/EditTarget.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/StoreCalendar.h"

#include <optional>

namespace talvor {

// Writes an edited copy onto the store's object of its item, without saving and without the
// save's checks (revision, refusals of lossy edits, writable calendars), which are the
// caller's. A field is written only where the copy holds another value than the object: a
// copy left as built writes nothing. The alert, the availability and the recurrence follow the
// values the copy was built with, so that what the editor cannot show stays as stored unless
// the user changed that field.
namespace EditTargetWriter {

// Title, all-day flag, start, end, the calendar when one is given, availability, location,
// URL (cleared when it does not parse), notes with the slot marker, alert and recurrence.
// Answers the span to save with: this and the future events when the recurrence of a repeating
// event changed (read in the user's `civil` calendar), where turning it off ends the series with
// this occurrence; else the copy's.
Span write(const EditTarget &target, const EventPtr &event, const std::optional<StoreCalendar> &calendar,
           const CivilCalendar &civil);

// Title, notes, the list when one is given, due components and alert.
void write(const EditTarget &target, const ReminderPtr &reminder, const std::optional<StoreCalendar> &list,
           const CivilCalendar &calendar = {});

} // namespace EditTargetWriter

} // namespace talvor
