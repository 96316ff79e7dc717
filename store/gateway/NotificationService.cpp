/*
 * Mirrors the alarms of upcoming events and open reminders as pending notifications, and posts one
 * when a focus timer ends. A run builds the requests that should exist, compares them by
 * identifier with those pending, adds what is new or changed and removes what is left over. This
 * rests on identifiers that come out the same in every run. Full runs never overlap: a call during
 * one asks for another pass and waits for it. `mirrorReminderAlarms` does the same work for a few
 * reminders without a full run.
 */
#include "store/gateway/NotificationService.h"

#include "core/LocalizedText.h"
#include "core/CivilCalendar.h"
#include "core/DateFormat.h"
#include "core/Sha256.h"
#include "core/UuidText.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "store/gateway/StoreGateway.h"

#include <QHash>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroSignal>

#include <cmath>

namespace talvor {

using namespace Qt::StringLiterals;

// Event and reminder alarms both start with this prefix, and the clean-up looks only at it, so
// timer notifications are never removed by a run.
const QString NotificationService::eventPrefix = u"talvor.alarm."_s;
const QString NotificationService::timerPrefix = u"talvor.timer."_s;

namespace {

// `prefix` + `key` + `suffix`, with the key's digest in place of a key too long for the centre.
QString identifierWithin(const QString &prefix, const QString &key, const QString &suffix)
{
    const QString identifier = prefix + key + suffix;
    if (identifier.toUtf8().size() <= NotificationRequest::maximumIdentifierBytes)
        return identifier;
    // Only the key is replaced, so the prefix can still be matched and the position still read
    // from the end. The same key always gives the same digest, which keeps the identifier stable
    // between runs.
    return prefix + sha256Hex(key.toUtf8()) + suffix;
}

// The text cut to the centre's limit at a character boundary, so that an oversized title
// cannot stop every run.
QString textWithin(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= NotificationRequest::maximumTextBytes)
        return text;
    // Steps back while the first byte to be dropped continues a character. If a two-byte letter
    // starts on the last byte within the limit, the cut moves back by one and the letter is
    // dropped whole.
    qsizetype cut = NotificationRequest::maximumTextBytes;
    while (cut > 0 && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(utf8.first(cut));
}

// Seconds from `now` to the alarm's moment (its date, else `anchor` plus its offset); none
// when that moment is not ahead.
std::optional<double> delayOf(const Alarm &alarm, Date anchor, Date now)
{
    const Date fires = alarm.absoluteDate.value_or(anchor.addingSeconds(alarm.relativeOffset));
    // With an anchor 600 seconds ahead, an offset of -300 gives a delay of 300, while -900 gives
    // -300 and so none. A moment exactly at `now` gives none too.
    const double delay = fires.secondsSince(now);
    return delay > 0 ? std::optional(delay) : std::nullopt;
}

// Whether `request`, added at `now`, would be what `pending` is: the same texts, sound and item,
// firing at the same moment (within half a second, as the two were measured at other moments).
bool firesAsPending(const NotificationRequest &request, const NotificationSchedule::Entry &pending, Date now)
{
    const NotificationRequest &was = pending.request;
    if (was.title != request.title || was.body != request.body || was.sound != request.sound ||
        was.userInfo != request.userInfo || !was.trigger || !request.trigger ||
        was.trigger->kind != request.trigger->kind || was.trigger->repeats != request.trigger->repeats)
        return false;
    const NotificationTrigger &trigger = *request.trigger;
    // An interval counts from when its request is added, so moments are compared and not
    // intervals: one added at 100 with 500 to go and one built at 400 with 200 to go both fire at
    // 600.
    const Date fires = trigger.kind == NotificationTrigger::Kind::CalendarDate ? trigger.date
                                                                               : now.addingSeconds(trigger.interval);
    // Two repeating triggers can share their next moment and still differ in period, so the
    // intervals must agree as well.
    return std::abs(fires.secondsSince(pending.fireDate)) < 0.5 &&
        (!trigger.repeats || was.trigger->interval == trigger.interval);
}

const QString itemKey = u"item"_s;
const QString reminderFlagKey = u"isReminder"_s;

NotificationRequest alarmRequest(const QString &identifier, const QString &title, const QString &kind, Date when,
                                 double delay, const DateFormatter &format, QJsonObject item)
{
    NotificationRequest request;
    request.identifier = identifier;
    request.userInfo = std::move(item);
    request.title = textWithin(title.isEmpty() ? kind : title);
    // Shows the time of the event or reminder itself, not the moment the alarm fires.
    request.body = kind + u" · "_s + format.format(when);
    request.sound = true;
    request.trigger = NotificationTrigger::timeInterval(delay);
    return request;
}

} // namespace

NotificationService::NotificationService(UserNotificationCenter &center, const Clock &clock, QObject *parent)
    : QObject(parent), m_center(center), m_clock(clock)
{
    // With `this` as the context object, the connection ends when the service is destroyed.
    connect(&m_center, &UserNotificationCenter::notificationActivated, this,
            [this](const QString &, const QJsonObject &userInfo) {
                // What a notification carries is looked up, never trusted further.
                Q_EMIT notificationActivated(userInfo.value(itemKey).toString(),
                                             userInfo.value(reminderFlagKey).toBool());
            });
}

QJsonObject NotificationService::itemInfo(const QString &itemIdentifier, bool isReminder)
{
    return QJsonObject{{itemKey, itemIdentifier}, {reminderFlagKey, isReminder}};
}

void NotificationService::setAuthorized(bool authorized)
{
    if (m_authorized == authorized)
        return;
    m_authorized = authorized;
    Q_EMIT authorizedChanged();
}

void NotificationService::refreshAuthorization()
{
    const NotificationAuthorizationStatus status = m_center.authorizationStatus();
    // A provisional permission counts as authorized.
    setAuthorized(status == NotificationAuthorizationStatus::Authorized
                  || status == NotificationAuthorizationStatus::Provisional);
}

QCoro::Task<bool> NotificationService::requestAuthorization()
{
    // The service may be destroyed while the user is being asked. The answer is still returned,
    // but the member is touched only if the service is there.
    const QPointer<NotificationService> self(this);
    const NotificationAuthorizationOptions options = NotificationAuthorizationOptions(NotificationAuthorizationOption::Alert)
        | NotificationAuthorizationOption::Sound | NotificationAuthorizationOption::Badge;
    QCoro::Task<bool> asking = m_center.requestAuthorization(options);
    const bool allowed = co_await asking;
    if (self)
        setAuthorized(allowed);
    co_return allowed;
}

QCoro::Task<> NotificationService::syncAlarms(StoreGateway &storeGateway, std::optional<QList<ReminderPtr>> reminders)
{
    // Stored before the check, so a pass still to come works with the latest arguments. The
    // gateway is kept as a pointer and must outlive the run.
    m_gateway = &storeGateway;
    m_reminders = std::move(reminders);
    if (m_syncing) {
        // Calls made during a pass share one further pass: if two arrive while the first is
        // running, a single extra pass follows, with the reminders of the later call. Both callers
        // wait until the whole run has ended.
        m_syncAgain = true;
        auto finished = qCoro(this, &NotificationService::syncFinished);
        co_await finished;
        co_return;
    }
    const QPointer<NotificationService> self(this);
    m_syncing = true;
    do {
        // Cleared before the pass and not after it, so that a request made while the pass is
        // waiting is not lost.
        m_syncAgain = false;
        // The list is used up by this pass. A repeat asked for without a new list therefore
        // fetches the reminders afresh.
        QCoro::Task<> pass = mirrorAlarms(*m_gateway, std::exchange(m_reminders, std::nullopt));
        co_await pass;
        // Must come before the loop condition, which reads a member.
        if (!self)
            co_return;
    } while (m_syncAgain);
    // Reset before the signal, so that a slot calling `syncAlarms` starts a new run instead of
    // waiting for one that has ended.
    m_syncing = false;
    Q_EMIT syncFinished();
}

QCoro::Task<> NotificationService::mirrorAlarms(StoreGateway &storeGateway, std::optional<QList<ReminderPtr>> known)
{
    // Without permission nothing is compared, so requests already pending stay as they are.
    if (!m_authorized)
        co_return;
    const Date now = m_clock.now();
    // If the calendar cannot add the days, the horizon is `now` and no reminder falls within it.
    const Date horizon = CivilCalendar().addingDays(now, windowDays).value_or(now);
    const DateFormatter format = DateFormatter::fromSkeleton(u"Ejm"_s, QLocale::system());

    QList<NotificationRequest> requests = eventRequests(storeGateway.events(now, horizon), now, format);
    QList<ReminderPtr> reminders;
    if (known) {
        reminders = std::move(*known);
    } else {
        // The fetch suspends, and the service may be gone when it returns; everything after it
        // uses members.
        const QPointer<NotificationService> self(this);
        QCoro::Task<QList<ReminderPtr>> fetch = storeGateway.allReminders();
        reminders = co_await fetch;
        if (!self)
            co_return;
    }
    requests += reminderRequests(reminders, now, horizon, format);

    // What is pending now, read after the wait: the mirrored requests of earlier runs, each
    // with the moment it fires.
    QHash<QString, NotificationSchedule::Entry> mirrored;
    for (const NotificationSchedule::Entry &pending : m_center.pendingEntries()) {
        if (pending.request.identifier.startsWith(eventPrefix))
            mirrored.insert(pending.request.identifier, pending);
    }
    replaceMirrored(requests, std::move(mirrored), now);
}

void NotificationService::mirrorReminderAlarms(const QList<ReminderPtr> &reminders)
{
    if (!m_authorized)
        return;
    if (m_syncing) {
        // The run under way may have read these reminders before the write: the next reads them.
        m_syncAgain = true;
        // A list handed over earlier may predate the write that led here, so it is dropped and the
        // next pass fetches its own.
        m_reminders.reset();
        return;
    }
    const Date now = m_clock.now();
    const Date horizon = CivilCalendar().addingDays(now, windowDays).value_or(now);
    const DateFormatter format = DateFormatter::fromSkeleton(u"Ejm"_s, QLocale::system());
    const QString reminderPrefix = eventPrefix + u"rem."_s;
    // The requests pending for these reminders, by identifier: an alarm's position ends each.
    QSet<QString> keys;
    for (const ReminderPtr &reminder : reminders)
        keys.insert(reminderKey(*reminder));
    QHash<QString, NotificationSchedule::Entry> mirrored;
    for (const NotificationSchedule::Entry &pending : m_center.pendingEntries()) {
        const QString &identifier = pending.request.identifier;
        if (!identifier.startsWith(reminderPrefix))
            continue;
        // "talvor.alarm.rem.K.2" gives position 2. The key is not read back, as it may be a
        // digest; instead the identifier is rebuilt from each known key and compared whole. So
        // "talvor.alarm.rem.K.1.0" is not taken for an alarm of key "K", whose position 0 would be
        // "talvor.alarm.rem.K.0".
        const qsizetype dot = identifier.lastIndexOf(u'.');
        bool isPosition = false;
        const qsizetype position = identifier.mid(dot + 1).toLongLong(&isPosition);
        if (!isPosition)
            continue;
        for (const QString &key : std::as_const(keys)) {
            if (reminderAlarmIdentifier(key, position) == identifier)
                mirrored.insert(identifier, pending);
        }
    }
    replaceMirrored(reminderRequests(reminders, now, horizon, format), std::move(mirrored), now);
}

void NotificationService::replaceMirrored(const QList<NotificationRequest> &requests,
                                          QHash<QString, NotificationSchedule::Entry> mirrored, Date now)
{
    // With alarms 0 and 1 pending and 0 and 2 wanted, 0 is left alone if it would fire unchanged,
    // 2 is added and 1 is removed at the end. `mirrored` must hold only requests this call is
    // responsible for, as whatever no request claims is removed.
    for (const NotificationRequest &request : requests) {
        const auto kept = mirrored.constFind(request.identifier);
        if (kept == mirrored.cend() || !firesAsPending(request, *kept, now)) {
            // A refused request ends the run before the removal, so the older requests stay
            // pending.
            if (!m_center.add(request))
                return;
        }
        if (kept != mirrored.cend())
            mirrored.erase(kept);
    }
    m_center.removePendingRequests(mirrored.keys());
}

QList<NotificationRequest> NotificationService::eventRequests(const QList<EventPtr> &events, Date now,
                                                              const DateFormatter &format) const
{
    QList<NotificationRequest> requests;
    const QString kind = localized(u"Событие", u"Event");
    for (const EventPtr &event : events) {
        const std::optional<Date> start = event->startDate();
        const QString key = eventKey(*event);
        // An empty key would give unrelated events the same identifiers.
        if (event->alarms().isEmpty() || !start || key.isEmpty())
            continue;
        // Part of the identifier, so that occurrences sharing one event identifier get requests of
        // their own.
        const Date occurrence = event->occurrenceDate().value_or(*start);
        const QList<Alarm> &alarms = event->alarms();
        // The position counts past alarms too. When the first of two has fired, the second keeps
        // position 1, and its pending request still matches.
        for (qsizetype position = 0; position < alarms.size(); ++position) {
            const Alarm &alarm = alarms.at(position);
            // An alarm set relative to the end falls back to the start when the event has no end.
            // The notification's text names the start in both cases.
            const Date anchor = alarm.relativeToEnd ? event->endDate().value_or(*start) : *start;
            if (const std::optional<double> delay = delayOf(alarm, anchor, now))
                requests.append(alarmRequest(eventAlarmIdentifier(key, occurrence, position), event->title(), kind,
                                             *start, *delay, format, itemInfo(event->eventIdentifier(), false)));
        }
    }
    return requests;
}

QList<NotificationRequest> NotificationService::reminderRequests(const QList<ReminderPtr> &reminders, Date now,
                                                                 Date horizon, const DateFormatter &format) const
{
    QList<NotificationRequest> requests;
    const QString kind = localized(u"Напоминание", u"Reminder");
    for (const ReminderPtr &reminder : reminders) {
        // The test for due date components must stay ahead of the next line, which dereferences
        // them.
        if (reminder->isCompleted() || reminder->alarms().isEmpty() || !reminder->dueDateComponents())
            continue;
        const std::optional<Date> due = reminder->dueDateComponents()->date();
        const QString key = reminderKey(*reminder);
        // The range includes `now` and excludes the horizon. A reminder already due is skipped
        // with all its alarms, even one set for later.
        if (!due || *due < now || *due >= horizon || key.isEmpty())
            continue;
        const QList<Alarm> &alarms = reminder->alarms();
        for (qsizetype position = 0; position < alarms.size(); ++position) {
            if (const std::optional<double> delay = delayOf(alarms.at(position), *due, now))
                requests.append(alarmRequest(reminderAlarmIdentifier(key, position), reminder->title(), kind, *due,
                                             *delay, format, itemInfo(reminder->calendarItemIdentifier(), true)));
        }
    }
    return requests;
}

void NotificationService::scheduleFocusTimerNotification(qint64 minutes)
{
    if (!m_authorized)
        return;
    NotificationRequest request;
    // A fresh identifier for every timer, so one notification does not take the place of another.
    // No trigger is set, unlike for the alarms.
    request.identifier = timerPrefix + newUuidText();
    request.title = localized(u"Таймер завершён", u"Timer finished");
    request.body = localizedFormat(u"Фокус %d мин завершён."_s, u"%d min focus finished."_s,
                                                          {minutes});
    request.sound = true;
    (void)m_center.add(request);
}

QString NotificationService::eventKey(const Event &event)
{
    // The event's own identifier comes first here, while `reminderKey` prefers the external one.
    // Swapping either order would rename the requests, and the next run would add them all anew
    // and remove the old ones. The result is empty when the event has neither.
    const QString identifier = event.eventIdentifier();
    return identifier.isEmpty() ? event.externalIdentifier() : identifier;
}

QString NotificationService::reminderKey(const Reminder &reminder)
{
    const QString external = reminder.externalIdentifier();
    return external.isEmpty() ? reminder.calendarItemIdentifier() : external;
}

QString NotificationService::eventAlarmIdentifier(const QString &eventKey, Date occurrence, qsizetype position)
{
    // Rounded down to whole seconds, also below zero: 12.9 gives 12 and -0.5 gives -1. Key "K" at
    // 12.9, position 0, becomes "talvor.alarm.evt.K.12.0".
    const qint64 seconds = qint64(std::floor(occurrence.secondsSinceReference()));
    return identifierWithin(eventPrefix + u"evt."_s, eventKey, u".%1.%2"_s.arg(seconds).arg(position));
}

QString NotificationService::reminderAlarmIdentifier(const QString &reminderKey, qsizetype position)
{
    // `mirrorReminderAlarms` relies on the position being the last part after a dot, so nothing
    // may follow it.
    return identifierWithin(eventPrefix + u"rem."_s, reminderKey, u".%1"_s.arg(position));
}

} // namespace talvor
