#pragma once

#include "tests/support/PrivatePulseServer.h"

#include <QObject>

#include <memory>

namespace talvor::test {

// The base of a test class whose every test function runs with a sound server of its own
// (`PrivatePulseServer`), started before the function and stopped after it; a function whose
// server did not come up fails at once.
class PulseServerTest : public QObject {
    Q_OBJECT

protected:
    PrivatePulseServer &server() { return *m_server; }
    // The server goes away, for the rest of the test function.
    void stopServer() { m_server.reset(); }

private Q_SLOTS:
    void init();
    void cleanup();

private:
    std::unique_ptr<PrivatePulseServer> m_server;
};

} // namespace talvor::test
