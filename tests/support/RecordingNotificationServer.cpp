/*
 * Takes notification calls from D-Bus, notes them, and emits Qt signals a test can wait for. The
 * ids that Notify() returns are the ones to give to invokeAction() and reportClosed(), which
 * answer the client with D-Bus signals.
 */
#include "tests/support/RecordingNotificationServer.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace talvor::test {
namespace {

const QString path = u"/org/freedesktop/Notifications"_s;
// The service and its interface have the same name.
const QString interface = u"org.freedesktop.Notifications"_s;

} // namespace

RecordingNotificationServer::RecordingNotificationServer(QDBusConnection bus, QStringList capabilities)
    : m_bus(std::move(bus)), m_capabilities(std::move(capabilities))
{
    // The object comes first, so a client that sees the name finds the object behind it.
    m_registered = m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(interface);
}

void RecordingNotificationServer::invokeAction(uint id, const QString &key)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, u"ActionInvoked"_s);
    signal << id << key;
    m_bus.send(signal);
}

void RecordingNotificationServer::reportClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, u"NotificationClosed"_s);
    signal << id << reason;
    m_bus.send(signal);
}

uint RecordingNotificationServer::Notify(const QString &applicationName, uint replacesId, const QString &icon,
                                         const QString &summary, const QString &body, const QStringList &actions,
                                         const QVariantMap &hints, int expireTimeout)
{
    Q_UNUSED(icon);
    // Zero asks for a new notification. Two new ones get ids 1 and 2; replacing 1 returns 1 again
    // and the next new one gets 3.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    m_notifications.append({applicationName, replacesId, summary, body, actions, hints, expireTimeout, id});
    Q_EMIT notified();
    return id;
}

void RecordingNotificationServer::CloseNotification(uint id)
{
    m_closed.append(id);
    Q_EMIT closeRequested();
    // Reason 3 is the notification specification's code for a close asked for by this call.
    reportClosed(id, 3);
}

} // namespace talvor::test
