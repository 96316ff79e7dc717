/*
 * Decides at start whether this process becomes the primary or hands its URLs to one already
 * running. start() tries forward() and, when that gets no answer, listen(). The primary collects
 * each connection's bytes in m_received until InstanceMessage finds a whole message, answers with
 * one byte, then emits the accepted URLs followed by an activation request. An entry in m_received
 * marks a connection as still open for reading, and drop() ends it. URLs from the command line and
 * from the socket pass the same filter.
 */
#include "platform/desktop/SingleInstance.h"

#include "platform/desktop/ElectionLock.h"
#include "platform/desktop/InstanceMessage.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace talvor {
namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kElectionLockTimeoutMs = 3000;
constexpr int kMessageDeadlineMs = 5000;
constexpr qsizetype kMaximumOpenConnections = 8;
constexpr qsizetype kMaximumUrlLength = 8 * 1024;
// What the primary answers once it has taken a message.
constexpr char kTaken = '\x06';

// The kernel reports the peer's user id, so nothing the peer sends matters here; a failed query
// counts as another user.
bool isFromThisUser(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    return ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString urlScheme, QString socketPath, QObject *parent)
    : QObject(parent), m_urlScheme(std::move(urlScheme).toLower()), m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/talvor-") + QString::number(::getuid()) + QStringLiteral(".socket");
}

std::optional<QUrl> SingleInstance::acceptedUrl(const QString &text) const
{
    if (text.isEmpty() || text.size() > kMaximumUrlLength)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // A plain comparison is enough: QUrl lowercases the scheme, and the constructor did the same
    // to m_urlScheme.
    if (!url.isValid() || url.scheme() != m_urlScheme)
        return std::nullopt;
    return url;
}

QList<QUrl> SingleInstance::acceptedUrls(const QStringList &texts) const
{
    QList<QUrl> urls;
    for (const QString &text : texts) {
        if (const std::optional<QUrl> url = acceptedUrl(text))
            urls.append(*url);
    }
    return urls;
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments)
{
    const QList<QUrl> urls = acceptedUrls(arguments);
    if (!m_socketPath.isEmpty()) {
        // Two programs starting at the same moment must not both become primary. A lock that
        // cannot be had in time (a hung starter) does not stop this start.
        const ElectionLock election(m_socketPath + QStringLiteral(".lock"), kElectionLockTimeoutMs);
        // The lock spans both steps, so a starter that waited for it finds the winner's socket
        // already there.
        if (forward(urls))
            return Role::Secondary;
        listen();
    }
    // Queued, so that the caller can connect to the signals after start() returns. The role is
    // Primary even when listening failed, which isListening() tells.
    QMetaObject::invokeMethod(this, [this, urls] { deliver(urls); }, Qt::QueuedConnection);
    return Role::Primary;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::forward(const QList<QUrl> &urls) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    // A socket still takes bytes while its program dies or is stopped: only the primary's
    // answer, within the same bound as the writing, says that the message was taken.
    const QDeadlineTimer deadline(kWriteTimeoutMs);
    socket.write(InstanceMessage::encode(urls));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    // The answer gets what the writing left of the shared 2000 ms: after 500 ms of writing, about
    // 1500 remain.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    const bool taken = socket.read(1) == QByteArray(1, kTaken);
    socket.disconnectFromServer();
    return taken;
}

bool SingleInstance::listen()
{
    // Nobody answered on the socket, so a file left there belongs to a program that ended or
    // can no longer answer.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return m_server->listen(m_socketPath);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connections count until they are dropped: with 8 open, a ninth is aborted.
        if (m_received.size() >= kMaximumOpenConnections || !isFromThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_received.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // A sender may close right after its last bytes, so what is still buffered is read
            // before the entry goes.
            readFrom(socket);
            drop(socket);
        });
        // Ends a connection that never completes its message. With the socket as context, the
        // timer does nothing once the socket is deleted.
        QTimer::singleShot(kMessageDeadlineMs, socket, [this, socket] { drop(socket); });
        // Bytes that came before the connections above were made may have had their signal
        // already.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    const auto entry = m_received.find(socket);
    if (entry == m_received.end())
        return;
    // Allows one byte more than the largest message, 8 + 65536 + 1 = 65545 in all, so that a
    // trailing byte is noticed. A buffer that full is never Incomplete, so the room stays above
    // zero on each call.
    const qsizetype room = InstanceMessage::headerSize + InstanceMessage::maximumPayloadSize + 1 - entry->size();
    entry->append(socket->read(room));
    const InstanceMessage::Decoded message = InstanceMessage::decode(*entry);
    if (message.status == InstanceMessage::Status::Incomplete)
        return;
    if (message.status == InstanceMessage::Status::Complete) {
        // Into the socket's buffer before it is dropped: the later start reads it from there.
        socket->write(QByteArray(1, kTaken));
        socket->flush();
    }
    // Dropped before any signal goes out, so that a slot running its own event loop cannot bring
    // this message in again. The iterator `entry` is invalid from here on.
    drop(socket);
    if (message.status == InstanceMessage::Status::Malformed)
        return;
    deliver(acceptedUrls(message.lines));
    Q_EMIT activationRequested();
}

void SingleInstance::drop(QLocalSocket *socket)
{
    // The reader, the disconnection and the deadline can all lead here; only the first finds the
    // entry.
    if (!m_received.remove(socket))
        return;
    // Must come before abort(), whose disconnected signal would otherwise lead back into
    // readFrom().
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::deliver(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        Q_EMIT urlReceived(url);
}

} // namespace talvor
