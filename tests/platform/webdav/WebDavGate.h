#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace talvor::test {

// A gate on 127.0.0.1 at a free port in front of a WebDAV server of the tests: every request
// goes through to the server and its answer back, unless the test's hooks answer the request
// themselves, change the server's answer, or hold either while other requests go on (each
// request runs on its own thread). Each answer closes its connection.
class WebDavGate {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QMap<QByteArray, QByteArray> headers;
    };
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    struct Exchange {
        QByteArray method;
        QByteArray path;
        int status = 0;
    };
    // Runs before the request goes to the server: an answer to give instead, or none.
    using Before = std::function<std::optional<Answer>(const Request &)>;
    // Runs on the server's answer before it goes back.
    using After = std::function<void(const Request &, Answer &)>;

    explicit WebDavGate(quint16 serverPort, Before before = {}, After after = {});
    ~WebDavGate();
    WebDavGate(const WebDavGate &) = delete;
    WebDavGate &operator=(const WebDavGate &) = delete;

    bool isListening() const { return m_port != 0; }
    // "http://127.0.0.1:<port>/".
    QString baseUrl() const;
    // Every request answered so far with the status it got, in the order of the answers.
    QList<Exchange> exchanges() const;

private:
    void accept();
    void handle(qintptr descriptor);
    std::optional<Answer> forward(const QByteArray &head, const QByteArray &body, QList<QByteArray> &headers);

    const quint16 m_serverPort;
    const Before m_before;
    const After m_after;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable QMutex m_mutex;
    std::vector<std::thread> m_connections;
    QList<Exchange> m_exchanges;
};

} // namespace talvor::test
