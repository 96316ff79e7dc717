#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

namespace talvor::test {

// What the loopback server answers for one path.
struct LoopbackResponse {
    LoopbackResponse() = default;
    LoopbackResponse(int status, QByteArray body = {}) : status(status), body(std::move(body)) {}

    int status = 200;
    QByteArray body;
    // A "Range: bytes=<first>-[<last>]" request gets status 206 and that part of the body
    // (416 past its end); without this, the whole body with status 200.
    bool honourRanges = true;
    // Answers 206 from this offset whatever was asked, with a Content-Range that says so.
    std::optional<qint64> rangeStart;
    // The target of a redirect (status 301, 302, 307 or 308).
    QByteArray location;
    // A Content-Length other than the bytes sent; or none at all, the end of the connection
    // then ending the body.
    std::optional<qint64> announcedLength;
    bool withoutLength = false;
    // After this many body bytes the connection closes, is reset, or stalls (stays open and
    // silent until the server goes).
    enum class Cut { Close, Reset, Stall };
    std::optional<qint64> cutAfter;
    Cut cut = Cut::Close;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// One request as the server read it; header names in lower case.
struct LoopbackRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;
    // The body as far as its Content-Length announced it.
    QByteArray body;
};

// An HTTP/1.1 server of the tests on 127.0.0.1 at a free port, running on its own thread.
// With HTTPS it presents a self-signed certificate for 127.0.0.1 made when first needed (by
// the openssl command); a client trusts it only through clientConfiguration(). Each answer
// closes its connection. Unknown paths get 404.
class LoopbackHttpServer {
public:
    enum class Transport { Https, Http };

    explicit LoopbackHttpServer(Transport transport = Transport::Https);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "https://127.0.0.1:<port>/" (or http).
    QString baseUrl() const;

    // Sets the answer for a path ("/models/a.bin"); callable while the server runs.
    void serve(const QByteArray &path, LoopbackResponse response);
    // The answer for one method on a path ("PUT", "/a.ics"), before the path's own. A path
    // ending in "*" answers every path that begins with what stands before it, when no exact
    // path does.
    void serve(const QByteArray &method, const QByteArray &path, LoopbackResponse response);
    // Every request so far, in arrival order.
    QList<LoopbackRequest> requests() const;
    QList<LoopbackRequest> requestsFor(const QByteArray &path) const;

    // The certificate the HTTPS server presents, and its PEM file (for curl --cacert).
    static QSslCertificate certificate();
    static QString certificatePath();
    // Its private key's PEM file, for other servers of the tests that present it.
    static QString keyPath();
    // The default client configuration trusting this certificate and nothing else.
    static QSslConfiguration clientConfiguration();

    class Worker;

private:
    std::unique_ptr<Worker> m_worker;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    Transport m_transport;
};

} // namespace talvor::test
