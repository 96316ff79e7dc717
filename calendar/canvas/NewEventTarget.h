#pragma once

#include "planning/edittarget/EditTarget.h"
#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QString>

#include <optional>

namespace talvor {

// The editor copy of a new timed event from `start` to `end` in `calendarID` (none: the save
// decides): empty title, busy, no alert, repeat or guests, this event only.
EditTarget newTimedEventTarget(Date start, Date end, std::optional<QString> calendarID);
// The same for an all-day event of the day of `day`: from its start to the next day's start
// (23 or 25 hours on the days the clocks change).
EditTarget newAllDayEventTarget(Date day, std::optional<QString> calendarID, const CivilCalendar &calendar);

} // namespace talvor
