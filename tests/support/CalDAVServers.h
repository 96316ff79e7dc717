#pragma once

#include "tests/support/PrivateKeyring.h"
#include "tests/support/RadicaleServer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace talvor::test {

// What a CalDAV account of the program signs in to: a keyring of the test's own, which
// becomes this process's secret service, and a Radicale server over HTTPS with one user,
// `user` with `password`. Both stop when this object goes.
class CalDAVServers {
public:
    static inline const QString user = QStringLiteral("ana@example.test");
    static inline const QString password = QStringLiteral("app-pass-1234");

    // Whether radicale and gnome-keyring-daemon are there to start.
    static bool isInstalled();

    // Starts both and waits until they answer; false with the reason in `failure()`.
    bool start();
    QByteArray failure() const { return m_failure; }

    // Both exist once `start()` was called.
    PrivateKeyring &keyring() const { return *m_keyring; }
    RadicaleServer &radicale() const { return *m_radicale; }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<PrivateKeyring> m_keyring;
    std::unique_ptr<RadicaleServer> m_radicale;
    QByteArray m_failure;
};

} // namespace talvor::test
