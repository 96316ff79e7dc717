/*
 * Feeds two models from a single read of the reminders, so both show the same state. Each model
 * gives a ticket before the read and gets it back with the result.
 */
#include "app/operations/ModelReload.h"

#include "calendar/model/CalendarViewModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "store/gateway/StoreGateway.h"

#include <QPointer>

namespace talvor {

QCoro::Task<std::optional<QList<ReminderPtr>>> reloadRemindersAndCalendar(StoreGateway &storeGateway,
                                                                          RemindersViewModel &reminders,
                                                                          CalendarViewModel &calendar)
{
    const std::optional<quint64> remindersReload = reminders.beginReload();
    const std::optional<CalendarViewModel::ReloadTicket> calendarReload = calendar.beginReload();
    // One ticket is enough to go on; with none the store is neither reset nor read.
    if (!remindersReload && !calendarReload)
        co_return std::nullopt;
    // Either model may be destroyed while the read is awaited; the guarded pointers then turn null
    // and its update is skipped.
    const QPointer<RemindersViewModel> remindersShown(&reminders);
    const QPointer<CalendarViewModel> calendarShown(&calendar);
    storeGateway.resetStore();
    QCoro::Task<QList<ReminderPtr>> fetch = storeGateway.allReminders();
    const QList<ReminderPtr> fetched = co_await fetch;
    if (remindersReload && remindersShown)
        remindersShown->showReload(*remindersReload, fetched);
    if (calendarReload && calendarShown)
        calendarShown->showReload(*calendarReload, fetched);
    co_return fetched;
}

} // namespace talvor
