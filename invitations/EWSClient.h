#pragma once

#include "core/Result.h"
#include "invitations/InviteHttp.h"
#include "invitations/InviteMeeting.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace talvor {

// Why the Exchange account could not do what it was asked.
struct EWSError {
    enum class Code {
        InvalidEmail,
        // The host text is not a bare DNS name.
        InvalidHost,
        // A redirect left HTTPS or the account's hosts.
        UntrustedServer,
        SignInRejected,
        ResponseTooLarge,
        // An HTTP status the request does not expect; `status` holds it.
        Status,
        // A SOAP fault, or a response message of class "Error"; `detail` holds the server's text.
        Refused,
        // An answer that is not the SOAP the request expects.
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
    // Whether the request may have been carried out: a send that ends so is uncertain.
    bool mayHaveReachedServer() const
    {
        return (code == Code::Transport && !sentNothing) || code == Code::ResponseTooLarge || code == Code::Malformed;
    }

    bool operator==(const EWSError &) const = default;
};

// The user's Exchange account through Exchange Web Services (SOAP over HTTPS with Basic
// authentication): the sign-in check on the calendar folder, and the creation of a meeting
// whose invitations the server sends to every guest while it keeps a copy.
class EWSClient {
public:
    using Options = InviteHttp::Options;

    // The service address of a host the user typed ("mail.example.com" gives
    // "https://mail.example.com/EWS/Exchange.asmx"); the host hint when it is no bare DNS name.
    static Result<QUrl, EWSError> endpoint(const QString &host);

    // Every request goes to `endpoint` and stays on its trusted hosts.
    EWSClient(QUrl endpoint, QString email, QString password, Options options = {});

    // Signs in by reading the user's calendar folder; its folder id.
    QCoro::Task<Result<QString, EWSError>> verifySignIn() const;
    // Creates the meeting in the calendar folder `folderId` and has the server send its
    // invitations to all guests, keeping a copy (SendToAllAndSaveCopy); the new item's id.
    QCoro::Task<Result<QString, EWSError>> createMeeting(InviteMeeting meeting, QString uid, QString folderId) const;

    // The SOAP request bodies, as they are sent.
    static QByteArray getFolderRequest();
    static QByteArray createItemRequest(const InviteMeeting &meeting, const QString &uid, const QString &folderId);

private:
    // The response message of `operation`'s answer: the id attribute of its first `idElement`.
    QCoro::Task<Result<QString, EWSError>> call(QByteArray body, QString responseMessage, QString idElement) const;

    QUrl m_endpoint;
    QString m_email;
    InviteHttp m_http;
};

} // namespace talvor
