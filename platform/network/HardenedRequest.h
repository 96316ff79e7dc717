#pragma once

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

namespace talvor {

// How a request to an outside server is made.
struct HardenedRequestOptions {
    // The longest the transfer may go without progress.
    int timeoutMilliseconds = 30'000;
    // The TLS settings; the system's without.
    std::optional<QSslConfiguration> ssl;
    // Without a number no redirect is followed: the caller sees the redirect answer and decides.
    // With one, up to that many are followed, each only after the reply's redirected() signal was
    // answered with redirectAllowed().
    std::optional<int> verifiedRedirects;
    // HTTP/2 where the server offers it.
    bool http2 = true;
};

// A request that carries nothing over from earlier ones and leaves nothing behind: no cache read
// or written, no cookies sent or kept, no credentials reused.
QNetworkRequest hardenedRequest(const QUrl &url, const HardenedRequestOptions &options);

} // namespace talvor
