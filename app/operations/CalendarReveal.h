#pragma once

#include "planning/item/PlannedItem.h"
#include "platform/eventstore/Event.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace talvor {

class CalendarViewModel;

// What bringing an event into view uses; the model outlives the CalendarReveal.
struct CalendarRevealServices {
    CalendarViewModel &calendar;
    // Makes the calendar the visible workspace (no change when it is).
    std::function<void()> showCalendarWorkspace;
    // Opens the item in the event editor.
    std::function<void(const PlannedItem &item)> openInEditor;
};

// Shows an event (one reached through a link, say) in the calendar: the calendar workspace, in
// day columns when it showed the month grid, at the event's start, then, once the calendar
// has reloaded, the event selected and open in the editor. Main thread only.
class CalendarReveal {
public:
    using Services = CalendarRevealServices;

    explicit CalendarReveal(Services services);

    // Changes the view at once; the selection and the editor follow the reload. Callers may
    // drop the task: it runs to its end on its own.
    QCoro::Task<> showInCalendar(EventPtr event);

private:
    Services m_services;
};

} // namespace talvor
