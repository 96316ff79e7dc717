/*
 * Builds a request with redirect, cache, cookie and credential handling written out, so none of
 * these is left to Qt's defaults.
 */
#include "platform/network/HardenedRequest.h"

namespace talvor {

QNetworkRequest hardenedRequest(const QUrl &url, const HardenedRequestOptions &options)
{
    QNetworkRequest request(url);
    if (options.ssl)
        request.setSslConfiguration(*options.ssl);
    request.setTransferTimeout(options.timeoutMilliseconds);
    if (options.verifiedRedirects) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(*options.verifiedRedirects);
    } else {
        // Must be written out, since a Qt 6 request without a redirect policy follows redirects by
        // itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    }
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // HTTP/2 is allowed by default in Qt 6, so only the refusal needs an attribute.
    if (!options.http2)
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}

} // namespace talvor
