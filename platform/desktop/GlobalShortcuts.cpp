/*
 * Binds shortcuts through the portal in a chain of asynchronous steps: start() subscribes to
 * presses and creates a session, listBound() asks what is bound already, and bind() runs only when
 * a wanted shortcut is missing there. Each step goes through request(), where a PortalRequest
 * waits for the Response signal while a call watcher handles the method's own reply. The outcome
 * is published by setState(), and presses are passed on only while the state is Bound.
 */
#include "platform/desktop/GlobalShortcuts.h"

#include "platform/desktop/DesktopLog.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QRandomGenerator>

namespace talvor {

// One shortcut as the portal passes it: its id and a dictionary of its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

} // namespace talvor

Q_DECLARE_METATYPE(talvor::PortalShortcut)

namespace talvor {

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    // On the bus this is a string followed by a string-to-variant map, (sa{sv}); the reading
    // operator must take the fields in the same order.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The errors of a bus where no portal, or no portal with this interface, answers.
bool meansUnavailable(const QDBusError &error)
{
    // QDBusError has no enumerator for this error, so it is recognised by name.
    if (error.name() == u"org.freedesktop.DBus.Error.NameHasNoOwner")
        return true;
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
    case QDBusError::NoReply:
    case QDBusError::Disconnected:
        return true;
    default:
        return false;
    }
}

// The desktop's trigger text of each shortcut in a request's results.
QHash<QString, QString> triggersOf(const QVariantMap &results)
{
    QHash<QString, QString> triggers;
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    // A list of structures inside a variant arrives still packed, as a QDBusArgument. A missing
    // entry or one of another type gives no triggers.
    if (listed.metaType() != QMetaType::fromType<QDBusArgument>())
        return triggers;
    // A shortcut without a trigger description is still entered, with an empty text, because
    // listBound() goes by the ids alone.
    for (const PortalShortcut &shortcut : qdbus_cast<QList<PortalShortcut>>(listed.value<QDBusArgument>()))
        triggers.insert(shortcut.id, shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    return triggers;
}

// Takes a handle sent as an object path or as a plain string; a missing value gives an empty
// string.
QString pathText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// Waits for the answer of one portal request: the Response signal of its request object.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    PortalRequest(QDBusConnection bus, std::function<void(uint, const QVariantMap &)> answered, QObject *parent)
        : QObject(parent), m_bus(std::move(bus)), m_answered(std::move(answered))
    {
    }

    // Follows the request object at `path` (and no longer the one before).
    bool follow(const QString &path)
    {
        // When the portal confirms the expected path, the existing subscription stays untouched,
        // so there is no gap in which the Response could be lost.
        if (path == m_path)
            return true;
        if (!m_path.isEmpty())
            m_bus.disconnect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
        m_path = path;
        return m_bus.connect(kPortalService, m_path, kRequestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
    }

    // Gives the callback the code 2 and no results, just as a Response with that code would.
    void fail() { answer(2, {}); }

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results) { answer(response, results); }

private:
    void answer(uint response, const QVariantMap &results)
    {
        if (!m_answered)
            return;
        // Taking the callback out first makes a second answer, such as a Response after fail(), do
        // nothing. It is called last because it may start the next request or change the state.
        const auto answered = std::move(m_answered);
        m_answered = nullptr;
        deleteLater();
        answered(response, results);
    }

    QDBusConnection m_bus;
    QString m_path;
    std::function<void(uint, const QVariantMap &)> m_answered;
};

GlobalShortcuts::GlobalShortcuts(QList<Shortcut> shortcuts, const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_shortcuts(std::move(shortcuts)), m_bus(bus)
{
    // Qt D-Bus needs the structure and its list registered with their stream operators before
    // bind() can pass the list as an argument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    // Set without the signal, since nobody can be connected during construction: the owner has to
    // read state() for this case.
    if (!m_bus.isConnected() || m_shortcuts.isEmpty())
        m_state = State::Unavailable;
}

void GlobalShortcuts::start()
{
    if (m_state != State::Binding || m_started)
        return;
    m_started = true;
    // The slot is matched by its signature text, which needs the argument types registered by
    // name; without this the first subscription of a process silently fails.
    qRegisterMetaType<QDBusObjectPath>();
    // The subscription is made before there is a session; onActivated() discards whatever comes
    // until the state is Bound.
    m_bus.connect(kPortalService, kPortalPath, kShortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    createSession();
}

GlobalShortcuts::~GlobalShortcuts()
{
    if (m_session.isEmpty() || !m_bus.isConnected())
        return;
    // Sent without waiting for a reply, and without starting a portal that is not running merely
    // to close a session.
    QDBusMessage close = QDBusMessage::createMethodCall(kPortalService, m_session, kSessionInterface, QStringLiteral("Close"));
    close.setAutoStartService(false);
    m_bus.send(close);
}

void GlobalShortcuts::createSession()
{
    QVariantMap options;
    // This token names the session, while request() adds another for the request object. On a new
    // object the session gets number 1 and the request number 2.
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    request(QStringLiteral("CreateSession"), {}, std::move(options), [this](uint response, const QVariantMap &results) {
        // A nonzero response and a missing handle are treated alike: both leave m_session empty
        // and end in Refused.
        m_session = response == 0 ? pathText(results.value(QStringLiteral("session_handle"))) : QString();
        if (m_session.isEmpty()) {
            qCInfo(desktopLog, "The desktop gave no global shortcut session (answer %u)", response);
            setState(State::Refused);
            return;
        }
        listBound();
    });
}

void GlobalShortcuts::listBound()
{
    // The desktop keeps what was bound at an earlier run: binding again could ask the user again.
    request(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(m_session))}, {},
            [this](uint response, const QVariantMap &results) {
                // A failed listing counts as nothing bound, so the chain goes on to bind() instead
                // of ending.
                const QHash<QString, QString> bound = response == 0 ? triggersOf(results) : QHash<QString, QString>();
                for (const Shortcut &shortcut : std::as_const(m_shortcuts)) {
                    // One missing id is enough to bind the whole list: with a and b wanted and
                    // only a listed, bind() sends both.
                    if (!bound.contains(shortcut.id)) {
                        bind();
                        return;
                    }
                }
                m_triggers = bound;
                setState(State::Bound);
            },
            false);
}

void GlobalShortcuts::bind()
{
    QList<PortalShortcut> shortcuts;
    for (const Shortcut &shortcut : std::as_const(m_shortcuts)) {
        QVariantMap properties;
        properties.insert(QStringLiteral("description"), shortcut.description);
        // The key is left out altogether when there is no wish, rather than sent as an empty
        // trigger.
        if (!shortcut.preferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        shortcuts.append({shortcut.id, properties});
    }
    // No parent window: the program may bind before its window is up, and a Wayland window
    // cannot be named here.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
            [this](uint response, const QVariantMap &results) {
                if (response != 0) {
                    qCInfo(desktopLog, "The desktop did not bind the global shortcuts (answer %u)", response);
                    setState(State::Refused);
                    return;
                }
                // Filled before the state changes, so that a slot on stateChanged can already read
                // triggers().
                m_triggers = triggersOf(results);
                setState(State::Bound);
            });
}

void GlobalShortcuts::request(const QString &method, QList<QVariant> arguments, QVariantMap options,
                              std::function<void(uint response, const QVariantMap &results)> answered,
                              bool failureEnds)
{
    // The token fixes the path of the request object in advance, which is what lets requestPath()
    // compute it before the portal has replied.
    const QString token = nextToken();
    options.insert(QStringLiteral("handle_token"), token);
    auto *waiting = new PortalRequest(m_bus, std::move(answered), this);
    // The answer may come before the call's reply: the expected request object is followed
    // before the call is made.
    waiting->follow(requestPath(token));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kShortcutsInterface, method);
    // An absent portal is not launched by this call; the error that comes back is sorted by
    // meansUnavailable().
    call.setAutoStartService(false);
    arguments.append(options);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, waiting = QPointer<PortalRequest>(waiting), method, failureEnds](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                // The Response may have come before this reply. The request has then answered and
                // may be deleted, which the guarded pointer shows.
                if (!waiting)
                    return;
                // The listing takes this branch: its callback gets code 2 and carries on with
                // bind().
                if (reply.isError() && !failureEnds) {
                    waiting->fail();
                    return;
                }
                if (reply.isError()) {
                    const bool missing = meansUnavailable(reply.error());
                    qCInfo(desktopLog, "No global shortcuts: %s failed: %s", qPrintable(method),
                           qPrintable(reply.error().message()));
                    // Removed without running its callback, since the state set next ends the
                    // chain.
                    waiting->deleteLater();
                    setState(missing ? State::Unavailable : State::Refused);
                    return;
                }
                // Older portals name the request object themselves.
                if (!waiting->follow(reply.value().path()))
                    waiting->fail();
            });
}

QString GlobalShortcuts::requestPath(const QString &token) const
{
    // The portal derives the path from the caller's unique bus name: ":1.42" becomes "1_42",
    // giving /org/freedesktop/portal/desktop/request/1_42/ followed by the token.
    QString sender = m_bus.baseService();
    sender.remove(0, sender.startsWith(u':') ? 1 : 0);
    sender.replace(u'.', u'_');
    return kPortalPath + QStringLiteral("/request/") + sender + u'/' + token;
}

QString GlobalShortcuts::nextToken()
{
    // The random number is drawn once per process and shared by its objects; the counter sets
    // apart the tokens of one object.
    static const quint32 run = QRandomGenerator::global()->generate();
    return QStringLiteral("talvor_%1_%2").arg(run).arg(++m_tokens);
}

void GlobalShortcuts::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

void GlobalShortcuts::onActivated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
{
    // The subscription matches the portal's path, interface and signal name but not the session,
    // so presses belonging to another session are sorted out here.
    if (m_state != State::Bound || session.path() != m_session)
        return;
    for (const Shortcut &shortcut : std::as_const(m_shortcuts)) {
        if (shortcut.id == id) {
            Q_EMIT activated(id);
            return;
        }
    }
}

} // namespace talvor

#include "GlobalShortcuts.moc"
