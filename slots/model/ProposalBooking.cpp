#include "slots/model/ProposalBooking.h"

#include "core/LocalizedText.h"
#include "core/UuidText.h"

#include <cmath>

namespace talvor {

using namespace Qt::StringLiterals;

ProposalBooking::ProposalBooking(InviteAccount &account, InviteSender &sender, Calendar calendar, Reload reload,
                                 CalDAVClient::Options caldav)
    : m_account(account),
      m_sender(sender),
      m_calendar(std::move(calendar)),
      m_reload(std::move(reload)),
      m_caldav(std::move(caldav))
{
}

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
    if (!m_account.status(InviteProvider::ICloud).isVerified())
        co_return InviteOutcome::needsAccount();
    QCoro::Task<std::optional<InviteCredential>> loading = m_account.loadCredential(InviteProvider::ICloud);
    const std::optional<InviteCredential> credential = co_await loading;
    if (!credential || credential->email.isEmpty() || credential->password.isEmpty())
        co_return InviteOutcome::needsAccount();
    const QString unlinked = localized(
        u"Календарь для бронирования не связан с выбранным аккаунтом приглашений. Выберите точный аккаунт календаря в "
        u"Настройках.",
        u"The booking calendar isn't linked to the selected invitation account. Select the exact calendar account in "
        u"Settings.");
    const std::optional<BookingCalendar> calendar = m_calendar ? m_calendar() : std::nullopt;
    const std::optional<QString> source = m_account.icloudSourceIdentifier();
    if (!calendar || !source || calendar->sourceIdentifier != source)
        co_return InviteOutcome::failed(unlinked);

    const QUrl server(credential->host.value_or(m_account.icloudServer()));
    const CalDAVClient client(server, credential->email, credential->password, m_caldav);
    QCoro::Task<Result<QList<CalDAVCollection>, CalDAVError>> discovering = client.discoverCalendars();
    const Result<QList<CalDAVCollection>, CalDAVError> collections = co_await discovering;
    if (!collections)
        co_return InviteOutcome::failed(collections.error().description());
    std::optional<QUrl> collection;
    for (const CalDAVCollection &found : collections.value()) {
        if (found.displayName == calendar->title) {
            collection = found.url;
            break;
        }
    }
    if (!collection)
        co_return InviteOutcome::failed(unlinked);

    const InviteMeeting meeting{proposal.title, proposal.location, QString(), start,
                                start.addingSeconds(double(proposal.durationMinutes) * 60), credential->email,
                                QStringList{proposal.guestEmail}};
    const InviteChannel channel{server, credential->email, credential->password, *collection};
    QCoro::Task<InviteOutcome> sending = m_sender.send(meeting, channel, newUuidText(), sourceKey(proposal, start));
    const InviteOutcome outcome = co_await sending;
    if (outcome.countsAsSent() && m_reload) {
        QCoro::Task<> reloading = m_reload();
        co_await reloading;
    }
    co_return outcome;
}

} // namespace talvor
