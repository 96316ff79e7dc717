/*
 * Plays the global shortcuts portal by handling raw D-Bus messages rather than exporting slots. A
 * session, listing or binding call gets a reply that names a request object, and its result
 * travels separately as a Response signal from that object. Sessions and bound shortcuts pile up
 * for the life of the portal: closing a session is recorded but removes neither.
 */
#include "tests/support/FakeShortcutsPortal.h"
#include "tests/support/DesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

namespace talvor::test {

struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};

} // namespace talvor::test

// The macro has to stand at global scope and ahead of the first use of the type in a QVariant, so
// the namespace is closed around it.
Q_DECLARE_METATYPE(talvor::test::PortalShortcutEntry)

namespace talvor::test {

// The order of the fields is the wire format, a structure "(sa{sv})"; the reading operator below
// must keep the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Makes a unique bus name fit for an object path, which allows neither colons nor dots: ":1.42"
// becomes "1_42".
QString escapedSender(QString sender)
{
    sender.remove(0, sender.startsWith(u':') ? 1 : 0);
    return sender.replace(u'.', u'_');
}

} // namespace

FakeShortcutsPortal::FakeShortcutsPortal(QDBusConnection bus, Behaviour behaviour)
    : m_bus(std::move(bus)), m_behaviour(behaviour)
{
    // Both types must be known to Qt D-Bus before a message carries them, the entry for the
    // elements and the list for the whole argument.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
    // SubPath also brings in calls to the session objects below the portal's path; without it
    // Close would not arrive.
    m_registered = m_bus.registerVirtualObject(desktopPortalPath, this, QDBusConnection::SubPath) &&
        m_bus.registerService(desktopPortalService);
}

FakeShortcutsPortal::~FakeShortcutsPortal()
{
    m_bus.unregisterService(desktopPortalService);
    m_bus.unregisterObject(desktopPortalPath, QDBusConnection::UnregisterTree);
}

void FakeShortcutsPortal::press(const QString &id, const QString &session)
{
    QDBusMessage signal = QDBusMessage::createSignal(desktopPortalPath, kInterface, QStringLiteral("Activated"));
    // With no session ever opened, `value(-1)` gives an empty string instead of failing an index
    // check. Neither the id nor the session is compared with what was bound or closed.
    signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? m_sessions.value(m_sessions.size() - 1) : session))
           << id << qulonglong(1234) << QVariantMap();
    m_bus.send(signal);
}

QString FakeShortcutsPortal::introspect(const QString &) const { return {}; }

bool FakeShortcutsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (message.interface() == u"org.freedesktop.portal.Session" && message.member() == u"Close") {
        // The path is not looked up among the opened sessions, so closing one twice lists it
        // twice.
        m_closed.append(message.path());
        m_bus.send(message.createReply());
        return true;
    }
    if (message.path() != desktopPortalPath || message.interface() != kInterface)
        return false;
    const QList<QVariant> arguments = message.arguments();
    // The options map comes last in all three methods handled below. A call without arguments
    // yields an empty map here and ends in the error reply at the bottom.
    const QVariantMap options = qdbus_cast<QVariantMap>(arguments.value(arguments.size() - 1));
    const QString token = options.value(QStringLiteral("handle_token")).toString();
    if (message.member() == u"CreateSession" && arguments.size() == 1) {
        // A caller ":1.42" with the session token "t1" gets
        // "/org/freedesktop/portal/desktop/session/1_42/t1".
        const QString session = QStringLiteral("%1/session/%2/%3")
                                    .arg(desktopPortalPath, escapedSender(message.service()),
                                         options.value(QStringLiteral("session_handle_token")).toString());
        m_sessions.append(session);
        answer(message, token, 0, {{QStringLiteral("session_handle"), session}});
        return true;
    }
    // The trigger text ignores the preferred trigger: the id "show" is listed as "Ctrl+Alt+show".
    const auto listed = [](const QList<Bound> &bound) {
        QList<PortalShortcutEntry> entries;
        for (const Bound &shortcut : bound)
            entries.append({shortcut.id,
                            {{QStringLiteral("description"), shortcut.description},
                             {QStringLiteral("trigger_description"), QStringLiteral("Ctrl+Alt+") + shortcut.id}}});
        return QVariant::fromValue(entries);
    };
    if (message.member() == u"ListShortcuts" && arguments.size() == 2) {
        answer(message, token, 0, {{QStringLiteral("shortcuts"), listed(m_bound)}});
        return true;
    }
    if (message.member() == u"BindShortcuts" && arguments.size() == 4) {
        // Counts refused bindings too, so it can exceed the number of successful ones.
        ++m_bindings;
        QList<Bound> given;
        for (const PortalShortcutEntry &entry : qdbus_cast<QList<PortalShortcutEntry>>(arguments.at(1)))
            given.append({entry.id, entry.properties.value(QStringLiteral("description")).toString(),
                          entry.properties.value(QStringLiteral("preferred_trigger")).toString()});
        QVariantMap results;
        // Any other code stores nothing and sends an empty result map. On success the answer lists
        // just this call's shortcuts, while `m_bound` keeps those of all calls, an id bound twice
        // included.
        if (m_behaviour.bindAnswer == 0) {
            m_bound.append(given);
            results.insert(QStringLiteral("shortcuts"), listed(given));
        }
        answer(message, token, m_behaviour.bindAnswer, results);
        return true;
    }
    // A known method with the wrong number of arguments ends here as well.
    m_bus.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
    return true;
}

void FakeShortcutsPortal::answer(const QDBusMessage &call, const QString &token, uint response, const QVariantMap &results)
{
    // The default path is built from the caller's name and token, so the caller can work it out
    // and listen before it calls. Own paths ignore the token and count up: "r1", then "r2".
    const QString request =
        m_behaviour.ownRequestPaths
            ? QStringLiteral("%1/request/own/r%2").arg(desktopPortalPath).arg(++m_requests)
            : QStringLiteral("%1/request/%2/%3").arg(desktopPortalPath, escapedSender(call.service()), token);
    QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << response << results;
    const QDBusMessage reply = call.createReply(QVariant::fromValue(QDBusObjectPath(request)));
    if (m_behaviour.ownRequestPaths) {
        // The program learns the path from the reply: the answer comes a little later, as
        // after a question to the user.
        m_bus.send(reply);
        // The timer is tied to `this`, so no answer is sent once the portal is gone; the signal is
        // captured by copy because it outlives this function. `answersFirst` has no effect in this
        // branch.
        QTimer::singleShot(100, this, [bus = m_bus, signal]() mutable { bus.send(signal); });
    } else if (m_behaviour.answersFirst) {
        // Only a caller already listening on the derived path catches this signal, since the reply
        // naming the path follows it.
        m_bus.send(signal);
        m_bus.send(reply);
    } else {
        m_bus.send(reply);
        m_bus.send(signal);
    }
}

} // namespace talvor::test
