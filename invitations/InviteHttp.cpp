/*
 * Sends an HTTP request with Basic credentials to an invitation server and reduces the outcome to
 * an answer or one typed error. InviteTrust normalises the configured and confirmed hosts once;
 * InviteHttp::send asks it before the first request and again before following a redirect. A
 * status other than the five redirect codes, 401 and 500 included, comes back as an answer, so
 * callers must look at the status themselves. Failures below HTTP are mapped to a fault, which
 * inviteTransportText puts in words.
 */
#include "invitations/InviteHttp.h"

#include "core/LocalizedText.h"
#include "platform/network/HardenedRequest.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <libpsl.h>

#include <memory>

namespace talvor {

namespace {

// The list Debian installs, read once; null when it cannot be read.
const psl_ctx_t *publicSuffixes()
{
    // Loaded on first use and freed at exit. A failed load is remembered too and not tried again.
    static const std::unique_ptr<psl_ctx_t, void (*)(psl_ctx_t *)> list(psl_latest(nullptr), psl_free);
    return list.get();
}

// The host as the list spells names: lower case, international labels in their ASCII form.
QByteArray asciiHost(const QUrl &url)
{
    return url.host(QUrl::EncodeUnicode).toLower().toUtf8();
}

// Empty for no host, an IP address, a missing list or a host that is itself a public suffix. For
// "p07.caldav.example.com" it gives "example.com".
QString registrableDomain(const QByteArray &host)
{
    if (host.isEmpty() || !QHostAddress(QString::fromUtf8(host)).isNull() || !publicSuffixes())
        return {};
    // The result points into the bytes of `host`, so it is copied into a QString before returning.
    const char *domain = psl_registrable_domain(publicSuffixes(), host.constData());
    return domain ? QString::fromUtf8(domain) : QString();
}

InviteTransportFault transportFault(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return InviteTransportFault::Refused;
    case QNetworkReply::HostNotFoundError:
        return InviteTransportFault::HostNotFound;
    case QNetworkReply::SslHandshakeFailedError:
        return InviteTransportFault::SecureConnection;
    // The transfer time-out aborts the reply; nothing else here cancels one that way.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return InviteTransportFault::TimedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return InviteTransportFault::ConnectionCut;
    // Also reached with NoError, when a reply finished without an HTTP status.
    default:
        return InviteTransportFault::Other;
    }
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && asciiHost(a) == asciiHost(b) && a.port(443) == b.port(443);
}

} // namespace

QString inviteTransportText(InviteTransportFault fault)
{
    switch (fault) {
    case InviteTransportFault::Refused:
        return localized(u"Сервер отказал в соединении", u"The server refused the connection");
    case InviteTransportFault::HostNotFound:
        return localized(u"Сервер с таким именем не найден", u"No server with that name was found");
    case InviteTransportFault::SecureConnection:
        return localized(u"Не удалось установить защищённое соединение с сервером",
                         u"A secure connection to the server couldn't be made");
    case InviteTransportFault::TimedOut:
        return localized(u"Сервер не ответил вовремя", u"The server didn't answer in time");
    case InviteTransportFault::ConnectionCut:
        return localized(u"Соединение с сервером прервалось", u"The connection to the server was cut");
    case InviteTransportFault::Other:
        // Left to the general text below, which also serves a value outside the enum.
        break;
    }
    return localized(u"Не удалось связаться с сервером", u"Talvor couldn't reach the server");
}

bool inviteTransportSentNothing(InviteTransportFault fault)
{
    // The other faults answer false because the request may already have gone out when they occur.
    return fault == InviteTransportFault::Refused || fault == InviteTransportFault::HostNotFound
        || fault == InviteTransportFault::SecureConnection;
}

InviteTrust::InviteTrust(const QUrl &configured, const QStringList &confirmed)
    : m_host(QString::fromUtf8(asciiHost(configured))), m_registrableDomain(registrableDomain(asciiHost(configured)))
{
    // A bare host name is not a full URL, so a scheme is put in front and the entry goes through
    // the same normalising as the configured host. A port in the entry is dropped.
    for (const QString &host : confirmed)
        m_confirmed.append(QString::fromUtf8(asciiHost(QUrl(QStringLiteral("https://") + host))));
}

bool InviteTrust::allows(const QUrl &url) const
{
    // With no configured host nothing is allowed, not even a confirmed one. An address carrying
    // its own user name or password is refused. The port is not looked at here; sameOrigin does
    // that for the credentials.
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() || m_host.isEmpty())
        return false;
    const QByteArray host = asciiHost(url);
    if (QString::fromUtf8(host) == m_host || m_confirmed.contains(QString::fromUtf8(host)))
        return true;
    return !m_registrableDomain.isEmpty() && registrableDomain(host) == m_registrableDomain;
}

InviteHttp::InviteHttp(InviteTrust trust, QString user, QString password, Options options)
    : m_trust(std::move(trust)), m_user(std::move(user)), m_password(std::move(password)), m_options(std::move(options))
{
}

// The arguments are taken by value, so the coroutine's frame keeps them across co_await. The
// members are read again after a wait, so this object must outlive the task.
QCoro::Task<Result<InviteHttpAnswer, InviteHttpError>> InviteHttp::send(QByteArray method, QUrl url,
                                                                        QList<QPair<QByteArray, QByteArray>> headers,
                                                                        QByteArray body) const
{
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setCookieJar(nullptr);
    // The replies belong to the unique_ptr below, not to the manager, which is declared before
    // them and so outlives them.
    network->setAutoDeleteReplies(false);
    const QByteArray authorization =
        "Basic " + (m_user.toUtf8() + ':' + m_password.toUtf8()).toBase64();
    const QUrl first = url;
    // Hop 0 is the first request and hops 1 to 5 follow redirects, so at most six requests go out;
    // a sixth redirect ends in TooManyRedirects.
    for (int hop = 0; hop <= maximumRedirects; ++hop) {
        if (!m_trust.allows(url))
            co_return Failure{InviteHttpError{InviteHttpError::Code::Untrusted, url.host()}};
        QNetworkRequest request = hardenedRequest(url, {.timeoutMilliseconds = m_options.timeoutMilliseconds,
                                                        .ssl = m_options.ssl,
                                                        .verifiedRedirects = std::nullopt,
                                                        .http2 = false});
        // The password goes only where the request was sent: a redirect to another host or
        // port is asked without it.
        if (sameOrigin(url, first))
            request.setRawHeader("Authorization", authorization);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network->sendCustomRequest(request, method, body));
        bool tooLarge = false;
        // Counts what arrives, which also covers an answer that declares no length. The flag is
        // set before abort, since abort can emit signals that lead back into these handlers.
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&tooLarge, raw = reply.get(), limit = m_options.maximumBody](qint64 received, qint64) {
                             if (received > limit && !tooLarge) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });
        // A declared length over the limit stops the transfer without waiting for the bytes to add
        // up. A length of exactly the limit passes.
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                         [&tooLarge, raw = reply.get(), limit = m_options.maximumBody] {
                             const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
                             if (length.isValid() && length.toLongLong() > limit && !tooLarge) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });
        // A reply that has already finished will not emit the signal again, and waiting for it
        // would hang.
        if (!reply->isFinished()) {
            auto finished = qCoro(reply.get(), &QNetworkReply::finished);
            co_await finished;
        }
        // Must come before the error is looked at: abort leaves OperationCanceledError, which
        // transportFault would report as a time-out.
        if (tooLarge)
            co_return Failure{InviteHttpError{InviteHttpError::Code::TooLarge, {}}};
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Qt's codes from ContentAccessDenied on describe what the server answered, such as a 404,
        // and pass through with their status. Lower codes are network or proxy failures: even
        // after a status of 200, a cut connection means the body is not complete.
        if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
            const InviteTransportFault fault = transportFault(error);
            co_return Failure{InviteHttpError{InviteHttpError::Code::Transport, inviteTransportText(fault), fault}};
        }
        const int code = status.toInt();
        if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            url = url.resolved(target);
            continue;
        }
        const QByteArray answerBody = reply->readAll();
        // Bounds the bytes really read, whatever the progress signals reported.
        if (answerBody.size() > m_options.maximumBody)
            co_return Failure{InviteHttpError{InviteHttpError::Code::TooLarge, {}}};
        co_return InviteHttpAnswer{code, answerBody, reply->rawHeader("ETag"), reply->rawHeader("DAV"), url};
    }
    co_return Failure{InviteHttpError{InviteHttpError::Code::TooManyRedirects, {}}};
}

} // namespace talvor
