/*
 * Talks to the notification server over D-Bus with calls that do not wait for their replies. The
 * first show hooks the server's signals; a request is then sent at once, or queued until the
 * capabilities reply arrives, whose handler empties the queue through send. The reply to send is
 * reported by shown, which ties the caller's identifier to the server's id. Actions and closes
 * come back later with that id alone.
 */
#include "platform/notifications/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// The freedesktop body markup is a small XML subset; these three make plain text safe in it.
QString escapedMarkup(const QString &text)
{
    // One pass over the input, so the ampersand an escape brings in is never escaped a second
    // time, as it would be by replacing "<" first and "&" afterwards.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar character : text) {
        if (character == u'&')
            escaped += u"&amp;"_s;
        else if (character == u'<')
            escaped += u"&lt;"_s;
        else if (character == u'>')
            escaped += u"&gt;"_s;
        else
            escaped += character;
    }
    return escaped;
}

} // namespace

const QString FreedesktopNotifications::service = u"org.freedesktop.Notifications"_s;
const QString FreedesktopNotifications::path = u"/org/freedesktop/Notifications"_s;
const QString FreedesktopNotifications::interface = u"org.freedesktop.Notifications"_s;
const QString FreedesktopNotifications::defaultAction = u"default"_s;

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection &bus, QString applicationName,
                                                   QString desktopEntry, QObject *parent)
    : QObject(parent), m_bus(bus), m_applicationName(std::move(applicationName)),
      m_desktopEntry(std::move(desktopEntry))
{
}

void FreedesktopNotifications::followServer()
{
    // Hooking a signal of a named service asks the bus for the name's owner and waits for the
    // answer: done once a notification is to be shown, never while the program starts.
    if (m_following)
        return;
    m_following = true;
    // The SLOT texts are matched at run time: renaming a slot or changing its parameters still
    // compiles, but the signal no longer arrives.
    m_bus.connect(service, path, interface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, u"NotificationClosed"_s, this, SLOT(onNotificationClosed(uint, uint)));
}

void FreedesktopNotifications::show(const NotificationRequest &request, uint replacesId)
{
    followServer();
    if (m_capabilities) {
        send(request, replacesId);
        return;
    }
    // Requests made before the reply keep their order here and share one question, as
    // askCapabilities returns early while one is under way.
    m_waiting.append({request, replacesId});
    askCapabilities();
}

void FreedesktopNotifications::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"CloseNotification"_s);
    call << id;
    m_bus.call(call, QDBus::NoBlock);
}

void FreedesktopNotifications::askCapabilities()
{
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"GetCapabilities"_s);
    // As a child of this object the watcher is deleted with it, so the handler cannot run on a
    // destroyed object.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        // An error also sets the list, as an empty one: the question is not repeated, and the
        // queued requests go out with a plain body and no action.
        m_capabilities = reply.isError() ? QStringList() : reply.value();
        m_askingCapabilities = false;
        const QList<Waiting> waiting = std::exchange(m_waiting, {});
        for (const Waiting &entry : waiting)
            send(entry.request, entry.replacesId);
    });
}

void FreedesktopNotifications::send(const NotificationRequest &request, uint replacesId)
{
    // Read without a check, so send may run only once m_capabilities is set.
    const bool markup = m_capabilities->contains(u"body-markup"_s);
    QStringList actions;
    // The list holds pairs of key and label; the default action's label is left empty.
    if (m_capabilities->contains(u"actions"_s))
        actions << defaultAction << QString();
    // The urgency hint has to travel as a D-Bus byte, hence uchar; a plain int would be sent as
    // another type.
    QVariantMap hints{{u"desktop-entry"_s, m_desktopEntry}, {u"urgency"_s, QVariant::fromValue(uchar(1))}};
    if (request.sound)
        hints.insert(u"sound-name"_s, u"message-new-instant"_s);
    else
        hints.insert(u"suppress-sound"_s, true);

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, u"Notify"_s);
    // The order is fixed by the Notify call. The desktop entry also serves as the icon name, and
    // -1 leaves the display time to the server.
    call << m_applicationName << replacesId << m_desktopEntry << request.title
         << (markup ? escapedMarkup(request.body) : request.body) << actions << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The identifier is copied because the request may be gone when the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = request.identifier](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                Q_EMIT shown(identifier, reply.isError() ? 0 : reply.value());
            });
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    // Passed on without checking that the id is one shown reported; receivers have to match it
    // themselves.
    Q_EMIT actionInvoked(id, actionKey);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    Q_EMIT closed(id);
}

} // namespace talvor
