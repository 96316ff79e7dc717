/*
 * Sends a meeting's invitations by creating its event on a CalDAV server, and later settles sends
 * whose result is unknown. A new send is checked, recorded in the outbox as prepared, marked as
 * sending and only then delivered. Recovery first looks for the event on the server and delivers
 * again only when it is absent. Both paths end in `deliver`, which turns the server's answer into
 * an outbox state and an outcome. The operation id read back from a stored event decides whether
 * that event belongs to this send.
 */
#include "invitations/InviteSender.h"

#include "core/GuestAddress.h"
#include "core/LocalizedText.h"
#include "invitations/InviteAccount.h"

#include <QSet>

namespace talvor {

namespace {

QString uncertainText(const QString &reason)
{
    return localizedFormat(u"Доставка приглашения не подтверждена (%@), и Talvor не повторял отправку. Проверьте её в "
                           u"Настройках → Приглашения.",
                           u"The invitation's delivery wasn't confirmed (%@) and Talvor didn't repeat it. Check it in "
                           u"Settings → Invitations.",
                           {reason});
}

QString notConfirmedText()
{
    return localized(u"Ресурс на сервере существует, но не подтверждает эту операцию.",
                     u"The server resource exists but does not confirm this operation.");
}

QString noCalendarText()
{
    return localized(u"Для приглашения не выбран точный календарь CalDAV",
                     u"No exact CalDAV calendar was selected for the invitation");
}

// The states a send can be settled or taken up again from. Sent is missing on purpose: with this
// list a finished operation can never be moved back to Sending.
const QList<InviteOutboxRecord::State> continuable = {InviteOutboxRecord::State::Prepared,
                                                      InviteOutboxRecord::State::Sending,
                                                      InviteOutboxRecord::State::Uncertain,
                                                      InviteOutboxRecord::State::Failed};

} // namespace

InviteSender::InviteSender(InviteOutboxStore &outbox, const Clock &clock, CalDAVClient::Options options)
    : m_outbox(outbox), m_clock(clock), m_options(std::move(options))
{
}

// Blank entries are skipped, but the first malformed address fails the whole list, so nobody is
// left out silently. Duplicates are compared without regard to letter case, and the first spelling
// is kept. An empty list, or one of blanks only, is a failure too.
Result<QStringList, QString> InviteSender::validGuests(const QStringList &guests)
{
    QStringList valid;
    QSet<QString> seen;
    for (const QString &guest : guests) {
        const QString address = guest.trimmed();
        if (address.isEmpty())
            continue;
        if (!isGuestAddress(address))
            return Failure{localizedFormat(u"Некорректный e-mail участника: %@", u"Invalid guest e-mail address: %@",
                                           {address})};
        if (seen.contains(address.toLower()))
            continue;
        seen.insert(address.toLower());
        valid.append(address);
    }
    if (valid.isEmpty())
        return Failure{localized(u"Добавьте хотя бы одного корректного участника", u"Add at least one valid guest")};
    return valid;
}

// Everything up to `prepare` is checked without touching the outbox, so a send refused there
// leaves no record behind and its operation id can be used again.
QCoro::Task<InviteOutcome> InviteSender::send(InviteMeeting meeting, InviteChannel channel, QString operationId,
                                              QString sourceKey)
{
    if (channel.email.trimmed().isEmpty() || channel.password.isEmpty())
        co_return InviteOutcome::needsAccount();
    const std::optional<QString> organizer = InviteAccount::normalizedEmail(channel.email);
    if (!organizer)
        co_return InviteOutcome::failed(CalDAVError{CalDAVError::Code::InvalidEmail, 0, {}}.description());
    const Result<QStringList, QString> guests = validGuests(meeting.attendeeEmails);
    if (!guests)
        co_return InviteOutcome::failed(guests.error());
    if (!channel.calendar.isValid() || channel.calendar.isEmpty())
        co_return InviteOutcome::failed(noCalendarText());
    // The cleaned addresses replace the given ones before the uid and the calendar text are built,
    // so the record and the event name the same people.
    meeting.organizerEmail = *organizer;
    meeting.attendeeEmails = *guests;

    const Date now = m_clock.now();
    InviteOutboxRecord record;
    record.id = operationId;
    record.sourceKey = sourceKey;
    record.createdAt = now;
    record.updatedAt = now;
    record.payload.provider = InviteProvider::CalDAV;
    record.payload.organizerEmail = meeting.organizerEmail;
    record.payload.subject = meeting.title;
    record.payload.attendeeEmails = meeting.attendeeEmails;
    // Must come before the calendar text, which takes the uid. The text is stored in the record,
    // so a later delivery puts the same event under the same uid instead of building a new one.
    record.payload.uid = inviteMeetingUid(meeting, operationId);
    record.payload.calendarUrl = channel.calendar.toString();
    record.payload.calendarText = inviteCalendarText(meeting, record.payload.uid, operationId, now);

    QCoro::Task<Result<void, InviteOutboxError>> preparing = m_outbox.prepare(record);
    const Result<void, InviteOutboxError> prepared = co_await preparing;
    if (!prepared) {
        // A storage error means nothing was recorded and no request was made, so this is a plain
        // failure. The other refusals mean that this id or source key is already in the outbox and
        // its invitation may have gone out, hence uncertain.
        if (prepared.error().code == InviteOutboxError::Code::Storage)
            co_return InviteOutcome::failed(prepared.error().description());
        co_return InviteOutcome::uncertain(prepared.error().description());
    }
    // Only Prepared is accepted as the start, so of two calls racing for one operation a single
    // one gets to the request. If Sending cannot be recorded, this call sends nothing.
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> starting = m_outbox.transition(
        operationId, {InviteOutboxRecord::State::Prepared}, InviteOutboxRecord::State::Sending, {}, m_clock.now());
    Result<InviteOutboxRecord, InviteOutboxError> started = co_await starting;
    if (!started)
        co_return InviteOutcome::failed(started.error().description());
    QCoro::Task<InviteOutcome> delivering = deliver(std::move(started).value(), std::move(channel));
    co_return co_await delivering;
}

// Expects a record already stored as Sending, with its payload intact. It makes the request,
// decides what the answer proves, records that and returns the matching outcome: Sent,
// PartialSuccess, Failed or Uncertain.
QCoro::Task<InviteOutcome> InviteSender::deliver(InviteOutboxRecord record, InviteChannel channel)
{
    const CalDAVClient client = this->client(channel);
    const QUrl calendar(record.payload.calendarUrl);
    QCoro::Task<Result<CalDAVClient::PutOutcome, CalDAVError>> putting =
        client.createEvent(calendar, record.payload.uid, record.payload.calendarText);
    const Result<CalDAVClient::PutOutcome, CalDAVError> put = co_await putting;

    bool confirmed = put && *put == CalDAVClient::PutOutcome::Created;
    std::optional<InviteOutboxRecord::State> settled;
    QString message;
    // An event under this uid may come from an earlier attempt of the same operation whose answer
    // was lost, so the stored event is fetched and its operation id compared.
    if (put && *put == CalDAVClient::PutOutcome::AlreadyExists) {
        QCoro::Task<Result<std::optional<QByteArray>, CalDAVError>> fetching = client.fetchEvent(calendar, record.payload.uid);
        const Result<std::optional<QByteArray>, CalDAVError> stored = co_await fetching;
        // All three must hold: the fetch worked, the event is there, and it carries this
        // operation's id. The order matters, as each test guards the dereference after it.
        confirmed = stored && *stored && inviteOperationOf(**stored) == record.id;
        if (!confirmed) {
            settled = InviteOutboxRecord::State::Uncertain;
            message = stored ? notConfirmedText() : stored.error().description();
        }
    } else if (!put) {
        const CalDAVError &error = put.error();
        // A 5xx answer does not tell whether the event was stored. Status 503 therefore gives
        // Uncertain, while 403 gives Failed unless `mayHaveReachedServer` says otherwise.
        const bool uncertain = error.mayHaveReachedServer() || (error.code == CalDAVError::Code::Status && error.status >= 500);
        settled = uncertain ? InviteOutboxRecord::State::Uncertain : InviteOutboxRecord::State::Failed;
        message = error.description();
    }

    if (confirmed) {
        QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> finishing = m_outbox.transition(
            record.id, continuable, InviteOutboxRecord::State::Sent, {}, m_clock.now());
        const Result<InviteOutboxRecord, InviteOutboxError> finished = co_await finishing;
        // The server has the event by now, so a failed write must not read as a failed send.
        // Partial success counts as sent.
        if (!finished)
            co_return InviteOutcome::partialSuccess(
                localizedFormat(u"Приглашение отправлено, но Talvor не смог это записать: %@",
                                u"The invitation was sent, but Talvor couldn't record it: %@",
                                {finished.error().description()}));
        co_return InviteOutcome::sent(int(record.payload.attendeeEmails.size()), QStringLiteral("CalDAV"));
    }
    // `settled` must hold a value here. The unmatched AlreadyExists branch and the failed request
    // branch each set one, so a further kind of answer would need its own branch above.
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> recording =
        m_outbox.transition(record.id, continuable, *settled, message, m_clock.now());
    const Result<InviteOutboxRecord, InviteOutboxError> recorded = co_await recording;
    // A record that stays sending is listed as interrupted, which asks for the same check.
    std::ignore = recorded;
    if (*settled == InviteOutboxRecord::State::Failed)
        co_return InviteOutcome::failed(message);
    co_return InviteOutcome::uncertain(uncertainText(message));
}

// Builds a new client for each use from a copy of the common options, so the hosts confirmed for
// one channel do not carry over to another.
CalDAVClient InviteSender::client(const InviteChannel &channel) const
{
    CalDAVClient::Options options = m_options;
    options.confirmedHosts = channel.confirmedHosts;
    return CalDAVClient(channel.server, channel.email, channel.password, std::move(options));
}

// An error while asking also gives false, so false means that scheduling is not confirmed, not
// that the server ruled it out.
QCoro::Task<bool> InviteSender::invitesGuests(InviteChannel channel) const
{
    const CalDAVClient client = this->client(channel);
    QCoro::Task<Result<bool, CalDAVError>> asking = client.schedulesInvitations(channel.calendar);
    const Result<bool, CalDAVError> schedules = co_await asking;
    co_return schedules && *schedules;
}

// Answers from the saved record where it can, then asks the server, and sends again only if the
// event is not there. The results that need no server come before the account check, so they are
// given without an account too.
QCoro::Task<InviteRecovery> InviteSender::recoverOperation(QString operationId, InviteChannel channel)
{
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> reading = m_outbox.record(operationId);
    const Result<InviteOutboxRecord, InviteOutboxError> found = co_await reading;
    if (!found)
        co_return InviteRecovery{InviteRecovery::Kind::Failed, found.error().description()};
    const InviteOutboxRecord &record = *found;
    // Tested before the tombstone: a sent record that was compacted is still confirmed, while any
    // other tombstone has lost the payload needed to look for its event.
    if (record.state == InviteOutboxRecord::State::Sent)
        co_return InviteRecovery{InviteRecovery::Kind::Confirmed, {}};
    if (record.tombstone)
        co_return InviteRecovery{InviteRecovery::Kind::Failed, notConfirmedText()};
    if (record.payload.provider == InviteProvider::Exchange)
        co_return InviteRecovery{InviteRecovery::Kind::Failed,
                                 localized(u"Exchange не может доказать, было ли применено прерванное обновление.",
                                           u"Exchange cannot prove whether the interrupted update was applied.")};
    if (record.payload.calendarUrl.isEmpty())
        co_return InviteRecovery{InviteRecovery::Kind::Failed,
                                 localized(u"У сохранённой операции нет URL календаря.",
                                           u"The saved operation has no calendar URL.")};
    if (channel.email.trimmed().isEmpty() || channel.password.isEmpty())
        co_return InviteRecovery{InviteRecovery::Kind::NoAccount, {}};

    const CalDAVClient client = this->client(channel);
    QCoro::Task<Result<std::optional<QByteArray>, CalDAVError>> fetching =
        client.fetchEvent(QUrl(record.payload.calendarUrl), record.payload.uid);
    const Result<std::optional<QByteArray>, CalDAVError> stored = co_await fetching;
    // Without an answer nothing is known about the event, so the record keeps its state and the
    // check can be repeated.
    if (!stored)
        co_return InviteRecovery{InviteRecovery::Kind::StillUncertain, stored.error().description()};
    if (*stored) {
        // The uid is taken by an event of another operation or one without a readable id. Nothing
        // is sent and the record is left as it is.
        if (inviteOperationOf(**stored) != record.id)
            co_return InviteRecovery{InviteRecovery::Kind::Failed, notConfirmedText()};
        QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> finishing = m_outbox.transition(
            record.id, continuable, InviteOutboxRecord::State::Sent, {}, m_clock.now());
        const Result<InviteOutboxRecord, InviteOutboxError> finished = co_await finishing;
        // The event is on the server but the record could not be marked, so the operation stays
        // open for another check.
        if (!finished)
            co_return InviteRecovery{InviteRecovery::Kind::StillUncertain, finished.error().description()};
        co_return InviteRecovery{InviteRecovery::Kind::Confirmed, {}};
    }
    // The server has no such event, so the saved one is sent again. Sending is among the accepted
    // states, which lets a send cut off midway be resumed; a settled record must also pass the
    // outbox's source check.
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> starting = m_outbox.transition(
        record.id, continuable, InviteOutboxRecord::State::Sending, {}, m_clock.now());
    Result<InviteOutboxRecord, InviteOutboxError> started = co_await starting;
    if (!started)
        co_return InviteRecovery{InviteRecovery::Kind::Failed, started.error().description()};
    QCoro::Task<InviteOutcome> delivering = deliver(std::move(started).value(), std::move(channel));
    const InviteOutcome outcome = co_await delivering;
    // Includes partial success: an event that was delivered but could not be recorded is confirmed
    // all the same.
    if (outcome.countsAsSent())
        co_return InviteRecovery{InviteRecovery::Kind::Confirmed, {}};
    if (outcome.kind == InviteOutcome::Kind::Failed)
        co_return InviteRecovery{InviteRecovery::Kind::Failed, outcome.message};
    // Only Uncertain is left here, as `deliver` returns no other kind.
    co_return InviteRecovery{InviteRecovery::Kind::StillUncertain, outcome.message};
}

} // namespace talvor
