/*
 * Runs a small HTTP or HTTPS server on a thread of its own and answers each connection's request
 * from a table of prepared responses. The public class forwards to a worker object: the
 * constructor and destructor run code on the worker's thread and wait for it, while setting
 * answers and reading the request log happen on the caller's thread under a mutex. A connection
 * collects the request until it is complete, logs it, looks up the answer, works out which slice
 * of the body to send and then feeds that slice to the socket as earlier bytes leave. The way it
 * ends (close, reset or silence) is decided in the same sending step. HTTPS servers share one
 * certificate and key, made by the openssl command.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/socket.h>

namespace talvor::test {
namespace {

// The unit in which bodies are handed to a socket; sending pauses while two of these or more are
// still queued.
constexpr qint64 chunkBytes = 256 * 1024;

// The certificate and key of every server of this process, made once.
struct Credentials {
    // Lives as long as the static object that holds it, so the PEM paths handed out stay valid
    // until the process exits, when the folder is removed.
    QTemporaryDir folder;
    QSslCertificate certificate;
    QSslKey key;

    Credentials()
    {
        const QString certificatePath = folder.filePath(QStringLiteral("certificate.pem"));
        const QString keyPath = folder.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // The key is written without a passphrase (-nodes) because it is read back below without
        // one, and its type must stay in step with the QSsl::Ec given there. Clients check the
        // address they connect to against the subjectAltName, so it has to be the one in
        // baseUrl().
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                       keyPath, QStringLiteral("-out"), certificatePath});
        openssl.waitForFinished(30000);
        QFile certificateFile(certificatePath);
        QFile keyFile(keyPath);
        if (certificateFile.open(QIODevice::ReadOnly))
            certificate = QSslCertificate(&certificateFile, QSsl::Pem);
        if (keyFile.open(QIODevice::ReadOnly))
            key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        // A missing openssl command or a failed run shows up here as a null certificate or key,
        // and ends the process with what openssl printed.
        if (certificate.isNull() || key.isNull())
            qFatal("The test certificate could not be made: %s", openssl.readAllStandardError().constData());
    }
};

Credentials &credentials()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // first caller waits for openssl to finish.
    static Credentials made;
    return made;
}

QByteArray reasonOf(int status)
{
    // Clients go by the number, so a status not listed still works: 207 goes out as "HTTP/1.1 207
    // Status".
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    default: return "Status";
    }
}

QPair<QByteArray, QByteArray> header(const QByteArray &name, const QByteArray &value)
{
    return {name, value};
}

// "bytes=<first>-[<last>]"
std::optional<std::pair<qint64, std::optional<qint64>>> requestedRange(const QByteArray &value)
{
    // "bytes=5-" gives 5 and no end, "bytes=0-3" gives 0 and 3. A suffix ("bytes=-5") or a list of
    // ranges does not match and is treated as no range at all.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(value.trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    std::optional<qint64> last;
    if (!match.captured(2).isEmpty())
        last = match.captured(2).toLongLong();
    return std::pair{match.captured(1).toLongLong(), last};
}

} // namespace

// Lives on the server's thread: the listening socket and every connection.
class LoopbackHttpServer::Worker : public QTcpServer {
public:
    explicit Worker(Transport transport) : m_transport(transport) {}

    void setResponse(const QByteArray &path, LoopbackResponse response)
    {
        // Runs on the caller's thread while the server's thread may be looking up an answer. A
        // second answer for the same key replaces the first.
        QMutexLocker lock(&m_mutex);
        m_responses.insert(path, std::move(response));
    }
    QList<LoopbackRequest> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // As a child of the worker the socket belongs to the server's thread, and goes with the
        // worker if the client has not disconnected by then.
        QTcpSocket *socket = m_transport == Transport::Https ? new QSslSocket(this) : new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Not a QObject, so nothing owns it by parentage: the destroyed signal of its socket
        // deletes it.
        auto *connection = new Connection(socket, this);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [connection] { connection->readHead(); });
        // Deletion is put off to the event loop because the socket is still running its own code
        // while it emits this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket] { socket->deleteLater(); });
        QObject::connect(socket, &QObject::destroyed, socket, [connection] { delete connection; });
        // The certificate and key must be set before the handshake starts. With TLS, progress is
        // followed by the encrypted bytes, since those are what reach the network.
        if (auto *secure = qobject_cast<QSslSocket *>(socket)) {
            secure->setLocalCertificate(credentials().certificate);
            secure->setPrivateKey(credentials().key);
            QObject::connect(secure, &QSslSocket::encryptedBytesWritten, secure, [connection] { connection->sendMore(); });
            secure->startServerEncryption();
        } else {
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [connection] { connection->sendMore(); });
        }
    }

private:
    // The state of one connection, touched only on the server's thread and so without a lock. Body
    // bytes from `position` up to but not including `end` are still to be sent; `answered` stops
    // further reading, `done` stops further sending.
    struct Connection {
        Connection(QTcpSocket *socket, Worker *server) : socket(socket), server(server) {}

        QTcpSocket *socket;
        Worker *server;
        QByteArray head;
        bool answered = false;
        QByteArray body;
        qint64 position = 0;
        qint64 end = 0;
        // An offset into the whole body, not a count of bytes sent.
        std::optional<qint64> cutAt;
        LoopbackResponse::Cut cut = LoopbackResponse::Cut::Close;
        bool done = false;

        qint64 pending() const
        {
            // A TLS socket holds plain bytes not yet encrypted and encrypted bytes not yet
            // written; both count as not having left.
            const auto *secure = qobject_cast<const QSslSocket *>(socket);
            return socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0);
        }

        void readHead()
        {
            // One request is answered per connection; whatever arrives after it is ignored.
            if (answered)
                return;
            // A request may arrive in several pieces, so everything is kept, the body included,
            // and looked at again each time.
            head += socket->readAll();
            const qsizetype split = head.indexOf("\r\n\r\n");
            if (split < 0)
                return;
            const QList<QByteArray> lines = head.left(split).split('\n');
            LoopbackRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // The answer waits for the whole body the request announced.
            const qint64 length = request.headers.value("content-length").toLongLong();
            // The 4 is the blank line's "\r\n\r\n": with the split at 100 and a length of 10, the
            // answer waits for 114 bytes. Without a Content-Length the length is 0 and the answer
            // goes out at once.
            if (head.size() - split - 4 < length)
                return;
            request.body = head.mid(split + 4, length);
            answered = true;
            LoopbackResponse response;
            {
                // The request is logged before any of the answer is sent, so a client that has its
                // answer finds the request in requests(). The response is copied out, and the lock
                // is released before sending.
                QMutexLocker lock(&server->m_mutex);
                server->m_requests.append(request);
                // The query is dropped for the lookup only: "/a.bin?x=1" gets the answer of
                // "/a.bin" but is logged with its query.
                const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                                         : request.path.indexOf('?'));
                response = server->responseFor(request.method, path);
            }
            answer(request, response);
        }

        void answer(const LoopbackRequest &request, const LoopbackResponse &response)
        {
            const qint64 size = response.body.size();
            int status = response.status;
            qint64 first = 0;
            qint64 last = size - 1;
            QList<QPair<QByteArray, QByteArray>> headers = response.headers;
            const auto range = requestedRange(request.headers.value("range"));
            // Ranges apply only to a prepared status of 200; any other status is sent as set. A
            // fixed start wins over what the client asked.
            if (status == 200 && response.rangeStart) {
                status = 206;
                first = *response.rangeStart;
            } else if (status == 200 && response.honourRanges && range) {
                first = range->first;
                // `last` is inclusive and held to the body: for 10 bytes, "bytes=4-100" gives 4 to
                // 9, status 206 and a Content-Length of 6, while "bytes=10-" gives 416.
                last = std::min(range->second.value_or(size - 1), size - 1);
                status = first < size ? 206 : 416;
            }
            if (status == 206)
                headers.append(header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                           + '/' + QByteArray::number(size)));
            if (status == 416) {
                headers.append(header("Content-Range", "bytes */" + QByteArray::number(size)));
                // A last of -1 makes `end` 0, which leaves nothing to send and a Content-Length of
                // 0.
                first = 0;
                last = -1;
            }
            if (!response.location.isEmpty())
                headers.append(header("Location", response.location));
            // Redirects and 204 carry none; every other answer its body (207 multistatus, 201).
            const bool hasBody = status != 204 && status != 304 && (status < 300 || status >= 400);
            if (!hasBody) {
                first = 0;
                last = -1;
            }
            body = response.body;
            position = first;
            end = last + 1;
            if (!response.withoutLength)
                headers.append(header("Content-Length", QByteArray::number(response.announcedLength.value_or(end - position))));
            headers.append(header("Connection", "close"));
            if (response.cutAfter) {
                // Counted from the start of the slice: a range from 4 cut after 3 bytes stops at
                // offset 7, having sent bytes 4 to 6.
                cutAt = position + *response.cutAfter;
                cut = response.cut;
            }
            QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
            for (const auto &header : std::as_const(headers))
                text += header.first + ": " + header.second + "\r\n";
            socket->write(text + "\r\n");
            // Called directly because an empty body has to reach the closing step too.
            sendMore();
        }

        void sendMore()
        {
            // The written signals also arrive when there is nothing to do: during the TLS
            // handshake, before a request is read, and while the last queued bytes leave.
            if (!answered || done)
                return;
            const qint64 limit = cutAt ? std::min(*cutAt, end) : end;
            // Keeps a large body from being copied into the socket's buffer at once. For 1 MiB,
            // about two chunks are queued, and the next written signal that finds less than 512
            // KiB pending adds another.
            while (position < limit && pending() < 2 * chunkBytes) {
                const qint64 count = std::min(chunkBytes, limit - position);
                socket->write(body.constData() + position, count);
                position += count;
            }
            if (position < limit)
                return;
            // disconnectFromHost() still sends what is queued before it closes. A cut at or past
            // the end of the slice changes nothing: the whole slice is sent and the connection
            // closes normally, even for Reset or Stall.
            if (position == end || cut == LoopbackResponse::Cut::Close) {
                done = true;
                socket->disconnectFromHost();
                return;
            }
            if (cut == LoopbackResponse::Cut::Stall) {
                done = true;
                return;
            }
            // A reset, once what came before it has left.
            if (pending() > 0)
                return;
            done = true;
            socket->flush();
            // Lingering for zero seconds makes the close send a reset instead of the normal end of
            // the stream, so it must be set before abort() closes the descriptor.
            const linger option{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
            socket->abort();
        }
    };

    Transport m_transport;
    // Guards the prepared answers and the request log, which the server's thread shares with the
    // callers of the public class.
    mutable QMutex m_mutex;
    QMap<QByteArray, LoopbackResponse> m_responses;

public:
    // The method's answer for the path, the path's own, then the longest key ending in "*"
    // that the request ("METHOD /path" or "/path") begins with; 404 without any.
    LoopbackResponse responseFor(const QByteArray &method, const QByteArray &path) const
    {
        // Takes no lock itself: the caller holds the mutex, which is not recursive.
        if (auto found = m_responses.constFind(method + ' ' + path); found != m_responses.constEnd())
            return *found;
        if (auto found = m_responses.constFind(path); found != m_responses.constEnd())
            return *found;
        const LoopbackResponse *best = nullptr;
        // Starts below zero so that a bare "*", whose prefix is empty, can still match.
        qsizetype bestLength = -1;
        for (auto rule = m_responses.constBegin(); rule != m_responses.constEnd(); ++rule) {
            if (!rule.key().endsWith('*'))
                continue;
            const QByteArray prefix = rule.key().chopped(1);
            if (((method + ' ' + path).startsWith(prefix) || path.startsWith(prefix)) && prefix.size() > bestLength) {
                best = &rule.value();
                bestLength = prefix.size();
            }
        }
        return best ? *best : LoopbackResponse{404, "no such file"};
    }
    QList<LoopbackRequest> m_requests;
};

LoopbackHttpServer::LoopbackHttpServer(Transport transport)
    : m_worker(std::make_unique<Worker>(transport)), m_thread(std::make_unique<QThread>()), m_transport(transport)
{
    // Made here, on the caller's thread, so that the first connection does not have to wait for
    // openssl.
    if (transport == Transport::Https)
        credentials();
    // The worker has to change threads before it listens, so that its sockets get their events
    // there.
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    quint16 port = 0;
    // The thread must already be running, as this waits for its event loop to run the call; the
    // wait is also what lets the lambda write to a local variable. If listening fails the port
    // stays 0 and isListening() is false.
    QMetaObject::invokeMethod(
        m_worker.get(),
        [this, &port] {
            if (m_worker->listen(QHostAddress::LocalHost, 0))
                port = m_worker->serverPort();
        },
        Qt::BlockingQueuedConnection);
    m_port = port;
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Taken out of the unique_ptr because the worker and its sockets must be deleted on their own
    // thread, while its event loop still runs. Only then is the thread stopped and waited for,
    // since a QThread must not be destroyed while running.
    Worker *worker = m_worker.release();
    QMetaObject::invokeMethod(worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

void LoopbackHttpServer::serve(const QByteArray &path, LoopbackResponse response)
{
    m_worker->setResponse(path, std::move(response));
}

void LoopbackHttpServer::serve(const QByteArray &method, const QByteArray &path, LoopbackResponse response)
{
    // Method and path share one table, the space keeping a key such as "PUT /a.ics" apart from the
    // plain path "/a.ics".
    m_worker->setResponse(method + ' ' + path, std::move(response));
}

QList<LoopbackRequest> LoopbackHttpServer::requests() const
{
    return m_worker->requests();
}

QList<LoopbackRequest> LoopbackHttpServer::requestsFor(const QByteArray &path) const
{
    QList<LoopbackRequest> matching;
    for (const LoopbackRequest &request : requests()) {
        // Compares the path as it was received, so a request with a query matches only when the
        // query is given too.
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

QSslCertificate LoopbackHttpServer::certificate()
{
    // Needs no running server: the first use makes the certificate.
    return credentials().certificate;
}

QString LoopbackHttpServer::certificatePath()
{
    return credentials().folder.filePath(QStringLiteral("certificate.pem"));
}

QString LoopbackHttpServer::keyPath()
{
    return credentials().folder.filePath(QStringLiteral("key.pem"));
}

QSslConfiguration LoopbackHttpServer::clientConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities instead of adding to them; being self-signed, the
    // certificate serves as its own authority.
    configuration.setCaCertificates({certificate()});
    return configuration;
}

} // namespace talvor::test
