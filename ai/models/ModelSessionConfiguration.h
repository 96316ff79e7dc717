#pragma once

#include <QSslConfiguration>

#include <chrono>
#include <optional>

namespace talvor {

// How model files are fetched. Nothing is kept between downloads: no cache, no cookies, no
// credentials. The certificates trusted for HTTPS are part of it, so that a test can trust its
// own loopback server and nothing else; the program trusts the system's.
struct ModelSessionConfiguration {
    // A transfer that receives nothing for this long fails.
    std::chrono::milliseconds transferTimeout{120'000};
    // None: the system's, taken at the first transfer (setting up TLS is not free, and most
    // runs download nothing).
    std::optional<QSslConfiguration> ssl;
    // Each one must lead to another https address.
    int maximumRedirects = 5;
};

} // namespace talvor
