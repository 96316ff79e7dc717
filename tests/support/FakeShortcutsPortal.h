#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace talvor::test {

// The global shortcuts interface of a desktop portal on `bus`: sessions, listing what was bound
// before, binding (the desktop's trigger text is "Ctrl+Alt+" and the id) and presses the test
// makes. It serves the portal's
// whole object tree, so sessions can be closed.
class FakeShortcutsPortal : public QDBusVirtualObject {
    Q_OBJECT

public:
    struct Bound {
        QString id;
        QString description;
        QString preferredTrigger;
    };

    struct Behaviour {
        // The answer code of BindShortcuts: 0 bound, 1 cancelled by the user, 2 failed.
        uint bindAnswer = 0;
        // Sends each request's answer before the reply of its call, as a fast portal may.
        bool answersFirst = false;
        // Names a request object of its own, as portals before the handle token did.
        bool ownRequestPaths = false;
    };

    explicit FakeShortcutsPortal(QDBusConnection bus, Behaviour behaviour);
    explicit FakeShortcutsPortal(QDBusConnection bus) : FakeShortcutsPortal(std::move(bus), Behaviour()) {}
    ~FakeShortcutsPortal() override;

    bool isRegistered() const { return m_registered; }
    const QStringList &sessions() const { return m_sessions; }
    const QStringList &closedSessions() const { return m_closed; }
    // Every shortcut bound, in all sessions; the desktop lists them to later sessions.
    const QList<Bound> &bound() const { return m_bound; }
    int bindings() const { return m_bindings; }

    // A press of `id` in `session` (the last one opened when empty).
    void press(const QString &id, const QString &session = QString());

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void answer(const QDBusMessage &call, const QString &token, uint response, const QVariantMap &results);

    QDBusConnection m_bus;
    Behaviour m_behaviour;
    bool m_registered = false;
    QStringList m_sessions;
    QStringList m_closed;
    QList<Bound> m_bound;
    int m_requests = 0;
    int m_bindings = 0;
};

} // namespace talvor::test
