#pragma once

#include "core/Result.h"
#include "platform/cloud/CloudError.h"
#include "platform/webdav/WebDavEndpoint.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace talvor {

// Why a request got no answer at all.
struct WebDavTransportError {
    enum class Kind {
        // No route, no such host, the network is down.
        Unreachable,
        // The computer answered but nothing listens there.
        Refused,
        // No complete answer within the time-out.
        TimedOut,
        // The certificate or the TLS handshake failed; `detail` lists what.
        Tls,
        // The answer is larger than the client reads.
        TooLarge,
        // The connection broke off, or another failure.
        Broken,
    };
    Kind kind = Kind::Broken;
    QString detail;

    CloudError cloudError() const;
};

// One request, relative to the endpoint's folder: `path` holds only segments this layer made.
struct WebDavRequest {
    QByteArray method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers = {};
    QByteArray body = {};
};

struct WebDavAnswer {
    int status = 0;
    QByteArray body;
    QByteArray etag;
    std::optional<double> retryAfterSeconds;
    // The redirect target of a 3xx answer, which is never followed.
    QString location;

    bool succeeded() const { return status >= 200 && status < 300; }
    // The cloud error of an answer the caller did not expect: 401 and 403 refused access,
    // 507 storage full, 429 rate limited; anything else (5xx, a 3xx redirect that is not
    // followed, another 4xx) the service unavailable, with Retry-After when it said one.
    CloudError cloudError(const QString &what) const;
};

// One member of a PROPFIND listing: the last segment of its address, decoded.
struct WebDavEntry {
    QString name;
    bool collection = false;
    QDateTime lastModified;
};

// Blocking WebDAV requests to one endpoint, from any thread: each thread keeps its own network
// access manager, and a call runs a local event loop until its answers are in. Credentials go
// with every request to the endpoint's host only (redirects are never followed); no cookies,
// no cache; certificate errors fail the request and are never ignored.
class WebDavClient {
public:
    // The largest answer read (a snapshot of a big zone, an asset of the cloud's largest size).
    static constexpr qint64 maximumAnswerBytes = 512LL * 1024 * 1024;

    explicit WebDavClient(WebDavEndpoint endpoint);

    const WebDavEndpoint &endpoint() const { return m_endpoint; }

    Result<WebDavAnswer, WebDavTransportError> send(const WebDavRequest &request) const;
    // The requests at once (the manager keeps a few connections), answers in their order.
    QList<Result<WebDavAnswer, WebDavTransportError>> sendAll(const QList<WebDavRequest> &requests) const;

    // The members of the collection at `path` (Depth 1), itself left out; None with the error
    // of a server whose answer is not a WebDAV listing.
    Result<QList<WebDavEntry>, CloudError> list(const QString &path) const;

    // Reads a multistatus body; none for one that is not well-formed WebDAV.
    static std::optional<QList<WebDavEntry>> parseListing(const QByteArray &body, const QString &collectionPath);

private:
    WebDavEndpoint m_endpoint;
    quint64 m_serial;
};

} // namespace talvor
