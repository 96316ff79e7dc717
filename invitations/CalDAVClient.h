#pragma once

#include "core/Result.h"
#include "invitations/InviteHttp.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

// Why the CalDAV account could not do what it was asked.
struct CalDAVError {
    enum class Code {
        InvalidEmail,
        // A redirect or a discovered address left HTTPS or the account's hosts.
        UntrustedServer,
        InvalidEventIdentifier,
        ResponseTooLarge,
        SignInRejected,
        // An HTTP status the step does not expect; `status` holds it.
        Status,
        // An answer that is not the XML the step expects.
        Malformed,
        // No complete answer; `detail` says why in the interface language.
        Transport,
    };

    Code code = Code::Transport;
    int status = 0;
    QString detail;
    // A transport failure where the request surely never reached the server.
    bool sentNothing = false;

    // In the interface language.
    QString description() const;
    // Whether the request may have reached the server and changed it: a send that ends so is
    // uncertain, never failed.
    bool mayHaveReachedServer() const
    {
        return (code == Code::Transport && !sentNothing) || code == Code::ResponseTooLarge;
    }

    bool operator==(const CalDAVError &) const = default;
};

// A calendar collection of the account.
struct CalDAVCollection {
    QUrl url;
    QString displayName;

    bool operator==(const CalDAVCollection &) const = default;
};

// The user's CalDAV account (RFC 4791) with Basic authentication over HTTPS: discovery of the
// principal, its calendar home and its calendars, and the meeting resources.
class CalDAVClient {
public:
    using Options = InviteHttp::Options;

    // `server` is the service's base address; every request stays on its trusted hosts.
    CalDAVClient(QUrl server, QString email, QString password, Options options = {});

    // The calendars that take events, in the order the server lists them.
    QCoro::Task<Result<QList<CalDAVCollection>, CalDAVError>> discoverCalendars() const;

    enum class PutOutcome { Created, AlreadyExists };
    // Creates the resource "<uid>.ics" in the collection, never replacing one that exists.
    QCoro::Task<Result<PutOutcome, CalDAVError>> createEvent(QUrl collection, QString uid, QByteArray calendarText) const;
    // The resource's text, or none when the server has no such resource.
    QCoro::Task<Result<std::optional<QByteArray>, CalDAVError>> fetchEvent(QUrl collection, QString uid) const;

    // Whether the server sends the invitations of the meetings stored at `url` itself (it
    // names "calendar-auto-schedule" among its DAV classes in a successful answer, RFC 6638);
    // a server without it only stores the guests.
    QCoro::Task<Result<bool, CalDAVError>> schedulesInvitations(QUrl url) const;

    // The address of the resource of a UID in a collection; none for a UID outside
    // letters, digits and "-_.@".
    static std::optional<QUrl> resourceUrl(const QUrl &collection, const QString &uid);

private:
    QCoro::Task<Result<QUrl, CalDAVError>> findHref(QUrl url, QByteArray property, QByteArray request) const;
    QCoro::Task<Result<InviteHttpAnswer, CalDAVError>> exchange(QByteArray method, QUrl url,
                                                                QList<QPair<QByteArray, QByteArray>> headers,
                                                                QByteArray body) const;

    QUrl m_server;
    QString m_email;
    InviteHttp m_http;
};

} // namespace talvor
