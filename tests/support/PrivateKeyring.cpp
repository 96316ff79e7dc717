/*
 * Puts a gnome-keyring-daemon on a private session bus and asks it over D-Bus what it stores. The
 * constructor goes step by step, from bus address to daemon, password and the wait for the service
 * name, and a step that fails leaves m_running false. The questions go over named connections,
 * apart from the process's default session connection.
 */
#include "tests/support/PrivateKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

namespace talvor::test {

PrivateKeyring::PrivateKeyring(Service service)
{
    if (!m_bus.isRunning())
        return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8().constData(), 1);
    // The variable is set by now, so a test without the service still talks to the private bus.
    if (service == Service::Absent)
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
    if (!m_daemon.waitForStarted())
        return;
    // The login keyring's password, on standard input.
    m_daemon.write("test-keyring-password");
    // Ends the password: the daemon reads its standard input to the end.
    m_daemon.closeWriteChannel();
    QDBusConnection watcher = m_bus.connect(QStringLiteral("keyring-watcher"));
    // A started process has not yet claimed its bus name, so this polls for the name for up to 10
    // seconds.
    m_running = QTest::qWaitFor(
        [&] { return watcher.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
        10'000);
}

PrivateKeyring::~PrivateKeyring()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

bool PrivateKeyring::holdsNow(const QString &service, const QString &key)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes the secret store's items carry.
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = m_bus.connect(QStringLiteral("keyring-reader")).call(search, QDBus::Block);
    // A search answers with two lists, unlocked and locked items. Anything else aborts the test
    // program, so a broken keyring never passes for a missing item.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        qFatal("the keyring did not answer a search: %s", qUtf8Printable(reply.errorMessage()));
    const QList<QDBusObjectPath> unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    const QList<QDBusObjectPath> locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    // A locked item counts as held too.
    return !unlocked.isEmpty() || !locked.isEmpty();
}

bool PrivateKeyring::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

} // namespace talvor::test
