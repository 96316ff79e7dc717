#pragma once

#include "invitations/InviteAccount.h"
#include "invitations/InviteOutboxRecord.h"
#include "invitations/InviteSender.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace talvor {

// The unfinished invitation deliveries of the outbox and their recovery by the user: at a
// start the list is read and announced, never sent again by itself; the user then picks one
// record to be checked with the server and continued. Main thread.
class PendingInvitations : public QObject {
    Q_OBJECT

public:
    // Shows a toast: its text and whether it reports an error.
    using Toast = std::function<void(const QString &, bool)>;

    PendingInvitations(InviteOutboxStore &outbox, InviteSender &sender, InviteAccount &account, Toast toast,
                       QObject *parent = nullptr);

    // The records not sent, newest change first (tombstones left out, and rejected ones whose
    // event another operation owns).
    QList<InviteOutboxRecord> pendingInviteOperations() const { return m_pending; }
    // The records whose check runs now.
    QSet<QString> inviteRecoveryInFlight() const { return m_inFlight; }

    // Reads the list again; with `announce`, a toast counts what is unfinished.
    QCoro::Task<> refreshPendingInvitations(bool announce);
    // Checks and continues exactly this record, through the CalDAV account that sent it.
    QCoro::Task<> recoverInvitation(InviteOutboxRecord record);

Q_SIGNALS:
    void pendingInviteOperationsChanged();
    void inviteRecoveryInFlightChanged();

private:
    void setInFlight(const QSet<QString> &ids);

    InviteOutboxStore &m_outbox;
    InviteSender &m_sender;
    InviteAccount &m_account;
    Toast m_toast;
    QList<InviteOutboxRecord> m_pending;
    QSet<QString> m_inFlight;
};

} // namespace talvor
