#pragma once

#include "core/Clock.h"
#include "invitations/CalDAVClient.h"
#include "invitations/InviteMeeting.h"
#include "invitations/InviteOutboxStore.h"
#include "invitations/InviteOutcome.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace talvor {

// The CalDAV account a send goes through, as the settings verified it.
struct InviteChannel {
    QUrl server;
    QString email;
    QString password;
    // The collection the meeting is created in.
    QUrl calendar;
    // The hosts the user confirmed for the account.
    QStringList confirmedHosts{};
};

// What checking one saved operation against the server gave.
struct InviteRecovery {
    enum class Kind {
        // The server holds the meeting of this operation; it is recorded as sent.
        Confirmed,
        // The server answered that the operation cannot be confirmed or continued.
        Failed,
        // No answer that settles it; nothing changed on the server's side.
        StillUncertain,
        NoAccount,
    };

    Kind kind = Kind::Failed;
    QString message;
};

// Sends a meeting with its invitation through a CalDAV account by way of the durable outbox:
// the operation is recorded as prepared, then as sending, and only then does the request
// leave. The resource is named by the meeting's UID and created only where none exists, so a
// request that is repeated after a crash cannot make a second meeting; an outcome that is
// not known is recorded as uncertain and never sent again by itself.
class InviteSender {
public:
    InviteSender(InviteOutboxStore &outbox, const Clock &clock, CalDAVClient::Options options = {});

    // `operationId` is new for each request; `sourceKey` names what the request is for, so
    // that a second request for it is refused while the first is unresolved or once sent.
    QCoro::Task<InviteOutcome> send(InviteMeeting meeting, InviteChannel channel, QString operationId,
                                    QString sourceKey);
    // Checks the server for the one saved operation and continues it: a meeting already there
    // with this operation's id is confirmed; one missing is created now (never twice, by the
    // same UID); anything else is left as it is.
    QCoro::Task<InviteRecovery> recoverOperation(QString operationId, InviteChannel channel);

    // Whether the channel's server sends the invitations of the meetings in its calendar
    // itself; false also when it cannot tell.
    QCoro::Task<bool> invitesGuests(InviteChannel channel) const;

    // The guests a send accepts: trimmed, each a guest address, duplicates (ignoring case)
    // dropped, in their order; or the text of the refusal.
    static Result<QStringList, QString> validGuests(const QStringList &guests);

    InviteOutboxStore &outbox() { return m_outbox; }

private:
    // The client of the channel's account.
    CalDAVClient client(const InviteChannel &channel) const;
    // Sends the record's calendar text; the record is sending on the disk.
    QCoro::Task<InviteOutcome> deliver(InviteOutboxRecord record, InviteChannel channel);

    InviteOutboxStore &m_outbox;
    const Clock &m_clock;
    CalDAVClient::Options m_options;
};

} // namespace talvor
