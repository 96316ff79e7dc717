/*
 * Fills an EditTarget for a new event; the all-day form builds on the timed one, and fields not
 * set here keep the defaults of EditTarget.
 */
#include "calendar/canvas/NewEventTarget.h"

#include "calendar/canvas/CanvasScale.h"

namespace talvor {

EditTarget newTimedEventTarget(Date start, Date end, std::optional<QString> calendarID)
{
    EditTarget target;
    target.start = start;
    target.end = end;
    target.calendarID = std::move(calendarID);
    return target;
}

EditTarget newAllDayEventTarget(Date day, std::optional<QString> calendarID, const CivilCalendar &calendar)
{
    // `day` may be any moment of its day.
    const Date start = calendar.startOfDay(day);
    EditTarget target = newTimedEventTarget(start, CanvasScale::dayEnd(start, calendar), std::move(calendarID));
    target.isAllDay = true;
    return target;
}

} // namespace talvor
