#include "tests/support/PrivateKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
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
    m_daemon.closeWriteChannel();
    QDBusConnection watcher = m_bus.connect(QStringLiteral("keyring-watcher"));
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

bool PrivateKeyring::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

} // namespace talvor::test
