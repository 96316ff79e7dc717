#pragma once

#include "core/Result.h"

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

// Where a WebDAV sync account keeps its data and how to reach it. The password lives only in
// memory (and in the desktop's keyring); nothing here writes it anywhere.
struct WebDavEndpoint {
    static constexpr int defaultTimeoutMilliseconds = 30000;

    // The server address with the folder the user chose, e.g. https://dav.example.com/files/anna/Talvor.
    QUrl folderURL;
    QString user;
    QString password;
    // Plain http to a host other than this computer, which the user confirmed.
    bool insecureConfirmed = false;
    // Replaces the default TLS configuration (tests trust their own certificate with it).
    std::optional<QSslConfiguration> ssl;
    int timeoutMilliseconds = defaultTimeoutMilliseconds;

    // The folder address from what the user typed: a server address and a folder on it.
    static QUrl joined(const QString &serverURL, const QString &folder);
    // Whether `url` goes to this computer only (127.0.0.1, ::1 or localhost).
    static bool isLoopback(const QUrl &url);
};

// Why an endpoint is not used.
enum class WebDavEndpointProblem {
    // Not an http or https address with a host.
    Invalid,
    // Plain http to another computer that the user did not confirm.
    InsecureUnconfirmed,
};

// Https is taken as it is; http only to this computer or when the user confirmed it.
std::optional<WebDavEndpointProblem> checkWebDavEndpoint(const WebDavEndpoint &endpoint);

} // namespace talvor
