/*
 * Runs a booking as a chain: bookSlot takes the single booking key, check looks at the time and
 * the calendar, and book sends and records the outcome in the store. A busy slot halts the chain,
 * which keeps the key and a copy of the proposal until confirmBooking resumes it or cancelBooking
 * lets it go. The other outcomes go through finish, which frees the key; a new path that left it
 * out would block further bookings. Store changes reach the view through the chained signals.
 */
#include "slots/model/PendingModel.h"

#include "core/LocalizedText.h"
#include "slots/model/ProposalStore.h"

#include <QPointer>

#include <tuple>
#include <utility>

namespace talvor {

PendingModel::PendingModel(SlotPanelServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    connect(&m_services.proposals, &ProposalStore::proposalsChanged, this, &PendingModel::changed);
    connect(&m_services.proposals, &ProposalStore::sentProposalIDsChanged, this, &PendingModel::changed);
}

QString PendingModel::slotKey(const QString &proposalID, qsizetype position)
{
    return proposalID + u'|' + QString::number(position);
}

bool PendingModel::isSent(const QString &proposalID) const
{
    return m_services.proposals.sentProposalIDs().contains(proposalID);
}

// The key is held while a booking runs or waits for an answer, so this is false for every proposal
// then, not just the one concerned. The sent mark bars a proposal that is still listed because its
// removal failed.
bool PendingModel::canBook(const SlotProposal &proposal) const
{
    return !m_bookingKey && !isSent(proposal.id);
}

void PendingModel::bookSlot(const SlotProposal &proposal, qsizetype position)
{
    if (!canBook(proposal) || position < 0 || position >= proposal.slots.size())
        return;
    // Taken before check, which can run to its end inside this call: for a past slot finish has
    // already cleared the key on return, and taking it later would leave it set.
    m_bookingKey = slotKey(proposal.id, position);
    m_message.reset();
    Q_EMIT changed();
    std::ignore = check(proposal, proposal.slots.at(position));
}

QCoro::Task<> PendingModel::check(SlotProposal proposal, Date start)
{
    const QPointer<PendingModel> self(this);
    // A start equal to the present moment is refused too.
    if (!(start > m_services.clock.now())) {
        finish(localized(u"Этот слот уже прошёл — предложите гостю новое время.",
                         u"This slot has already passed — offer the guest a new time."));
        co_return;
    }
    bool busy = false;
    if (const auto isBusy = m_services.isBusy) {
        const Date end = start.addingSeconds(double(proposal.durationMinutes) * 60);
        QCoro::Task<bool> checking = isBusy(start, end);
        busy = co_await checking;
        if (!self)
            co_return;
    }
    if (busy) {
        // m_bookingKey stays set here, so no other booking starts while the question is open.
        m_confirmation = Pending{std::move(proposal), start};
        m_message = localized(u"Это время уже занято в календаре. Всё равно забронировать?",
                              u"This time is now busy in your calendar. Book it anyway?");
        Q_EMIT changed();
        co_return;
    }
    std::ignore = book(std::move(proposal), start);
}

void PendingModel::confirmBooking()
{
    if (!m_confirmation)
        return;
    // The exchange empties m_confirmation before the booking starts, so a second confirmation
    // finds nothing and cannot book twice. The key stays until finish.
    Pending pending = *std::exchange(m_confirmation, std::nullopt);
    m_message.reset();
    Q_EMIT changed();
    std::ignore = book(std::move(pending.proposal), pending.start);
}

// Works only while the question is open; a booking already under way is not stopped.
void PendingModel::cancelBooking()
{
    if (!m_confirmation)
        return;
    m_confirmation.reset();
    m_bookingKey.reset();
    m_message.reset();
    Q_EMIT changed();
}

QCoro::Task<> PendingModel::book(SlotProposal proposal, Date start)
{
    // The store outlives the tab; the outcome line only shows while the tab is there.
    ProposalStore &store = m_services.proposals;
    const QPointer<PendingModel> self(this);
    // Kept in this frame: the booking goes on when the tab is gone.
    const auto bookSlot = m_services.book;
    // Stands as the outcome when no booking function is set, which then reads as a failure with an
    // empty reason.
    InviteOutcome outcome = InviteOutcome::failed(QString());
    if (bookSlot) {
        QCoro::Task<InviteOutcome> booking = bookSlot(proposal, start);
        outcome = co_await booking;
    }
    QString text;
    switch (outcome.kind) {
    case InviteOutcome::Kind::Sent:
    case InviteOutcome::Kind::PartialSuccess:
        // Marked before the removal: if that fails, the proposal stays listed but canBook refuses
        // it, so the invitation is not sent again.
        store.markSent(proposal.id);
        if (store.remove(proposal.id))
            text = localized(u"Приглашение отправлено — встреча появится после синхронизации.",
                             u"Invitation sent — the meeting will appear after sync.");
        else
            text = localized(u"Приглашение отправлено, но предложение не удалось убрать из локального списка.",
                             u"The invitation was sent, but the proposal could not be removed from local storage.");
        if (outcome.kind == InviteOutcome::Kind::PartialSuccess)
            text = outcome.message;
        break;
    case InviteOutcome::Kind::SavedWithoutInvitations:
        // The meeting is in the calendar, so the proposal is booked; the guest hears of it only
        // from the user.
        store.markSent(proposal.id);
        std::ignore = store.remove(proposal.id);
        text = localized(u"Встреча сохранена с гостем, но этот сервер не рассылает приглашения — сообщите гостю сами.",
                         u"Saved with the guest, but this server does not send invitations — let the guest know "
                         u"yourself.");
        break;
    case InviteOutcome::Kind::Failed:
        text = localizedFormat(u"Не удалось забронировать: %@", u"Couldn't book: %@", {outcome.message});
        break;
    case InviteOutcome::Kind::Uncertain:
        text = outcome.message;
        break;
    case InviteOutcome::Kind::NeedsAccount:
        text = localized(u"Не настроен аккаунт CalDAV для рассылки (Настройки → пароль приложения).",
                         u"No CalDAV account set for sending (Settings → app-specific password).");
        break;
    }
    if (self)
        finish(text);
}

void PendingModel::finish(const QString &text)
{
    m_bookingKey.reset();
    m_message = text;
    Q_EMIT changed();
}

// Success sets no message and emits nothing here; the refresh is left to the store's
// proposalsChanged.
void PendingModel::removeProposal(const QString &id)
{
    if (m_services.proposals.remove(id))
        return;
    m_message = localized(u"Не удалось удалить предложение из локального списка.",
                          u"The proposal could not be removed from local storage.");
    Q_EMIT changed();
}

} // namespace talvor
