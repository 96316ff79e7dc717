/*
 * Takes a meeting from the editor or another caller to its guests and leaves a copy in the user's
 * calendar. The editor's path runs the refusals and builds a source key, then joins the common
 * path, which finds the account, the server calendar and the server's scheduling ability before
 * the sender is called. The steps before the send return early, so a failure there leaves the
 * outbox untouched. After a send, the saved record is read back and supplies both the local copy
 * and the mail for guests the server does not invite.
 */
#include "invitations/dispatch/InvitationDispatch.h"

#include "core/LocalizedText.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "invitations/InviteMeeting.h"
#include "invitations/dispatch/InvitationChecks.h"
#include "store/gateway/StoreGateway.h"

#include <QUuid>

namespace talvor {

namespace {

QString exchangeDisabledText()
{
    return localized(u"Прямая отправка через Exchange временно отключена: без точного EWS folder ID Talvor не может "
                     u"гарантировать выбранный календарь. Создайте встречу в своём календаре или в Outlook.",
                     u"Direct Exchange sending is temporarily disabled: without an exact EWS folder ID, Talvor can't "
                     u"guarantee the selected calendar. Create the meeting in your calendar app or Outlook.");
}

QString noCalendarText()
{
    return localized(u"Для приглашения не выбран точный календарь CalDAV",
                     u"No exact CalDAV calendar was selected for the invitation");
}

// A send that reached the guests succeeded; one without an account was refused for want of
// one; anything else failed, an unconfirmed delivery too.
DiagnosticOutcome diagnosticOutcome(const InviteOutcome &outcome)
{
    if (outcome.reachedGuests())
        return DiagnosticOutcome::Success;
    if (outcome.kind == InviteOutcome::Kind::NeedsAccount)
        return DiagnosticOutcome::Denied;
    return DiagnosticOutcome::Failure;
}

} // namespace

InvitationDispatch::InvitationDispatch(StoreGateway &storeGateway, InviteAccount &account, InviteSender &sender,
                                       CalDAVClient::Options options, DiagnosticsCenter *diagnostics)
    : m_storeGateway(storeGateway),
      m_account(account),
      m_sender(sender),
      m_options(std::move(options)),
      m_diagnostics(diagnostics)
{
}

// Type and identifier must both fit. A local calendar whose source is the chosen CalDAV one gives
// CalDAV, while an Exchange calendar with that same identifier gives none.
std::optional<InviteProvider> InvitationDispatch::provider(const StoreCalendar &calendar) const
{
    const QString &source = calendar.source.identifier;
    if (calendar.source.type == SourceType::Exchange && m_account.exchangeSourceIdentifier() == source)
        return InviteProvider::Exchange;
    if ((calendar.source.type == SourceType::CalDAV || calendar.source.type == SourceType::Local)
        && m_account.calDAVSourceIdentifier() == source)
        return InviteProvider::CalDAV;
    return std::nullopt;
}

QCoro::Task<InviteOutcome> InvitationDispatch::sendInvitationsForEditTarget(EditTarget target)
{
    // A placeholder; both branches below replace it.
    InviteOutcome outcome = InviteOutcome::failed(QString());
    if (const std::optional<QString> refusal = invitationRefusal(target)) {
        outcome = InviteOutcome::failed(*refusal);
    } else {
        QStringList guests;
        for (const EditTarget::Invitee &invitee : std::as_const(target.invitees))
            guests.append(invitee.email);
        // The key is built from the target's id, so sending the same edited copy again presents
        // the same key and the outbox can refuse it. A missing calendar id becomes an empty
        // string, which ends as a needed account.
        QCoro::Task<InviteOutcome> sending =
            sendMeeting(target.calendarID.value_or(QString()),
                        {target.title, target.location, target.notes, target.start, target.end, QString(), guests},
                        QStringLiteral("edit:") + target.id.toString(QUuid::WithoutBraces));
        outcome = co_await sending;
    }
    // Refusals by the checks are recorded too, as failures. Calls that go straight to sendMeeting
    // are not recorded here.
    if (m_diagnostics)
        m_diagnostics->recordFeatureUsed(DiagnosticFeature::Invites, DiagnosticOperation::InviteSend,
                                         diagnosticOutcome(outcome), std::nullopt);
    co_return outcome;
}

QCoro::Task<InviteOutcome> InvitationDispatch::sendMeeting(QString calendarID, InviteMeeting meeting, QString sourceKey)
{
    const std::optional<StoreCalendar> calendar =
        calendarID.isEmpty() ? std::nullopt : m_storeGateway.store().calendar(calendarID);
    const std::optional<InviteProvider> channel = calendar ? provider(*calendar) : std::nullopt;
    if (!channel)
        co_return InviteOutcome::needsAccount();
    // Exchange calendars are recognised just to give this explanation; no credential is loaded for
    // them.
    if (*channel == InviteProvider::Exchange)
        co_return InviteOutcome::failed(exchangeDisabledText());

    QCoro::Task<std::optional<InviteCredential>> loading = m_account.loadCredential(InviteProvider::CalDAV);
    const std::optional<InviteCredential> credential = co_await loading;
    const std::optional<QString> email = InviteAccount::normalizedEmail(m_account.calDAVEmail());
    // The credential must belong to the address in the settings and to the very source of this
    // calendar; otherwise the meeting could go out under another account.
    if (!credential || !email || credential->email.compare(*email, Qt::CaseInsensitive) != 0
        || credential->sourceIdentifier != calendar->source.identifier)
        co_return InviteOutcome::needsAccount();
    const QUrl server(credential->host.value_or(m_account.calDAVServer()));

    // The server calendar is the one of the same name, and only when exactly one has it.
    CalDAVClient::Options options = m_options;
    // Set on a copy for each send, so the hosts confirmed by now apply and m_options stays
    // unchanged.
    options.confirmedHosts = m_account.calDAVConfirmedHosts();
    const CalDAVClient client(server, credential->email, credential->password, options);
    QCoro::Task<Result<QList<CalDAVCollection>, CalDAVError>> discovering = client.discoverCalendars();
    const Result<QList<CalDAVCollection>, CalDAVError> collections = co_await discovering;
    if (!collections)
        co_return InviteOutcome::failed(collections.error().description());
    QList<CalDAVCollection> named;
    for (const CalDAVCollection &collection : *collections) {
        if (collection.displayName == calendar->title)
            named.append(collection);
    }
    // None or several are refused alike: with two server calendars called "Work" the name cannot
    // tell which is meant. The match is exact, so "work" does not stand for "Work".
    if (named.size() != 1)
        co_return InviteOutcome::failed(noCalendarText());

    // Asked before every send: a server that only stores the guests is told apart from one
    // that invites them.
    QCoro::Task<Result<bool, CalDAVError>> asking = client.schedulesInvitations(named.first().url);
    const Result<bool, CalDAVError> schedules = co_await asking;
    // Without an answer nothing is sent, because the result after the send depends on it.
    if (!schedules)
        co_return InviteOutcome::failed(schedules.error().description());

    meeting.organizerEmail = credential->email;
    // A fresh id for each attempt; the same id finds the saved record after the send. Repeats are
    // recognised by `sourceKey`, not by this id.
    const QString operation = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const InviteChannel account{server, credential->email, credential->password, named.first().url,
                                options.confirmedHosts};
    QCoro::Task<InviteOutcome> sending = m_sender.send(meeting, account, operation, sourceKey);
    InviteOutcome outcome = co_await sending;
    // An outcome that doesn't count as sent is passed on unchanged, and no local copy is written.
    if (!outcome.countsAsSent())
        co_return outcome;
    QCoro::Task<Result<InviteOutboxRecord, InviteOutboxError>> reading = m_sender.outbox().record(operation);
    const Result<InviteOutboxRecord, InviteOutboxError> record = co_await reading;
    // Despite its name, `kept` holds the text of a failure: empty means the copy is in place. A
    // record that cannot be read back counts as a failed copy, as its calendar text is needed to
    // write one.
    const std::optional<QString> kept =
        record ? keepLocalCopy(calendar->identifier, *record) : std::optional<QString>(record.error().description());
    if (!*schedules) {
        // Starts from the guests as the caller gave them; a readable record replaces them with the
        // saved list and adds the request text, which stays empty if none can be made.
        InviteMail mail{meeting.attendeeEmails, meeting.title, {}};
        if (record) {
            mail.guests = record->payload.attendeeEmails;
            mail.request = inviteRequestText(record->payload.calendarText).value_or(QByteArray());
        }
        InviteOutcome saved = InviteOutcome::savedWithoutInvitations(std::move(mail));
        saved.message = kept ? localizedFormat(u"Встречу не удалось сохранить в вашем календаре: %@",
                                               u"The meeting couldn't be kept in your calendar: %@", {*kept})
                             : outcome.message;
        co_return saved;
    }
    // The invitations are out by now, so a failed copy gives a partial success, not a failure that
    // would suggest sending again.
    if (kept)
        co_return InviteOutcome::partialSuccess(
            localizedFormat(u"Приглашение отправлено, но встречу не удалось сохранить в вашем календаре: %@",
                            u"The invitation was sent, but the meeting couldn't be kept in your calendar: %@", {*kept}));
    co_return outcome;
}

std::optional<QString> InvitationDispatch::keepLocalCopy(const QString &calendarID, const InviteOutboxRecord &record)
{
    EventStore &store = m_storeGateway.store();
    // A calendar synced with the server may hold it already.
    if (!store.calendarItems(record.payload.uid).isEmpty())
        return std::nullopt;
    const std::optional<StoreCalendar> calendar = store.calendar(calendarID);
    if (!calendar)
        return localized(u"Календарь не найден", u"The calendar wasn't found");
    const EventPtr event = store.newEvent();
    event->setCalendar(*calendar);
    const Result<void, StoreError> written = store.restoreItemText(event, record.payload.calendarText);
    if (!written)
        return written.error().description();
    // Reached only after a successful write, so the index gets no event that the store refused.
    m_storeGateway.indexEvents({event});
    return std::nullopt;
}

} // namespace talvor
