#pragma once

#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"
#include "platform/eventstore/Reminder.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class StoreGateway;

// The tray panel's day: the events and open tasks of the chosen day, loaded so that only the
// newest load delivers, and the completion of a task behind a check that it did not change in
// another program since it was listed. Main thread only.
class MenuBarModel : public QObject {
    Q_OBJECT

public:
    // What the panel needs of the calendar and reminders models.
    struct Services {
        StoreGateway &storeGateway;
        // The day's items sorted by start: the events outside hidden calendars and the open
        // reminders due that day (on today also the overdue and undated ones, last).
        std::function<QCoro::Task<QList<PlannedItem>>(Date day)> loadDayItems;
        // Completes the reminder; false when the write failed (the reminders model has told
        // the user).
        std::function<QCoro::Task<bool>(ReminderPtr reminder)> completeReminder;
        // Rewrites the alarm notifications and the widget's snapshot.
        std::function<QCoro::Task<>()> refreshNotificationsAndWidgets;
    };

    static constexpr int rowHeight = 36;
    static constexpr int maximumListHeight = 300;

    // The objects behind `services`, `clock` and `calendar` outlive the model. The day shown
    // starts as the clock's now.
    MenuBarModel(Services services, const Clock &clock = Clock::system(), CivilCalendar calendar = CivilCalendar(),
                 QObject *parent = nullptr);

    const QList<PlannedItem> &items() const { return m_items; }
    bool hasLoaded() const { return m_hasLoaded; }
    Date selectedDate() const { return m_selectedDate; }
    // A new day starts a load; the same instant changes nothing.
    void setSelectedDate(Date date);
    void goToToday();
    bool isCompleting(const QString &itemID) const { return m_completingIDs.contains(itemID); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    bool selectedDayIsToday() const;
    // "Today's tasks" or "Tasks for selected day".
    QString listTitle() const;
    // "Nothing for today" or "Nothing for this day".
    QString emptyNote() const;
    // The list shows (possibly empty, before the first load) instead of the empty note.
    bool showsList() const { return !m_hasLoaded || !m_items.isEmpty(); }
    // min(max(n, 1) × 36 + 8, 300).
    static int listHeight(qsizetype itemCount);

    // The day's title: weekday, day and month, in `language`.
    QString dayTitle(const QLocale &language) const;
    // "—" for a reminder without a due date, "all-day" for an all-day event, else the start's
    // hour and minute in `language`.
    QString timeText(const PlannedItem &item, const QLocale &language) const;
    // "HH:MM:SS" of the whole seconds of a recording, 0 for negative ones.
    static QString elapsedText(double seconds);

    // Loads the items of the day shown; a newer load overtakes it.
    QCoro::Task<> reload();
    // Completes a listed reminder once (events and a second press are ignored).
    QCoro::Task<> complete(PlannedItem item);

Q_SIGNALS:
    void itemsChanged();
    void selectedDateChanged();
    void completingChanged();
    void errorMessageChanged();

private:
    void setErrorMessage(const std::optional<QString> &message);
    void finishCompleting(const QString &itemID);
    // The listed reminder as the store holds it now; none when it changed or is unavailable.
    ReminderPtr freshUnchanged(const Reminder &listed) const;

    Services m_services;
    const Clock &m_clock;
    CivilCalendar m_calendar;
    QList<PlannedItem> m_items;
    bool m_hasLoaded = false;
    Date m_selectedDate;
    QSet<QString> m_completingIDs;
    std::optional<QString> m_errorMessage;
    QUuid m_loadToken;
};

} // namespace talvor
