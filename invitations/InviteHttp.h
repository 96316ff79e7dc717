#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace talvor {

// Why no complete answer came back, in the program's own words.
enum class InviteTransportFault {
    // Nothing reached the server: the connection was refused, the name is unknown, or no
    // secure connection could be made.
    Refused,
    HostNotFound,
    SecureConnection,
    // The request may have reached the server.
    TimedOut,
    ConnectionCut,
    Other,
};

// In the interface language.
QString inviteTransportText(InviteTransportFault fault);
// Whether the request surely never reached the server.
bool inviteTransportSentNothing(InviteTransportFault fault);

// Why a request to an invitation server gave no usable answer.
struct InviteHttpError {
    enum class Code {
        // The address is not HTTPS, or its host is outside the trusted hosts (also a
        // redirect or a discovered address).
        Untrusted,
        // The answer is larger than the client reads.
        TooLarge,
        // More redirects than the client follows.
        TooManyRedirects,
        // No complete answer: refused, reset, timed out, TLS; `fault` says what, `detail` in words.
        Transport,
    };

    Code code = Code::Transport;
    QString detail;
    InviteTransportFault fault = InviteTransportFault::Other;

    bool operator==(const InviteHttpError &) const = default;
};

struct InviteHttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray etag;
    // The DAV header: the classes of WebDAV the server speaks, comma-separated.
    QByteArray dav;
    // Where the answer came from, after redirects.
    QUrl url;
};

// Which hosts an account's requests may reach: HTTPS only, the configured host itself, a
// host of the same registrable domain by the public-suffix list ("caldav.example.com" trusts
// "p07-caldav.example.com"; "myhome.duckdns.org" and "example.co.uk" trust no neighbour under
// their public suffix), and the hosts the user confirmed for the account. An address, a name
// the list does not know a registrable domain for, or a missing list trusts no neighbour.
class InviteTrust {
public:
    explicit InviteTrust(const QUrl &configured, const QStringList &confirmed = {});

    bool allows(const QUrl &url) const;
    QString host() const { return m_host; }

private:
    QString m_host;
    // Empty when only the configured host is trusted.
    QString m_registrableDomain;
    QStringList m_confirmed;
};

// One HTTP exchange with an invitation server: the account's credentials attached only to
// trusted HTTPS addresses (after a redirect, only where it stays on the same scheme, host and
// port), at most `maximumRedirects` redirects, each checked again, an answer of at most
// `maximumBody` bytes, no cookies, no cache, a transfer time-out.
class InviteHttp {
public:
    static constexpr int maximumRedirects = 5;
    static constexpr qint64 defaultMaximumBody = 4 * 1024 * 1024;
    static constexpr int defaultTimeoutMilliseconds = 30000;

    struct Options {
        // Replaces the default TLS configuration (tests trust their own server with it).
        std::optional<QSslConfiguration> ssl;
        // The hosts the user confirmed for the account, trusted besides its own site.
        QStringList confirmedHosts;
        int timeoutMilliseconds = defaultTimeoutMilliseconds;
        qint64 maximumBody = defaultMaximumBody;
    };

    InviteHttp(InviteTrust trust, QString user, QString password, Options options);

    QCoro::Task<Result<InviteHttpAnswer, InviteHttpError>> send(QByteArray method, QUrl url,
                                                               QList<QPair<QByteArray, QByteArray>> headers,
                                                               QByteArray body) const;

    const InviteTrust &trust() const { return m_trust; }

private:
    InviteTrust m_trust;
    QString m_user;
    QString m_password;
    Options m_options;
};

} // namespace talvor
