#pragma once

#include "planning/edittarget/EditTarget.h"
#include "invitations/InviteAccount.h"
#include "invitations/InviteOutcome.h"
#include "invitations/InviteSender.h"

#include <QCoroTask>

namespace talvor {

class DiagnosticsCenter;
class StoreGateway;

// Sends the invitations of an edited meeting through the account that serves its calendar:
// the safety checks first, then the account (bound to the calendar's exact account, with a
// stored credential for the same e-mail), the server calendar of the same name, the send
// through the outbox, and a copy of the sent meeting under the same UID in the user's own
// calendar unless one is there already. Main thread.
class InvitationDispatch {
public:
    // `diagnostics` hears how each send of the editor ended; none: nobody.
    InvitationDispatch(StoreGateway &storeGateway, InviteAccount &account, InviteSender &sender,
                       CalDAVClient::Options options = {}, DiagnosticsCenter *diagnostics = nullptr);

    // The provider whose account serves the calendar's account, if any: Exchange for the
    // chosen Exchange account, CalDAV for the chosen CalDAV or local account.
    std::optional<InviteProvider> provider(const StoreCalendar &calendar) const;

    QCoro::Task<InviteOutcome> sendInvitationsForEditTarget(EditTarget target);

    // Sends a new meeting of the calendar to its guests through the account that serves the
    // calendar, under `sourceKey`, which the outbox lets through once, and keeps the sent
    // meeting in the calendar. The meeting's organizer is the account's address.
    QCoro::Task<InviteOutcome> sendMeeting(QString calendarID, InviteMeeting meeting, QString sourceKey);

private:
    // Writes the sent meeting into the local calendar; the failure's text, if any.
    std::optional<QString> keepLocalCopy(const QString &calendarID, const InviteOutboxRecord &record);

    StoreGateway &m_storeGateway;
    InviteAccount &m_account;
    InviteSender &m_sender;
    CalDAVClient::Options m_options;
    DiagnosticsCenter *m_diagnostics;
};

} // namespace talvor
