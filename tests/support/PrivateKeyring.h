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

private:
    PrivateSessionBus m_bus;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace talvor::test
