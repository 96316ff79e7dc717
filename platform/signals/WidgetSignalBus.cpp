/*
 * Sends and receives two named signals on the bus, and passes a received one on only after the bus
 * has confirmed the user id behind it. A lookup in m_senders settles a known sender at once, while
 * a new one starts a query and its messages wait in m_held. The reply records the verdict and then
 * delivers or refuses what that sender has waiting.
 */
#include "platform/signals/WidgetSignalBus.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

const QString reloadTimelinesName = u"ReloadTimelines"_s;
const QString commandPostedName = u"CommandPosted"_s;

} // namespace

const QString WidgetSignalBus::interface = u"com.ostrelvandrik.Talvor.Widget"_s;
const QString WidgetSignalBus::path = u"/com/ostrelvandrik/Talvor/Widget"_s;

WidgetSignalBus::WidgetSignalBus(const QDBusConnection &bus, QObject *parent)
    : WidgetSignalBus(bus, uint(::getuid()), parent)
{
}

WidgetSignalBus::WidgetSignalBus(const QDBusConnection &bus, uint expectedUser, QObject *parent)
    : QObject(parent), m_bus(bus), m_expectedUser(expectedUser)
{
    // The empty service name accepts any sender; telling them apart is left to onSignal.
    for (const QString &name : {reloadTimelinesName, commandPostedName})
        m_bus.connect(QString(), path, interface, name, this, SLOT(onSignal(QDBusMessage)));
}

bool WidgetSignalBus::sendReloadTimelines()
{
    return send(reloadTimelinesName);
}

bool WidgetSignalBus::sendCommandPosted()
{
    return send(commandPostedName);
}

bool WidgetSignalBus::send(const QString &name)
{
    return m_bus.send(QDBusMessage::createSignal(path, interface, name));
}

void WidgetSignalBus::onSignal(const QDBusMessage &message)
{
    const QString sender = message.service();
    switch (m_senders.value(sender, Sender::Unknown)) {
    case Sender::ThisUser:
        deliver(message.member());
        return;
    case Sender::Other:
        Q_EMIT signalRefused(sender);
        return;
    case Sender::Unknown:
        askWhoRuns(sender);
        break;
    case Sender::Asking:
        break;
    }
    // Reached while the sender is not settled. The reply is handled later, from the event loop, so
    // the message is in the queue by then.
    m_held.append(message);
}

void WidgetSignalBus::askWhoRuns(const QString &sender)
{
    // Marked before the call, so that further signals from this sender only join the queue and
    // start no second query.
    m_senders.insert(sender, Sender::Asking);
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                       u"org.freedesktop.DBus"_s, u"GetConnectionUnixUser"_s);
    call << sender;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        // A failed query counts as another user, and that verdict is kept for the sender's later
        // signals too.
        const bool thisUser = !reply.isError() && reply.value() == m_expectedUser;
        m_senders.insert(sender, thisUser ? Sender::ThisUser : Sender::Other);
        // The queue is taken out before the loop, since receivers run inside it and messages of
        // other senders are put back in their order.
        const QList<QDBusMessage> held = std::exchange(m_held, {});
        for (const QDBusMessage &message : held) {
            if (message.service() == sender) {
                if (thisUser)
                    deliver(message.member());
                else
                    Q_EMIT signalRefused(sender);
            } else {
                m_held.append(message);
            }
        }
    });
}

void WidgetSignalBus::deliver(const QString &name)
{
    if (name == reloadTimelinesName)
        Q_EMIT reloadTimelinesReceived();
    else if (name == commandPostedName)
        Q_EMIT commandPostedReceived();
}

} // namespace talvor
