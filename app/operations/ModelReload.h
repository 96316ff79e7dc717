#pragma once

#include <QCoro/QCoroTask>

namespace talvor {

class CalendarViewModel;
class StoreGateway;
class RemindersViewModel;

// Reloads the sidebar's reminders and the calendar's range from one read of the store's
// reminders: the store is reset (as throttled) and read once, then each model shows what
// came, unless a later reload or a local change overtook it. A model without access stays.
QCoro::Task<> reloadRemindersAndCalendar(StoreGateway &storeGateway, RemindersViewModel &reminders,
                                         CalendarViewModel &calendar);

} // namespace talvor
