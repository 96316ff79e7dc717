/*
 * Sends WebDAV requests to one endpoint and blocks until they are answered. Listing a folder
 * builds a PROPFIND, which goes through `send` to `sendAll`, and the body that comes back is read
 * by `parseListing`. `sendAll` starts its requests together, waits in a local event loop while the
 * finished handlers count down, and returns the outcomes in request order. An HTTP status, even an
 * error one, is an answer; a failure below HTTP is a transport error, and both convert to a
 * `CloudError`. Clients share a per-thread table of network managers, keyed by each client's
 * serial.
 */
#include "platform/webdav/WebDavClient.h"
#include "platform/network/HardenedRequest.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>
#include <QXmlStreamReader>

#include <atomic>
#include <map>
#include <memory>

namespace talvor {
namespace {

// Elements are matched by namespace, so the prefix a server picks, "D:" or "d:", makes no
// difference.
constexpr QStringView davNamespace = u"DAV:";

// Each thread keeps a manager per client: a manager's connections hold the TLS configuration
// they were opened with, so no client reuses another's.
QNetworkAccessManager &threadManager(quint64 client)
{
    // The thread storage owns the map and deletes it when the thread ends, so a manager can
    // outlive its client. A later client gets a new serial and does not pick it up.
    static QThreadStorage<std::map<quint64, std::unique_ptr<QNetworkAccessManager>> *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new std::map<quint64, std::unique_ptr<QNetworkAccessManager>>);
    std::unique_ptr<QNetworkAccessManager> &manager = (*managers.localData())[client];
    if (!manager) {
        manager = std::make_unique<QNetworkAccessManager>();
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *manager;
}

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// Stops at one character, so "/a//" becomes "/a" but the root "/" stays.
QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// An HTTP date ("Mon, 28 Dec 2026 13:52:10 GMT"), which Qt reads as RFC 2822 with a numeric zone.
QDateTime httpDate(const QString &text)
{
    QString date = text.trimmed();
    if (date.endsWith(u" GMT") || date.endsWith(u" UTC"))
        date = date.chopped(4) + QStringLiteral(" +0000");
    // Text that does not read as a date gives an invalid `QDateTime`, which callers have to check
    // for.
    return QDateTime::fromString(date, Qt::RFC2822Date);
}

// The header holds either seconds or a date: "120" gives 120, a date gives the seconds until then
// by this computer's clock, and a past date gives 0. A negative number or other text gives none.
std::optional<double> retryAfter(const QNetworkReply &reply)
{
    const QByteArray value = reply.rawHeader("Retry-After").trimmed();
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (ok && seconds >= 0)
        return seconds;
    const QDateTime when = httpDate(QString::fromLatin1(value));
    if (!when.isValid())
        return std::nullopt;
    return std::max(0.0, double(QDateTime::currentDateTimeUtc().msecsTo(when)) / 1000.0);
}

WebDavTransportError transportError(QNetworkReply &reply, bool tooLarge, const QStringList &tlsProblems)
{
    using Kind = WebDavTransportError::Kind;
    // Comes first because the client's own abort ends the reply as a cancelled operation, which
    // the switch below would report as a time-out.
    if (tooLarge)
        return {Kind::TooLarge, QStringLiteral("the answer is larger than %1 bytes").arg(WebDavClient::maximumAnswerBytes)};
    // The collected certificate errors say more than the general handshake error of the reply, so
    // they go before it.
    if (!tlsProblems.isEmpty())
        return {Kind::Tls, tlsProblems.join(QStringLiteral("; "))};
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return {Kind::Refused, reply.errorString()};
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return {Kind::Unreachable, reply.errorString()};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return {Kind::TimedOut, reply.errorString()};
    case QNetworkReply::SslHandshakeFailedError:
        return {Kind::Tls, reply.errorString()};
    default:
        return {Kind::Broken, reply.errorString()};
    }
}

// Atomic because clients may be made on several threads at once; a repeated serial would let two
// clients share a manager and its open connections.
std::atomic<quint64> clientSerials{0};

} // namespace

WebDavClient::WebDavClient(WebDavEndpoint endpoint) : m_endpoint(std::move(endpoint)), m_serial(++clientSerials) {}

CloudError WebDavTransportError::cloudError() const
{
    // `Unreachable` and `Refused` mean the server was not reached. `TooLarge` is a service error,
    // since the server did answer. `Broken` leaves the switch for the general failure at the end.
    switch (kind) {
    case Kind::Unreachable:
    case Kind::Refused:
        return CloudError::make(CloudErrorCode::NetworkUnavailable, detail);
    case Kind::Tls:
        return CloudError::make(CloudErrorCode::NetworkFailure, QStringLiteral("TLS: %1").arg(detail));
    case Kind::TimedOut:
        return CloudError::make(CloudErrorCode::NetworkFailure, QStringLiteral("timed out: %1").arg(detail));
    case Kind::TooLarge:
        return CloudError::make(CloudErrorCode::ServiceUnavailable, detail);
    case Kind::Broken:
        break;
    }
    return CloudError::make(CloudErrorCode::NetworkFailure, detail);
}

// For answers the caller has already ruled out: there is no branch for success, so a 200 passed
// here also comes out as `ServiceUnavailable`.
CloudError WebDavAnswer::cloudError(const QString &what) const
{
    const QString detail = QStringLiteral("%1: HTTP %2").arg(what).arg(status);
    CloudError error;
    if (status == 401 || status == 403)
        error = CloudError::make(CloudErrorCode::NotAuthenticated, detail);
    else if (status == 507)
        error = CloudError::make(CloudErrorCode::QuotaExceeded, detail);
    else if (status == 429)
        error = CloudError::make(CloudErrorCode::RequestRateLimited, detail);
    else if (status >= 300 && status < 400)
        error = CloudError::make(CloudErrorCode::ServiceUnavailable,
                                 QStringLiteral("%1, sent elsewhere (%2); the address is not followed").arg(detail, location));
    else
        // Whatever else the server says is its own trouble, not the request's: the changes
        // stay pending and go again later.
        error = CloudError::make(CloudErrorCode::ServiceUnavailable, detail);
    // Set after the branches so that a wait named with a 503 is kept just as one named with a 429.
    error.retryAfterSeconds = retryAfterSeconds;
    return error;
}

Result<WebDavAnswer, WebDavTransportError> WebDavClient::send(const WebDavRequest &request) const
{
    // `sendAll` returns one outcome for each request, so the list has a first element.
    return sendAll({request}).constFirst();
}

QList<Result<WebDavAnswer, WebDavTransportError>> WebDavClient::sendAll(const QList<WebDavRequest> &requests) const
{
    // The state of one request while it runs. The signal handlers hold its plain address, which is
    // why each one is allocated on its own and kept until the loop has ended. `outcome` stays
    // empty until the reply finishes.
    struct Exchange {
        QNetworkReply *reply = nullptr;
        bool tooLarge = false;
        QStringList tlsProblems;
        std::optional<Result<WebDavAnswer, WebDavTransportError>> outcome;
    };
    QNetworkAccessManager &manager = threadManager(m_serial);
    const QByteArray authorization =
        "Basic " + (m_endpoint.user + u':' + m_endpoint.password).toUtf8().toBase64();
    const QString basePath = withSlash(m_endpoint.folderURL.path());

    QEventLoop loop;
    // Counts the replies still running. The finished handlers refer to it and to the loop by
    // reference, so this function must not return before it reaches 0.
    qsizetype pending = requests.size();
    std::vector<std::unique_ptr<Exchange>> exchanges;
    exchanges.reserve(size_t(requests.size()));
    for (const WebDavRequest &request : requests) {
        QUrl url = m_endpoint.folderURL;
        // Both parts are decoded text, and `setPath` encodes what needs it: a base "/dav" and a
        // path "zones/" give "/dav/zones/". A path encoded beforehand would be encoded twice.
        url.setPath(basePath + request.path);
        QNetworkRequest http = hardenedRequest(url, {.timeoutMilliseconds = m_endpoint.timeoutMilliseconds,
                                                     .ssl = m_endpoint.ssl,
                                                     .verifiedRedirects = std::nullopt,
                                                     .http2 = true});
        http.setRawHeader("Authorization", authorization);
        http.setRawHeader("User-Agent", "Talvor");
        // Set last, so a request's own header replaces one of the same name set above.
        for (const auto &[name, value] : request.headers)
            http.setRawHeader(name, value);
        auto exchange = std::make_unique<Exchange>();
        Exchange *current = exchange.get();
        current->reply = manager.sendCustomRequest(http, request.method, request.body);
        // The errors are written down and not ignored, so Qt still fails the handshake; the
        // finished handler then reports the texts.
        QObject::connect(current->reply, &QNetworkReply::sslErrors, current->reply,
                         [current](const QList<QSslError> &errors) {
                             for (const QSslError &error : errors)
                                 current->tlsProblems.append(error.errorString());
                         });
        QObject::connect(current->reply, &QNetworkReply::downloadProgress, current->reply,
                         [current](qint64 received, qint64) {
                             // Looks at the bytes received so far, so it also works when the
                             // server gives no length. The flag is set before the abort because
                             // the abort finishes the reply, and the finished handler reads the
                             // flag.
                             if (received > maximumAnswerBytes && !current->tooLarge) {
                                 current->tooLarge = true;
                                 current->reply->abort();
                             }
                         });
        QObject::connect(current->reply, &QNetworkReply::finished, &loop, [current, &pending, &loop] {
            QNetworkReply &reply = *current->reply;
            const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // An HTTP error status is still an answer; a network or proxy failure (codes below
            // 200: refused, timed out, cut off) is none, even after the status line came.
            const bool broken = reply.error() != QNetworkReply::NoError && int(reply.error()) < 200;
            if (status.isValid() && !broken && !current->tooLarge && current->tlsProblems.isEmpty()) {
                WebDavAnswer answer;
                answer.status = status.toInt();
                answer.body = reply.readAll();
                answer.etag = reply.rawHeader("ETag");
                answer.retryAfterSeconds = retryAfter(reply);
                answer.location = QString::fromLatin1(reply.rawHeader("Location"));
                current->outcome = answer;
            } else {
                current->outcome = Failure{transportError(reply, current->tooLarge, current->tlsProblems)};
            }
            // Reached for answers and failures alike; a path that skipped it would leave the loop
            // waiting for good.
            if (--pending == 0)
                loop.quit();
        });
        exchanges.push_back(std::move(exchange));
    }
    // An empty request list has no reply to end the loop, and a `quit` before `exec` would be
    // lost. User input is held back meanwhile, but timers and other events still run and may call
    // into the program.
    if (pending > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QList<Result<WebDavAnswer, WebDavTransportError>> outcomes;
    outcomes.reserve(requests.size());
    // With `pending` at 0 each exchange has its outcome. The replies are deleted here, outside
    // their own signals.
    for (const std::unique_ptr<Exchange> &exchange : exchanges) {
        outcomes.append(std::move(*exchange->outcome));
        delete exchange->reply;
    }
    return outcomes;
}

Result<QList<WebDavEntry>, CloudError> WebDavClient::list(const QString &path) const
{
    // Asks for just the two properties that `parseListing` reads.
    static const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                   "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getlastmodified/>"
                                   "</D:prop></D:propfind>";
    Result<WebDavAnswer, WebDavTransportError> answer =
        send({"PROPFIND", withSlash(path), {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}}, body});
    if (!answer)
        return Failure{answer.error().cloudError()};
    // Kept apart from other errors so that callers can take a missing folder as an empty or
    // vanished one, as the change feed does.
    if (answer->status == 404)
        return Failure{CloudError::make(CloudErrorCode::UnknownItem, QStringLiteral("%1: HTTP 404").arg(path))};
    // A listing comes as 207 Multi-Status; even a plain 200 is refused, since its body need not be
    // a listing.
    if (answer->status != 207)
        return Failure{answer->cloudError(QStringLiteral("listing %1").arg(path))};
    std::optional<QList<WebDavEntry>> entries =
        parseListing(answer->body, withSlash(m_endpoint.folderURL.path()) + path);
    if (!entries)
        return Failure{CloudError::make(CloudErrorCode::ServiceUnavailable,
                                        QStringLiteral("the listing of %1 is not a WebDAV answer").arg(path))};
    return *entries;
}

// Walks the XML once, filling `entry` between the start and end of each response element. Paths
// are compared decoded and without trailing slashes, because servers differ in both.
std::optional<QList<WebDavEntry>> WebDavClient::parseListing(const QByteArray &body, const QString &collectionPath)
{
    const QString collection = withoutSlash(collectionPath);
    QXmlStreamReader xml(body);
    QList<WebDavEntry> entries;
    bool sawMultistatus = false;
    std::optional<WebDavEntry> entry;
    QString href;
    // Keeps a collection or date element outside a prop element from being taken as a property.
    bool inProp = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.namespaceUri() == davNamespace) {
            const QStringView name = xml.name();
            if (name == u"multistatus") {
                sawMultistatus = true;
            } else if (name == u"response") {
                entry = WebDavEntry{};
                href.clear();
            } else if (name == u"href" && entry) {
                href = xml.readElementText();
            } else if (name == u"prop") {
                inProp = true;
            } else if (name == u"collection" && inProp && entry) {
                entry->collection = true;
            } else if (name == u"getlastmodified" && inProp && entry) {
                // A missing or unreadable date leaves `lastModified` invalid without failing the
                // listing.
                entry->lastModified = httpDate(xml.readElementText());
            }
        } else if (token == QXmlStreamReader::EndElement && xml.namespaceUri() == davNamespace) {
            if (xml.name() == u"prop") {
                inProp = false;
            } else if (xml.name() == u"response" && entry) {
                // The address may be a full URL or just a path. For the collection "/dav/zones",
                // "/dav/zones/My%20Zone/" becomes "/dav/zones/My Zone" and gives the name "My
                // Zone". An encoded slash inside a name decodes to a real one, so that member
                // looks deeper and is left out.
                const QString path =
                    withoutSlash(QUrl::fromPercentEncoding(QUrl(href.trimmed()).path(QUrl::FullyEncoded).toUtf8()));
                const qsizetype slash = path.lastIndexOf(u'/');
                // Only the direct members of the collection; the collection itself is left out.
                if (slash >= 0 && path != collection && path.left(slash) == collection) {
                    entry->name = path.mid(slash + 1);
                    entries.append(*entry);
                }
                entry.reset();
            }
        }
    }
    // A body cut off midway gives none, not the entries read so far, because callers would take
    // the absent ones as deleted. Well-formed XML of another kind is refused too, while a
    // multistatus without members gives an empty list.
    if (xml.hasError() || !sawMultistatus)
        return std::nullopt;
    return entries;
}

} // namespace talvor
