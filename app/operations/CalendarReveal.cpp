/*
 * Brings an event into view in a fixed order: workspace, mode and anchor date change before the
 * first await, so the reload runs with them already set.
 */
#include "app/operations/CalendarReveal.h"

#include "calendar/model/CalendarViewModel.h"

namespace talvor {

CalendarReveal::CalendarReveal(Services services) : m_services(std::move(services)) {}

QCoro::Task<> CalendarReveal::showInCalendar(EventPtr event)
{
    CalendarViewModel &calendar = m_services.calendar;
    m_services.showCalendarWorkspace();
    if (calendar.mode() == CalendarViewModel::Mode::Month)
        calendar.setMode(CalendarViewModel::Mode::Days);
    // An event without a start leaves the anchor date where it was.
    if (event->startDate())
        calendar.setAnchorDate(*event->startDate());
    QCoro::Task<> reloading = calendar.reload();
    co_await reloading;
    const PlannedItem item = PlannedItem::event(event);
    calendar.setSelectedID(item.id());
    m_services.openInEditor(item);
}

} // namespace talvor
