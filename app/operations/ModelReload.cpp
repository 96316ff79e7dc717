#include "app/operations/ModelReload.h"

#include "calendar/model/CalendarViewModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "store/eventkit/StoreGateway.h"

#include <QPointer>

namespace talvor {

QCoro::Task<> reloadRemindersAndCalendar(StoreGateway &storeGateway, RemindersViewModel &reminders,
                                         CalendarViewModel &calendar)
{
    const std::optional<quint64> remindersReload = reminders.beginReload();
    const std::optional<CalendarViewModel::ReloadTicket> calendarReload = calendar.beginReload();
    if (!remindersReload && !calendarReload)
        co_return;
    const QPointer<RemindersViewModel> remindersShown(&reminders);
    const QPointer<CalendarViewModel> calendarShown(&calendar);
    storeGateway.resetStore();
    QCoro::Task<QList<ReminderPtr>> fetch = storeGateway.allReminders();
    const QList<ReminderPtr> fetched = co_await fetch;
    if (remindersReload && remindersShown)
        remindersShown->showReload(*remindersReload, fetched);
    if (calendarReload && calendarShown)
        calendarShown->showReload(*calendarReload, fetched);
}

} // namespace talvor
