#pragma once

#include "core/Clock.h"
#include "core/Date.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "platform/notifications/NotificationRequest.h"
#include "platform/notifications/NotificationSchedule.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include <QCoro/QCoroTask>

namespace talvor {

class DateFormatter;
class StoreGateway;
class UserNotificationCenter;

// Mirrors the alarms of the next `windowDays` days of events and reminders as pending local
// notifications, and posts the end of a focus-timer run. Every mirrored request has an
// identifier that stays the same from one run to the next while the item and the order of
// its alarms do:
// - an event alarm: "talvor.alarm.evt." + event key + "." + the occurrence's original start
//   (whole seconds since 2001) + "." + the alarm's position, so that the occurrences of a
//   series do not take each other's place;
// - a reminder alarm: "talvor.alarm.rem." + reminder key + "." + the alarm's position;
// - a focus-timer end: "talvor.timer." + a new UUID.
// A key that would make an identifier too long for the centre is replaced by its SHA-256.
// An alarm's request carries the item it is for, so that a click on it can open the item.
// Main thread only.
class NotificationService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool authorized READ authorized WRITE setAuthorized NOTIFY authorizedChanged)

public:
    static constexpr int windowDays = 14;
    static const QString eventPrefix;
    static const QString timerPrefix;

    // `center` outlives the service.
    explicit NotificationService(UserNotificationCenter &center, const Clock &clock = Clock::system(),
                                 QObject *parent = nullptr);

    UserNotificationCenter &center() const { return m_center; }

    // Whether the program may post; also set by the screens that ask the user.
    bool authorized() const { return m_authorized; }
    void setAuthorized(bool authorized);
    // Authorised or provisional allows posting.
    void refreshAuthorization();
    // Asks the centre for alert, sound and badge permission and keeps the answer.
    QCoro::Task<bool> requestAuthorization();

    // Adds or replaces the request of every alarm still to come in the window, then removes
    // the mirrored requests that were not added again; a request pending just as it would be
    // added again is left as it is. A failed addition ends the run: the rest is not added and
    // nothing is removed. The reminders are `reminders` when the caller has just read them,
    // else a read of the run's own. A call during a run is answered by one more run (over the
    // gateway and the reminders of the latest call) once the current one ends.
    QCoro::Task<> syncAlarms(StoreGateway &storeGateway, std::optional<QList<ReminderPtr>> reminders = std::nullopt);

    // Brings the requests of these reminders' alarms alone to what a run would make of them
    // now (added, replaced, or removed), leaving every other request as it is: for reminders
    // the program has just written. During a run, one more run follows it instead.
    void mirrorReminderAlarms(const QList<ReminderPtr> &reminders);

    // Shows the end of a focus run of `minutes` at once; a refusal is dropped.
    void scheduleFocusTimerNotification(qint64 minutes);

    // The event key is the event identifier, else the external identifier.
    static QString eventKey(const Event &event);
    // The reminder key is the external identifier, else the local identifier.
    static QString reminderKey(const Reminder &reminder);
    static QString eventAlarmIdentifier(const QString &eventKey, Date occurrence, qsizetype position);
    static QString reminderAlarmIdentifier(const QString &reminderKey, qsizetype position);

    // What an alarm's request carries: the item it is for, as the store looks it up (an event
    // identifier, or a reminder's local identifier).
    static QJsonObject itemInfo(const QString &itemIdentifier, bool isReminder);

Q_SIGNALS:
    void authorizedChanged();
    // The user clicked one of the program's notifications: an alarm's names its item; another
    // (the focus timer's, or one posted before alarms named their items) has none.
    void notificationActivated(const QString &itemIdentifier, bool isReminder);
    // A run of syncAlarms ended.
    void syncFinished();

private:
    QCoro::Task<> mirrorAlarms(StoreGateway &storeGateway, std::optional<QList<ReminderPtr>> reminders);
    QList<NotificationRequest> eventRequests(const QList<EventPtr> &events, Date now,
                                             const DateFormatter &format) const;
    // Adds each of `requests` that is not pending as `mirrored` (the mirrored requests it may
    // replace, by identifier) holds it, then removes those of `mirrored` not among them; a
    // failed addition ends it there, removing nothing.
    void replaceMirrored(const QList<NotificationRequest> &requests, QHash<QString, NotificationSchedule::Entry> mirrored,
                         Date now);
    QList<NotificationRequest> reminderRequests(const QList<ReminderPtr> &reminders, Date now, Date horizon,
                                                const DateFormatter &format) const;

    UserNotificationCenter &m_center;
    const Clock &m_clock;
    bool m_authorized = false;
    StoreGateway *m_gateway = nullptr;
    // The reminders of the latest call, for the run that answers it.
    std::optional<QList<ReminderPtr>> m_reminders;
    bool m_syncing = false;
    bool m_syncAgain = false;
};

} // namespace talvor
