#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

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
        // No complete answer: refused, reset, timed out, TLS; `detail` says what.
        Transport,
    };

    Code code = Code::Transport;
    QString detail;

    bool operator==(const InviteHttpError &) const = default;
};

struct InviteHttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray etag;
    // Where the answer came from, after redirects.
    QUrl url;
};

// Which hosts an account's requests may reach: HTTPS only, the configured host itself or a
// host under its trusted suffix (the configured host without its first label when that
// leaves at least two labels: "caldav.example.com" trusts "p07-caldav.example.com").
class InviteTrust {
public:
    explicit InviteTrust(const QUrl &configured);

    bool allows(const QUrl &url) const;
    QString host() const { return m_host; }

private:
    QString m_host;
    QString m_suffix;
};

// One HTTP exchange with an invitation server: the account's credentials attached only to
// trusted HTTPS addresses, at most `maximumRedirects` redirects, each checked again, an
// answer of at most `maximumBody` bytes, no cookies, no cache, a transfer time-out.
class InviteHttp {
public:
    static constexpr int maximumRedirects = 5;
    static constexpr qint64 defaultMaximumBody = 4 * 1024 * 1024;
    static constexpr int defaultTimeoutMilliseconds = 30000;

    struct Options {
        // Replaces the default TLS configuration (tests trust their own server with it).
        std::optional<QSslConfiguration> ssl;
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
