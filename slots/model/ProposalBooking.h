#pragma once

#include "core/Date.h"
#include "invitations/InviteAccount.h"
#include "invitations/InviteOutcome.h"
#include "slots/model/SlotProposal.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

class InvitationDispatch;

// The calendar a booked meeting goes into: the default calendar for new events.
struct BookingCalendar {
    QString identifier;
    // The calendar account it belongs to.
    QString sourceIdentifier;
};

// Books the slot a guest chose: a new meeting of the proposal's title, length and location
// with the guest as the only invitee, sent through the CalDAV invitation account into the
// default calendar and kept there, under the source key "slot-proposal:<id>:<start in ms>"
// so that the same slot is never sent twice. Exchange proposals are refused. Main thread.
class ProposalBooking {
public:
    using Calendar = std::function<std::optional<BookingCalendar>()>;
    using Reload = std::function<QCoro::Task<>()>;

    ProposalBooking(InviteAccount &account, InvitationDispatch &dispatch, Calendar calendar, Reload reload);

    QCoro::Task<InviteOutcome> book(SlotProposal proposal, Date start);

    static QString sourceKey(const SlotProposal &proposal, Date start);

private:
    InviteAccount &m_account;
    InvitationDispatch &m_dispatch;
    Calendar m_calendar;
    Reload m_reload;
};

} // namespace talvor
