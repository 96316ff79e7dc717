/*
 * Relays HTTP requests between a client and a local server, one thread per connection, and lets
 * hooks answer or alter them on the way. The acceptor thread owns the listener and starts a thread
 * running handle() for each descriptor. handle() reads one request, asks the first hook, otherwise
 * calls forward(), then records the exchange and writes the answer. The mutex guards the thread
 * list and the exchange list; the hooks run without it, so one that blocks holds up only its own
 * connection.
 */
#include "tests/platform/webdav/WebDavGate.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <future>

namespace talvor::test {
namespace {

// The limit for each single wait, not for a whole request: a peer that keeps sending can take
// longer.
constexpr int waitMilliseconds = 15000;

// Hands the connections it accepts to the gate as descriptors, so that each runs on a
// thread of its own.
class Listener final : public QTcpServer {
public:
    // Filled from within waitForNewConnection(), so on the acceptor thread that also empties it;
    // it needs no lock.
    std::vector<qintptr> accepted;

protected:
    // Keeps the bare descriptor and creates no socket here, because a QTcpSocket belongs to the
    // thread it is made on and handle() runs on another.
    void incomingConnection(qintptr descriptor) override { accepted.push_back(descriptor); }
};

// Reads from the socket until `complete` says the bytes are whole or the peer closes.
QByteArray readUntil(QTcpSocket &socket, const std::function<bool(const QByteArray &)> &complete)
{
    QByteArray bytes;
    for (;;) {
        bytes += socket.readAll();
        if (complete(bytes) || socket.state() != QAbstractSocket::ConnectedState)
            return bytes;
        // On a timeout the caller gets whatever has arrived and must check for itself whether that
        // is enough.
        if (!socket.waitForReadyRead(waitMilliseconds)) {
            bytes += socket.readAll();
            return bytes;
        }
    }
}

// A missing or unreadable length counts as 0, so such a request is taken to have no body.
qint64 contentLength(const QList<QByteArray> &headers)
{
    for (const QByteArray &line : headers) {
        if (line.toLower().startsWith("content-length:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return 0;
}

// These headers describe one connection only. Both legs write their own Content-Length and
// Connection, and copying the old ones would send them twice.
bool isHopByHop(const QByteArray &line)
{
    const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
    return name == "connection" || name == "keep-alive" || name == "content-length" || name == "transfer-encoding";
}

} // namespace

WebDavGate::WebDavGate(quint16 serverPort, Before before, After after)
    : m_serverPort(serverPort), m_before(std::move(before)), m_after(std::move(after))
{
    // The constructor waits on this promise until the listener has tried to bind, so the port is
    // known on return; 0 stands for failure and is what isListening() tests.
    std::promise<quint16> listening;
    std::future<quint16> port = listening.get_future();
    m_acceptor = std::thread([this, &listening] {
        Listener listener;
        listening.set_value(listener.listen(QHostAddress::LocalHost, 0) ? listener.serverPort() : 0);
        while (!m_stopping && listener.isListening()) {
            // The short wait bounds how long the destructor waits for this loop to notice
            // m_stopping.
            listener.waitForNewConnection(50);
            for (const qintptr descriptor : listener.accepted) {
                QMutexLocker lock(&m_mutex);
                m_connections.emplace_back([this, descriptor] { handle(descriptor); });
            }
            listener.accepted.clear();
        }
    });
    m_port = port.get();
}

WebDavGate::~WebDavGate()
{
    // The acceptor is joined first, so no connection can be added afterwards. The others are then
    // joined outside the lock, since handle() takes it to record its exchange and would otherwise
    // deadlock. A hook that still blocks keeps the destructor waiting.
    m_stopping = true;
    m_acceptor.join();
    std::vector<std::thread> connections;
    {
        QMutexLocker lock(&m_mutex);
        connections.swap(m_connections);
    }
    for (std::thread &connection : connections)
        connection.join();
}

QString WebDavGate::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

QList<WebDavGate::Exchange> WebDavGate::exchanges() const
{
    QMutexLocker lock(&m_mutex);
    return m_exchanges;
}

void WebDavGate::handle(qintptr descriptor)
{
    QTcpSocket client;
    if (!client.setSocketDescriptor(descriptor))
        return;
    QByteArray bytes = readUntil(client, [](const QByteArray &read) {
        const qsizetype split = read.indexOf("\r\n\r\n");
        // The 4 is the blank line's length. With the headers ending at offset 40 and a
        // Content-Length of 5, the request is whole at 49 bytes: 49 - 40 - 4 = 5.
        return split >= 0 && read.size() - split - 4 >= contentLength(read.left(split).split('\n'));
    });
    const qsizetype split = bytes.indexOf("\r\n\r\n");
    if (split < 0)
        return;
    QList<QByteArray> lines = bytes.left(split).split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> first = lines.takeFirst().split(' ');
    Request request{first.value(0), first.value(1), {}};
    for (const QByteArray &line : std::as_const(lines)) {
        // A repeated header keeps its last value in this map, while the list that is forwarded
        // keeps every line.
        if (const qsizetype colon = line.indexOf(':'); colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    const QByteArray body = bytes.mid(split + 4, contentLength(lines));

    QList<QByteArray> headers;
    std::optional<Answer> answer = m_before ? m_before(request) : std::nullopt;
    if (!answer) {
        // forward() replaces the request's lines with the answer's headers. If the server gives no
        // usable answer, the client's connection closes without one and no exchange is recorded.
        answer = forward(request.method + ' ' + request.path, body, lines);
        if (!answer)
            return;
        headers = lines;
        if (m_after)
            m_after(request, *answer);
    }
    {
        // Recorded before the answer is written, so a client that has its answer already finds it
        // in exchanges().
        QMutexLocker lock(&m_mutex);
        m_exchanges.append({request.method, request.path, answer->status});
    }
    QByteArray text = "HTTP/1.1 " + QByteArray::number(answer->status) + " Gate\r\n";
    for (const QByteArray &line : std::as_const(headers)) {
        if (!isHopByHop(line))
            text += line + "\r\n";
    }
    // The length is taken after the hook has run, so the hook may change the body's size.
    text += "Content-Length: " + QByteArray::number(answer->body.size()) + "\r\nConnection: close\r\n\r\n" + answer->body;
    client.write(text);
    client.flush();
    while (client.bytesToWrite() > 0 && client.waitForBytesWritten(waitMilliseconds)) {
    }
    client.disconnectFromHost();
    if (client.state() != QAbstractSocket::UnconnectedState)
        client.waitForDisconnected(1000);
}

// Sends the request to the server as HTTP/1.0, so that its answer ends with the connection;
// `headers` holds the request's header lines, and then the answer's.
std::optional<WebDavGate::Answer> WebDavGate::forward(const QByteArray &head, const QByteArray &body, QList<QByteArray> &headers)
{
    QTcpSocket server;
    server.connectToHost(QHostAddress::LocalHost, m_serverPort);
    if (!server.waitForConnected(waitMilliseconds))
        return std::nullopt;
    QByteArray text = head + " HTTP/1.0\r\n";
    for (const QByteArray &line : std::as_const(headers)) {
        if (!line.isEmpty() && !isHopByHop(line))
            text += line + "\r\n";
    }
    text += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    server.write(text);
    // Never complete by its own account: reading ends when the server closes the connection, as
    // HTTP/1.0 and the Connection header ask.
    const QByteArray bytes = readUntil(server, [](const QByteArray &) { return false; });
    const qsizetype split = bytes.indexOf("\r\n\r\n");
    if (split < 0)
        return std::nullopt;
    headers = bytes.left(split).split('\n');
    for (QByteArray &line : headers)
        line = line.trimmed();
    const QList<QByteArray> status = headers.takeFirst().split(' ');
    // From "HTTP/1.1 207 Multi-Status" the second word gives 207; a status line without a number
    // gives 0.
    return Answer{status.value(1).toInt(), bytes.mid(split + 4)};
}

} // namespace talvor::test
