#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusObjectPath;

namespace talvor {

// Shortcuts that work while another program has the keyboard, bound through the desktop
// portal's global shortcuts ("org.freedesktop.portal.GlobalShortcuts"): one session per run,
// the shortcuts bound once in it (the desktop may ask the user and may choose other keys), and
// every press of one reported by its id; shortcuts the desktop kept from an earlier run are
// not bound again. Where the bus, the portal or its interface is missing, or the desktop
// refuses, the state says so and nothing is ever reported; the program's `talvor:` links
// remain for a shortcut the user binds in the desktop's own settings.
class GlobalShortcuts : public QObject {
    Q_OBJECT

public:
    struct Shortcut {
        QString id;
        QString description;
        // In the desktop's shortcut notation ("CTRL+ALT+space"); a wish the desktop may ignore.
        QString preferredTrigger;
    };

    enum class State {
        Binding,
        // The desktop answers presses of the shortcuts.
        Bound,
        // No bus, no portal, or a portal without global shortcuts.
        Unavailable,
        // The user or the desktop declined, or the portal failed.
        Refused,
    };
    Q_ENUM(State)

    // Binds nothing yet: `Unavailable` at once without a bus or shortcuts, else `Binding`.
    explicit GlobalShortcuts(QList<Shortcut> shortcuts, const QDBusConnection &bus = QDBusConnection::sessionBus(),
                             QObject *parent = nullptr);
    // Starts binding without blocking on the portal's answers. Hooking the portal's signal
    // waits for the bus's answer about the portal's name: a window calls this after its first
    // paint. Once per object.
    void start();
    // Closes the session.
    ~GlobalShortcuts() override;

    State state() const { return m_state; }
    // The keys the desktop reports for each bound shortcut id, in its own words.
    const QHash<QString, QString> &triggers() const { return m_triggers; }

Q_SIGNALS:
    void stateChanged(talvor::GlobalShortcuts::State state);
    // A shortcut of this session was pressed.
    void activated(const QString &id);

private Q_SLOTS:
    void onActivated(const QDBusObjectPath &session, const QString &id, qulonglong timestamp, const QVariantMap &options);

private:
    void createSession();
    void listBound();
    void bind();
    // Calls `method` with `arguments` followed by an options map carrying a fresh handle
    // token; `answered` gets the request's response code and results. A call the portal
    // refuses ends the binding when `failureEnds`, else it is answered as a failure (2).
    void request(const QString &method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint response, const QVariantMap &results)> answered, bool failureEnds = true);
    QString requestPath(const QString &token) const;
    QString nextToken();
    void setState(State state);

    QList<Shortcut> m_shortcuts;
    QDBusConnection m_bus;
    State m_state = State::Binding;
    bool m_started = false;
    QString m_session;
    QHash<QString, QString> m_triggers;
    int m_tokens = 0;
};

} // namespace talvor
