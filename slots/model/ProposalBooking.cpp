/*
 * Books in steps, each of which can end the call early with its own outcome: provider, account
 * status, stored credential, then the match between calendar and account. Only after these is the
 * meeting sent, and the calendars are reloaded if the outcome counts as sent. Members are read
 * after awaits, so the object must outlive a running book; the proposal is taken by value and
 * lives in the coroutine.
 */
#include "slots/model/ProposalBooking.h"

#include "core/LocalizedText.h"
#include "invitations/dispatch/InvitationDispatch.h"

#include <cmath>

namespace talvor {

using namespace Qt::StringLiterals;

ProposalBooking::ProposalBooking(InviteAccount &account, InvitationDispatch &dispatch, Calendar calendar, Reload reload)
    : m_account(account), m_dispatch(dispatch), m_calendar(std::move(calendar)), m_reload(std::move(reload))
{
}

// Rounds to whole milliseconds, so a start at 1700000000.25 seconds ends the key with
// 1700000000250. Only the proposal's id and the start go in, so booking the same slot again yields
// the same key.
QString ProposalBooking::sourceKey(const SlotProposal &proposal, Date start)
{
    return u"slot-proposal:"_s + proposal.id + u':' + QString::number(qint64(std::llround(start.unixSeconds() * 1000)));
}

QCoro::Task<InviteOutcome> ProposalBooking::book(SlotProposal proposal, Date start)
{
    if (proposal.providerRaw.value_or(u"icloud"_s) == rawValue(InviteProvider::Exchange))
        co_return InviteOutcome::failed(
            localized(u"Бронирование через Exchange временно отключено: Talvor не может гарантировать точный календарь "
                      u"без EWS folder ID.",
                      u"Exchange booking is temporarily disabled because Talvor can't guarantee the exact calendar "
                      u"without an EWS folder ID."));
    if (!m_account.status(InviteProvider::CalDAV).isVerified())
        co_return InviteOutcome::needsAccount();
    QCoro::Task<std::optional<InviteCredential>> loading = m_account.loadCredential(InviteProvider::CalDAV);
    const std::optional<InviteCredential> credential = co_await loading;
    if (!credential || credential->email.isEmpty() || credential->password.isEmpty())
        co_return InviteOutcome::needsAccount();
    const std::optional<BookingCalendar> calendar = m_calendar ? m_calendar() : std::nullopt;
    // Without this match the meeting could go into one account's calendar while another account
    // sends it.
    if (!calendar || calendar->sourceIdentifier != m_account.calDAVSourceIdentifier())
        co_return InviteOutcome::failed(localized(
            u"Календарь для бронирования не связан с выбранным аккаунтом приглашений. Выберите точный аккаунт "
            u"календаря в Настройках.",
            u"The booking calendar isn't linked to the selected invitation account. Select the exact calendar "
            u"account in Settings."));

    const InviteMeeting meeting{proposal.title, proposal.location, QString(), start,
                                start.addingSeconds(double(proposal.durationMinutes) * 60), QString(),
                                QStringList{proposal.guestEmail}};
    QCoro::Task<InviteOutcome> sending = m_dispatch.sendMeeting(calendar->identifier, meeting, sourceKey(proposal, start));
    const InviteOutcome outcome = co_await sending;
    // Awaited before the outcome is returned, so the caller hears of success only once the reload
    // is over.
    if (outcome.countsAsSent() && m_reload) {
        QCoro::Task<> reloading = m_reload();
        co_await reloading;
    }
    co_return outcome;
}

} // namespace talvor
