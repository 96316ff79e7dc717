#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

namespace talvor::test {

// A sound server that takes every connection and never answers, as a frozen one does. While
// it lives, the process that makes it talks to it (PULSE_SERVER); the server used before
// comes back at its end.
class SilentPulseServer {
public:
    SilentPulseServer()
    {
        if (const char *previous = std::getenv("PULSE_SERVER"))
            m_previous = QByteArray(previous);
        const QString socket = m_folder.filePath(QStringLiteral("native"));
        m_listening = m_server.listen(socket);
        ::setenv("PULSE_SERVER", qPrintable(QStringLiteral("unix:") + socket), 1);
    }

    ~SilentPulseServer()
    {
        hangUp();
        if (m_previous)
            ::setenv("PULSE_SERVER", m_previous->constData(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }

    bool isListening() const { return m_listening; }
    // A client connected and waits for the answer; seen only while the event loop runs.
    bool hasWaitingClient() const { return m_server.hasPendingConnections(); }
    // Cuts off every client: the client library then gives up at once.
    void hangUp()
    {
        while (QLocalSocket *client = m_server.nextPendingConnection())
            client->abort();
        m_server.close();
    }

private:
    QTemporaryDir m_folder;
    QLocalServer m_server;
    bool m_listening = false;
    std::optional<QByteArray> m_previous;
};

} // namespace talvor::test
