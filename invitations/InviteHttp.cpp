#include "invitations/InviteHttp.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace talvor {

InviteTrust::InviteTrust(const QUrl &configured) : m_host(configured.host().toLower())
{
    const qsizetype dot = m_host.indexOf(u'.');
    const bool address = !QHostAddress(m_host).isNull();
    if (!address && dot > 0 && m_host.count(u'.') >= 2)
        m_suffix = m_host.mid(dot + 1);
}

bool InviteTrust::allows(const QUrl &url) const
{
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() || m_host.isEmpty())
        return false;
    const QString host = url.host().toLower();
    if (host == m_host)
        return true;
    return !m_suffix.isEmpty() && host.endsWith(u'.' + m_suffix);
}

InviteHttp::InviteHttp(InviteTrust trust, QString user, QString password, Options options)
    : m_trust(std::move(trust)), m_user(std::move(user)), m_password(std::move(password)), m_options(std::move(options))
{
}

QCoro::Task<Result<InviteHttpAnswer, InviteHttpError>> InviteHttp::send(QByteArray method, QUrl url,
                                                                        QList<QPair<QByteArray, QByteArray>> headers,
                                                                        QByteArray body) const
{
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setCookieJar(nullptr);
    network->setAutoDeleteReplies(false);
    const QByteArray authorization =
        "Basic " + (m_user.toUtf8() + ':' + m_password.toUtf8()).toBase64();
    for (int hop = 0; hop <= maximumRedirects; ++hop) {
        if (!m_trust.allows(url))
            co_return Failure{InviteHttpError{InviteHttpError::Code::Untrusted, url.host()}};
        QNetworkRequest request(url);
        if (m_options.ssl)
            request.setSslConfiguration(*m_options.ssl);
        request.setTransferTimeout(m_options.timeoutMilliseconds);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setRawHeader("Authorization", authorization);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        std::unique_ptr<QNetworkReply> reply(network->sendCustomRequest(request, method, body));
        bool tooLarge = false;
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                         [&tooLarge, raw = reply.get(), limit = m_options.maximumBody](qint64 received, qint64) {
                             if (received > limit && !tooLarge) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(),
                         [&tooLarge, raw = reply.get(), limit = m_options.maximumBody] {
                             const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
                             if (length.isValid() && length.toLongLong() > limit && !tooLarge) {
                                 tooLarge = true;
                                 raw->abort();
                             }
                         });
        if (!reply->isFinished()) {
            auto finished = qCoro(reply.get(), &QNetworkReply::finished);
            co_await finished;
        }
        if (tooLarge)
            co_return Failure{InviteHttpError{InviteHttpError::Code::TooLarge, {}}};
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
            co_return Failure{InviteHttpError{InviteHttpError::Code::Transport, reply->errorString()}};
        const int code = status.toInt();
        if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            url = url.resolved(target);
            continue;
        }
        const QByteArray answerBody = reply->readAll();
        if (answerBody.size() > m_options.maximumBody)
            co_return Failure{InviteHttpError{InviteHttpError::Code::TooLarge, {}}};
        co_return InviteHttpAnswer{code, answerBody, reply->rawHeader("ETag"), url};
    }
    co_return Failure{InviteHttpError{InviteHttpError::Code::TooManyRedirects, {}}};
}

} // namespace talvor
