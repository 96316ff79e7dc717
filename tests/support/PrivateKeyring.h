#pragma once

#include "tests/support/PrivateSessionBus.h"

#include <QProcess>

#include <memory>

namespace talvor::test {

// A secret service of the test's own: gnome-keyring-daemon, its login keyring unlocked, on a
// private session bus that this process then uses as its session bus (the variable is set
// before anything reads it). Keyring files live in the test's temporary home; the daemon is
// stopped by its own process handle when this object goes.
class PrivateKeyring {
public:
    // Only the bus, with no secret service on it.
    enum class Service { Running, Absent };

    explicit PrivateKeyring(Service service = Service::Running);
    ~PrivateKeyring();

    static bool isInstalled();
    bool isRunning() const { return m_running; }
    // Whether the keyring holds the item the program's secret store keeps under `service` and
    // `key`, asked by a blocking call on a connection of its own: this process's event loop
    // does not turn meanwhile, so the answer is the keyring's state at the moment of asking.
    bool holdsNow(const QString &service, const QString &key);

private:
    PrivateSessionBus m_bus;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace talvor::test
