#pragma once

#include "planning/edittarget/EditTarget.h"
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
// URL (cleared when it does not parse), notes with the slot marker, guests, alert and recurrence.
// Answers the span to save with: this and the future events when the recurrence of a repeating
// event changed (read in the user's `civil` calendar), where turning it off ends the series with
// this occurrence; else the copy's.
Span write(const EditTarget &target, const EventPtr &event, const std::optional<StoreCalendar> &calendar,
           const CivilCalendar &civil);

// The copy's guests as the event's attendees. An attendee the copy still lists keeps what was
// read of it (name, role, answer); the user's own attendance and addresses the editor does not
// show stay; a new guest is a required person who has not answered yet. An event that gets
// guests and has no organizer gets the first of its calendar account's own addresses, where
// the account has one. Nothing is sent to anyone.
void writeGuests(const EditTarget &target, Event &event);

// Title, notes, the list when one is given, due components and alert.
void write(const EditTarget &target, const ReminderPtr &reminder, const std::optional<StoreCalendar> &list,
           const CivilCalendar &calendar = {});

} // namespace EditTargetWriter

} // namespace talvor
