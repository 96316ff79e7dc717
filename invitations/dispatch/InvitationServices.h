#pragma once

#include "invitations/CalDAVAccountCheck.h"
#include "invitations/InviteAccount.h"
#include "invitations/InviteOutboxStore.h"
#include "invitations/InviteSender.h"
#include "invitations/PendingInvitations.h"
#include "invitations/dispatch/InvitationDispatch.h"
#include "platform/secrets/SecretStore.h"

#include <QCoroTask>
#include <QString>

namespace talvor {

class Clock;
class DiagnosticsCenter;
class StoreGateway;
class UserDefaults;

// The program's one set of invitation objects, built in the order they use each other: the
// secret service, the accounts, the settings' check of the CalDAV account, the durable outbox, the sender over it, the unfinished
// deliveries and the editor's dispatch. Nothing is read or asked at construction. Main thread.
class InvitationServices {
public:
    // Finished outbox records older than this become tombstones in the upkeep.
    static constexpr double outboxKeptSeconds = 2592000;

    struct Options {
        // "invite-outbox.json" in the data folder when empty.
        QString outboxPath;
        // The network settings of every CalDAV request (tests trust their own server).
        CalDAVClient::Options network;
    };

    InvitationServices(UserDefaults &defaults, StoreGateway &storeGateway, const Clock &clock,
                       DiagnosticsCenter &diagnostics, PendingInvitations::Toast toast, Options options);

    InviteAccount &account() { return m_account; }
    CalDAVAccountCheck &accountCheck() { return m_accountCheck; }
    InviteOutboxStore &outbox() { return m_outbox; }
    InviteSender &sender() { return m_sender; }
    PendingInvitations &pending() { return m_pending; }
    InvitationDispatch &dispatch() { return m_dispatch; }
    const CalDAVClient::Options &network() const { return m_network; }

    // The upkeep of the outbox: settled records of more than 30 days become tombstones. A
    // failure leaves the file as it is and is logged.
    QCoro::Task<> compactOutbox();

private:
    const Clock &m_clock;
    CalDAVClient::Options m_network;
    SecretStore m_secrets;
    InviteAccount m_account;
    CalDAVAccountCheck m_accountCheck;
    InviteOutboxStore m_outbox;
    InviteSender m_sender;
    PendingInvitations m_pending;
    InvitationDispatch m_dispatch;
};

} // namespace talvor
