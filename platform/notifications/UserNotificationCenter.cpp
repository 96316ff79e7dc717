/*
 * Runs local notifications on two timers. A request with a trigger waits in m_schedule until
 * m_checkTimer finds it due and hands it to deliver(); one without a trigger goes there directly.
 * The server answers with signals, and onShown() and forgetDelivered() keep m_delivered, keyed by
 * identifier, in step with m_identifierOfServerId, keyed by the server's id. A change of the
 * pending requests or the authorisation starts m_saveTimer, whose save() hands the whole state to
 * the writer. After a change of the schedule rearm() has to run, or the timer would still wait for
 * the old soonest moment.
 */
#include "platform/notifications/UserNotificationCenter.h"

#include "platform/notifications/FreedesktopNotifications.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

// A status not yet determined counts as not allowed, so add() refuses requests until
// requestAuthorization() has stored an answer.
bool allowsPosting(NotificationAuthorizationStatus status)
{
    return status == NotificationAuthorizationStatus::Authorized || status == NotificationAuthorizationStatus::Provisional;
}

QCoro::Task<bool> allowAll(NotificationAuthorizationOptions)
{
    co_return true;
}

} // namespace

// The initialisers read m_options rather than the moved-from parameter, which works because
// m_options is declared before the members built from it.
UserNotificationCenter::UserNotificationCenter(UserNotificationCenterOptions options, const QDBusConnection &bus,
                                               QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_file(m_options.stateFilePath.isEmpty() ? NotificationStateFile::defaultPath() : m_options.stateFilePath),
      m_server(new FreedesktopNotifications(bus, m_options.applicationName, m_options.desktopEntry, this))
{
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_checkTimer, &QTimer::timeout, this, &UserNotificationCenter::checkDueRequests);
    // Changes of one event-loop turn (a run of additions) are written once.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, &UserNotificationCenter::save);
    connect(&m_writer, &NotificationStateWriter::written, this, [this](const Result<void, FileError> &written) {
        if (written)
            m_storageError.reset();
        else
            m_storageError = written.error();
    });

    connect(m_server, &FreedesktopNotifications::shown, this, &UserNotificationCenter::onShown);
    connect(m_server, &FreedesktopNotifications::actionInvoked, this, &UserNotificationCenter::onActionInvoked);
    connect(m_server, &FreedesktopNotifications::closed, this, &UserNotificationCenter::onClosed);

    // Loaded before anything can start a write, as the writer requires of the file.
    const NotificationState state = m_file.load();
    m_authorization = state.authorization;
    m_schedule.restore(state.pending, state.savedAt, now());
    // restore() may change what was loaded, for instance by dropping requests whose moment has
    // passed; the file is then brought in line.
    if (m_schedule.entries() != state.pending)
        m_saveTimer.start();
    rearm();
}

UserNotificationCenter::~UserNotificationCenter()
{
    // Hands over a change whose timer has not fired yet. m_writer is destroyed after this body and
    // before m_file, and writes the waiting state then.
    if (m_saveTimer.isActive())
        save();
}

QCoro::Task<bool> UserNotificationCenter::requestAuthorization(NotificationAuthorizationOptions options)
{
    if (m_asking) {
        // Waits for the request under way to end. The first caller stores the status before it
        // emits the signal, so the status read afterwards is the shared answer.
        auto finished = qCoro(this, &UserNotificationCenter::authorizationRequestFinished);
        co_await finished;
        co_return allowsPosting(m_authorization);
    }
    if (m_authorization != NotificationAuthorizationStatus::NotDetermined)
        co_return allowsPosting(m_authorization);

    m_asking = true;
    // The authorizer and its task are locals of the coroutine, so both stay alive while it is
    // suspended.
    const NotificationAuthorizer authorizer = m_options.authorizer ? m_options.authorizer : NotificationAuthorizer(allowAll);
    QCoro::Task<bool> asking = authorizer(options);
    const bool allowed = co_await asking;
    // Cleared before the signals, so that a slot which asks again gets the stored answer instead
    // of waiting for a signal already sent.
    m_asking = false;
    m_authorization = allowed ? NotificationAuthorizationStatus::Authorized : NotificationAuthorizationStatus::Denied;
    m_saveTimer.start();
    Q_EMIT authorizationStatusChanged();
    Q_EMIT authorizationRequestFinished(QPrivateSignal());
    co_return allowed;
}

Result<void, NotificationError> UserNotificationCenter::add(const NotificationRequest &request)
{
    // Checked before the authorisation, so an invalid request reports its own error even when
    // posting is not allowed.
    if (const auto valid = request.validate(); !valid)
        return valid;
    if (!allowsPosting(m_authorization))
        return Failure{NotificationError::NotAuthorized};

    if (!request.trigger) {
        // The request shown now replaces a pending one of the same identifier, which would
        // otherwise fire later as well.
        if (m_schedule.remove(request.identifier))
            pendingChanged();
        deliver(request);
        return {};
    }
    const Date current = now();
    // A date equal to the current moment is refused too; the date has to lie in the future.
    if (request.trigger->kind == NotificationTrigger::Kind::CalendarDate && request.trigger->date <= current)
        return Failure{NotificationError::InvalidTrigger};
    // A replacement does not raise the count: with 1024 pending, a known identifier is still
    // accepted and a new one refused.
    if (!m_schedule.contains(request.identifier) && m_schedule.size() >= maximumPendingRequests)
        return Failure{NotificationError::TooManyPendingRequests};
    m_schedule.add(request, current);
    pendingChanged();
    return {};
}

QList<NotificationRequest> UserNotificationCenter::pendingRequests() const
{
    QList<NotificationRequest> requests;
    for (const NotificationSchedule::Entry &entry : m_schedule.entries())
        requests.append(entry.request);
    return requests;
}

void UserNotificationCenter::removePendingRequests(const QStringList &identifiers)
{
    bool removed = false;
    // remove() stands on the left of ||, because on the right it would be skipped once one removal
    // had succeeded.
    for (const QString &identifier : identifiers)
        removed = m_schedule.remove(identifier) || removed;
    if (removed)
        pendingChanged();
}

void UserNotificationCenter::removeAllPendingRequests()
{
    if (m_schedule.isEmpty())
        return;
    m_schedule.clear();
    pendingChanged();
}

void UserNotificationCenter::removeDeliveredNotifications(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers)
        forgetDelivered(identifier, true);
}

void UserNotificationCenter::removeAllDeliveredNotifications()
{
    // keys() gives a list of its own, so erasing from m_delivered while walking it does no harm.
    removeDeliveredNotifications(m_delivered.keys());
}

void UserNotificationCenter::checkDueRequests()
{
    // Kept for the comparison below, which also catches a change of the schedule that made no
    // request due.
    const QList<NotificationSchedule::Entry> before = m_schedule.entries();
    const QList<NotificationRequest> due = m_schedule.takeDue(now());
    for (const NotificationRequest &request : due)
        deliver(request);
    if (m_schedule.entries() != before)
        m_saveTimer.start();
    rearm();
}

void UserNotificationCenter::deliver(const NotificationRequest &request)
{
    // Creates the entry, or reuses that of an earlier showing; its server id, 0 at first, goes
    // along with the new request.
    Delivered &delivered = m_delivered[request.identifier];
    delivered.userInfo = request.userInfo;
    m_server->show(request, delivered.serverId);
}

void UserNotificationCenter::onShown(const QString &identifier, uint serverId)
{
    const auto delivered = m_delivered.find(identifier);
    if (serverId == 0) {
        // Not shown: nothing to take off later.
        if (delivered != m_delivered.end() && delivered->serverId == 0)
            m_delivered.erase(delivered);
        return;
    }
    if (delivered == m_delivered.end()) {
        // Taken off while the server was answering.
        m_server->close(serverId);
        return;
    }
    // Without this, the closing of the old id would forget the entry that now belongs to the new
    // one. At a first showing the old id is 0, which is never a key here.
    if (delivered->serverId != serverId)
        m_identifierOfServerId.remove(delivered->serverId);
    delivered->serverId = serverId;
    m_identifierOfServerId.insert(serverId, identifier);
}

void UserNotificationCenter::onActionInvoked(uint serverId, const QString &actionKey)
{
    // An id that is not in the map gives an empty identifier, and the signal is ignored.
    const QString identifier = m_identifierOfServerId.value(serverId);
    if (identifier.isEmpty() || actionKey != FreedesktopNotifications::defaultAction)
        return;
    Q_EMIT notificationActivated(identifier, m_delivered.value(identifier).userInfo);
}

void UserNotificationCenter::onClosed(uint serverId)
{
    const QString identifier = m_identifierOfServerId.value(serverId);
    // The notification has already left the screen, so the server is not asked to close it.
    if (!identifier.isEmpty())
        forgetDelivered(identifier, false);
}

void UserNotificationCenter::forgetDelivered(const QString &identifier, bool closeOnScreen)
{
    const auto delivered = m_delivered.find(identifier);
    if (delivered == m_delivered.end())
        return;
    // With id 0 the server has not answered yet. Erasing the entry is enough, as onShown() closes
    // a notification whose entry is gone.
    if (delivered->serverId != 0) {
        m_identifierOfServerId.remove(delivered->serverId);
        if (closeOnScreen)
            m_server->close(delivered->serverId);
    }
    m_delivered.erase(delivered);
}

void UserNotificationCenter::pendingChanged()
{
    m_saveTimer.start();
    rearm();
}

void UserNotificationCenter::rearm()
{
    const std::optional<Date> next = m_schedule.nextFireDate();
    if (!next) {
        m_checkTimer.stop();
        return;
    }
    // Rounded up, so that 0.2 ms left gives 1 ms; rounded down, the timer could fire before the
    // moment and find nothing due.
    const double untilNext = std::ceil(next->secondsSince(now()) * 1000.0);
    const double interval = double(m_options.checkInterval.count());
    // With the default interval, a request 25 s away is reached in waits of 10, 10 and 5 s, and
    // one already past gives 0. Clamping comes before the conversion, since 30 days in
    // milliseconds do not fit an int.
    m_checkTimer.start(int(std::clamp(untilNext, 0.0, interval)));
}

void UserNotificationCenter::save()
{
    m_saveTimer.stop();
    // The time of saving goes into the state because restore() takes it at the next start.
    m_writer.write({m_authorization, now(), m_schedule.entries()});
}

} // namespace talvor
